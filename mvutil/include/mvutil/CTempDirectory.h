#pragma once

#include <string>

#include "mvutil/Export.h"

// A fresh folder only this user can enter (mode 0700), under $TMPDIR or /tmp, removed with
// everything in it when the object is destroyed. The object holds a lock in it while it lives,
// so that a folder its owner left behind (killed) is known by its free lock, and the next
// folder of the same prefix removes it.
class MVUTIL_API CTempDirectory {
public:
    // The folder's name starts with the prefix.
    explicit CTempDirectory(const std::string& prefix);
    ~CTempDirectory();
    CTempDirectory(const CTempDirectory&) = delete;
    CTempDirectory& operator=(const CTempDirectory&) = delete;

    // The folder's path, or empty when it could not be made.
    const std::string& GetPath() const { return m_path; }

private:
    int m_lock = -1;  // declared first: the path's making sets it
    std::string m_path;
};
