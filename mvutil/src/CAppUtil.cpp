/*
 * Finds the program's folders and user names through the posix layer. GetAppPath answers
 * SetAppPath's override if one is set, else the executable's folder. GetSpecialFolderPath makes
 * the folder it finds and, when the process runs as a different account from the session's user,
 * moves the path into that user's home.
 */
#include "mvutil/CAppUtil.h"

#include <mutex>

#include "mvutil/CFileUtil.h"
#include "mvutil/CStringUtil.h"
#include "posix/FileSystem.h"
#include "posix/UserFolders.h"
#include "posix/Users.h"

namespace posix = mvutil::posix;

namespace {

// Moves a path inside one account's home to the same place inside another's. Homes differ in
// more than the name (root's is /root), so the whole home prefix is replaced, never a segment.
std::string MoveToHomeOf(const std::string& path, const std::string& fromUser,
                         const std::string& toUser) {
    // Example: "/root/Documents" from root to an account whose home is "/home/user" becomes
    // "/home/user/Documents".
    const std::string from = posix::HomeOfUser(fromUser);
    const std::string to = posix::HomeOfUser(toUser);
    // An empty or "/" home would match every path, so the path is then left as it is.
    if (from.empty() || from == "/" || to.empty()) {
        return path;
    }
    // The "/" after the prefix keeps "/rootx/a" from counting as inside "/root".
    if (path == from || CStringUtil::IsStartWith(path, from + "/", false)) {
        return to + path.substr(from.size());
    }
    return path;
}

// The folder SetAppPath put in place of the executable's, or empty.
std::mutex appPathLock;
std::string appPathOverride;

}  // namespace

// An empty path clears the override, so GetAppPath goes back to the executable's folder.
void CAppUtil::SetAppPath(const std::string& path) {
    const std::lock_guard<std::mutex> lock(appPathLock);
    appPathOverride = path;
}

std::string CAppUtil::GetAppPath() {
    {
        const std::lock_guard<std::mutex> lock(appPathLock);
        // The override is read under the lock and returned as a copy, so a concurrent SetAppPath
        // cannot change it mid-read.
        if (!appPathOverride.empty()) {
            return appPathOverride;
        }
    }
    const std::string exe = posix::ExecutablePath();
    const auto slash = exe.rfind('/');
    // "/opt/mv/bin/mv" gives "/opt/mv/bin"; a path with no slash gives an empty string.
    return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}

// GetIsFileExist takes only a canonical spelling, so an override path that is not its own real
// path answers 0.
int CAppUtil::GetIsInstalledCopy() {
    return CFileUtil::GetIsFileExist(GetAppPath() + "/config/installed");
}

std::string CAppUtil::GetWindowsSystemPath() {
    return posix::SpecialFolderPath(posix::kFolderSystem);
}

int CAppUtil::GetLogUserByWts(std::string& name) {
    name = posix::SessionUserName();
    return name.empty() ? 0 : 1;
}

int CAppUtil::GetCurrentUser(std::string& name) {
    name = posix::ProcessUserName();
    return name.empty() ? 0 : 1;
}

// Returns 1 and 0 from the user look-ups are turned into flags; the names matter only when both
// are known and differ.
std::string CAppUtil::GetSpecialFolderPath(int identifier) {
    std::string processUser;
    std::string sessionUser;
    const bool haveProcessUser = GetCurrentUser(processUser) != 0;
    const bool haveSessionUser = GetLogUserByWts(sessionUser) != 0;
    std::string path = posix::SpecialFolderPath(identifier);
    if (path.empty()) {
        return path;
    }
    CFileUtil::CreateDirectorys(path);
    // The folder is made at the path found for the process before the path is moved.
    if (haveProcessUser && haveSessionUser &&
        !CStringUtil::EqualsIgnoreCase(processUser, sessionUser)) {
        path = MoveToHomeOf(path, processUser, sessionUser);
    }
    return path;
}

std::string CAppUtil::GetMyDocumentFolder() {
    return GetSpecialFolderPath(posix::kFolderDocuments);
}

std::string CAppUtil::GetCommonFileFolder() {
    return GetSpecialFolderPath(posix::kFolderCommonFiles);
}
