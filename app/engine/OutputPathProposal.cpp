#include "engine/OutputPathProposal.h"

#include "engine/OutputName.h"
#include "mvutil/CAppUtil.h"
#include "mvutil/CFileUtil.h"

namespace {

std::string Join(std::string folder, const std::string& name) {
    while (folder.size() > 1 && folder.back() == '/') {
        folder.pop_back();
    }
    return CFileUtil::JoinPath(folder, name);
}

}  // namespace

std::string OutputPathProposal::MakeOutputPath(const std::string& sourcePath,
                                               const std::string& currentOutputText,
                                               const std::string& extension,
                                               const std::string& postfix,
                                               const std::string& defaultOutputFolder) {
    std::string folder =
        CFileUtil::GetParentFolder(currentOutputText.empty() ? sourcePath : currentOutputText);
    if (!IsUsableFolder(folder)) {
        folder = UsableDefaultFolder(defaultOutputFolder);
    }
    // The existence test matches only the canonical spelling of the folder, so a folder reached
    // through a link would never find a name taken.
    const std::string first = CFileUtil::GetFullPath(
        Join(folder, OutputName::FitName(CFileUtil::GetFileTitle(sourcePath), "." + extension)));
    return OutputName::MakeUniqueOutputPath(first, postfix);
}

// A relative folder ("." of a bare file name) would mean whatever the working folder happens to
// be, and the root is no place for a user's files even where it can be written.
bool OutputPathProposal::IsUsableFolder(const std::string& folder) {
    return !folder.empty() && folder.front() == '/' && folder != "/" &&
           CFileUtil::GetIsDirectoryCanWrite(folder) == 1;
}

std::string OutputPathProposal::UsableDefaultFolder(const std::string& defaultOutputFolder) {
    return IsUsableFolder(defaultOutputFolder) ? defaultOutputFolder
                                               : CAppUtil::GetMyDocumentFolder();
}
