#include "engine/OutputPathProposal.h"

#include "engine/EncoderCommand.h"
#include "mvutil/CAppUtil.h"
#include "mvutil/CFileUtil.h"

namespace {

// The splitting rule gives "." for a file directly under "/"; here it is the root itself.
std::string FolderOf(const std::string& path) {
    return path.rfind('/') == 0 ? std::string("/") : CFileUtil::GetFileDirectory(path);
}

std::string WritableFolderOr(const std::string& folder, const std::string& fallback) {
    return CFileUtil::GetIsDirectoryCanWrite(folder) == 1 ? folder : fallback;
}

std::string Join(std::string folder, const std::string& name) {
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return folder == "/" ? folder + name : folder + "/" + name;
}

}  // namespace

std::string OutputPathProposal::MakeOutputPath(const std::string& sourcePath,
                                               const std::string& currentOutputText,
                                               const std::string& extension,
                                               const std::string& postfix,
                                               const std::string& defaultOutputFolder) {
    std::string fallback = defaultOutputFolder;
    if (fallback.empty() || CFileUtil::GetIsDirectoryExist(fallback) != 1) {
        fallback = CAppUtil::GetMyDocumentFolder();
    }
    const std::string folder = WritableFolderOr(
        FolderOf(currentOutputText.empty() ? sourcePath : currentOutputText), fallback);
    const std::string first = Join(folder, CFileUtil::GetFileTitle(sourcePath) + "." + extension);
    return EncoderCommand::MakeUniqueOutputPath(first, postfix);
}
