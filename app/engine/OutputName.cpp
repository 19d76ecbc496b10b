#include "engine/OutputName.h"

#include <cstdint>

#include "mvutil/CFileUtil.h"

std::string OutputName::FitName(const std::string& title, const std::string& tail) {
    return CFileUtil::FitFileName(title, tail);
}

std::string OutputName::MakeUniqueOutputPath(const std::string& outputPath,
                                             const std::string& postfix) {
    // Candidates lie in the canonical folder, the only spelling the file test matches. A file
    // directly under "/" has the directory "." by the splitting rule; its candidates must stay
    // under "/", not move to the working folder.
    const std::string fullPath = CFileUtil::GetFullPath(outputPath);
    const std::string directory = CFileUtil::GetParentFolder(fullPath);
    const std::string title = CFileUtil::GetFileTitle(fullPath);
    const std::string extension = CFileUtil::GetFileExtension(fullPath);
    // A name without a dot gets candidates without one: "a" and "a." are two files here.
    const std::string dot = CFileUtil::GetFileName(fullPath) == title ? "" : ".";
    // The title gives way when a name would pass the folder entry's limit.
    const auto candidate = [&](const std::string& tail) {
        return CFileUtil::JoinPath(directory, FitName(title, tail + dot + extension));
    };

    // A name is taken by whatever has it: a file, a link, even a dangling one.
    std::string path = candidate("");
    if (CFileUtil::GetIsNameTaken(path) == 0) {
        return path;
    }
    path = candidate(postfix);
    for (std::int64_t counter = 1; CFileUtil::GetIsNameTaken(path) == 1; ++counter) {
        path = candidate(postfix + "(" + std::to_string(counter) + ")");
    }
    return path;
}
