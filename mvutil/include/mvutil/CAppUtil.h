#pragma once

#include <string>

#include "mvutil/Export.h"

// Where the program, the system and its user's folders are, and who the user is.
class MVUTIL_API CAppUtil {
public:
    // The folder of the running executable (the program folder), without a trailing "/".
    static std::string GetAppPath();
    // Makes GetAppPath name another folder, so a test can give the process a program folder of
    // its own; an empty path goes back to the executable's folder.
    static void SetAppPath(const std::string& path);
    // 1 when the program folder is an installed copy (it holds config/installed, written by the
    // installation): such a copy keeps the user's settings and logs in the XDG folders even when
    // its folder happens to be writable (root, or a copy installed into a home folder).
    static int GetIsInstalledCopy();

    // The folder of the system's own programs, /usr/bin.
    static std::string GetWindowsSystemPath();
    // 1 with the name of the user logged on to this session (the terminal's login name, else
    // $LOGNAME); 0 with an empty name when neither is known.
    static int GetLogUserByWts(std::string& name);
    // 1 with the name of the account the process runs under; 0 with an empty name on failure.
    static int GetCurrentUser(std::string& name);
    // The folder for a shell special folder identifier (5 documents, 43 common program files,
    // ...): the user's XDG folder or the nearest system folder, created when missing; empty for
    // an identifier with no counterpart. When the process runs under another account than the
    // session's user, a folder inside the process account's home is moved to the same place
    // inside the session user's home, so a program started as another user still uses the
    // logged-on user's folders.
    static std::string GetSpecialFolderPath(int identifier);
    // The documents folder: XDG_DOCUMENTS_DIR of user-dirs.dirs, else $HOME/Documents.
    static std::string GetMyDocumentFolder();
    // The folder of components shared by installed programs, /usr/lib.
    static std::string GetCommonFileFolder();
};
