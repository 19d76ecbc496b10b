#pragma once

#include <string>

#include "mvutil/Export.h"

// File tests and path splitting. "/" is the only separator; a backslash is an ordinary
// file-name character.
class MVUTIL_API CFileUtil {
public:
    static int GetIsDirectoryExist(const std::string& path);
    static int GetIsDirectoryCanWrite(const std::string& path);
    static int GetIsFileCanRead(const std::string& path);
    // 1 only for a regular file named by its canonical absolute path, matched exactly
    // (a relative path or one with "//" or ".." gives 0).
    static int GetIsFileExist(const std::string& path);

    // The directory part, or "." when there is none or it would be the root alone.
    static std::string GetFileDirectory(const std::string& path);
    static std::string GetFileName(const std::string& path);
    static std::string GetFileTitle(const std::string& path);
    static std::string GetFileExtension(const std::string& path);
};
