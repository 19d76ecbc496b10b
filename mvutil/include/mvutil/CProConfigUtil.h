#pragma once

#include <string>

#include "mvutil/Export.h"

// Key/value properties in one INI file: "[section]" lines and "key=value" lines below them.
// Section and key names compare ignoring ASCII case, surrounding blanks are not part of names
// or values, and the first matching section and the first matching key in it win. Lines that
// are neither (comments, blank lines) are kept as they are. The file is read on every call.
class MVUTIL_API CProConfigUtil {
public:
    void SetConfigFile(const std::string& path);

    // The value, without one pair of enclosing quotes, cut to its first 1023 bytes; empty when
    // the file, the section or the key is missing.
    std::string GetPropertyValue(const std::string& section, const std::string& key) const;
    // Sets the key's value, adding the file (not its folder), the section or the key as needed
    // and keeping every other line byte for byte. The file is replaced in one step, so a reader
    // or a crash never sees half a file, and writers in other threads and processes take turns,
    // so no write is lost. 1 when written; 0 when the folder is missing, the file cannot be
    // read or written, or a name or the value would break the file's lines (a line break in
    // any, "]" in the section, "=" in the key, an empty key).
    int SavePropertyValue(const std::string& section, const std::string& key,
                          const std::string& value) const;
    // Gives a missing or empty file the content of another (the shipped settings), under the
    // same turn-taking as SavePropertyValue, so a seed never replaces what a writer in another
    // process has just saved. 1 when the file has content afterwards, else 0.
    int SeedFrom(const std::string& seedFile) const;

private:
    std::string m_path;
};
