#pragma once

#include <string>

#include "support/TempDir.h"

// The build installed with `cmake --install` into a fresh temp prefix.
class InstalledCopy {
public:
    InstalledCopy();

    bool Installed() const { return m_status == 0; }
    const std::string& Log() const { return m_log; }
    std::string Prefix() const { return m_prefix.Str(); }
    std::string File(const std::string& relativePath) const { return m_prefix.File(relativePath); }

private:
    TempDir m_prefix;
    int m_status = -1;
    std::string m_log;
};
