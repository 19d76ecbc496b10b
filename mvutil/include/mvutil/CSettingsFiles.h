#pragma once

#include <string>
#include <vector>

#include "mvutil/Export.h"

// The settings a user may change, read from the first of several INI files that sets a key: the
// user's own config.ini ($XDG_CONFIG_HOME/morvane/config.ini), which a user of an installed copy
// can edit, then the program folder's config/config.ini, which ships the defaults. The window,
// the CLI and the encoder all read such settings through this, so they agree. Nothing is cached
// and no file or folder is made.
class MVUTIL_API CSettingsFiles {
public:
    // The user's file, then the program folder's.
    CSettingsFiles();
    // For tests: files of one's own, the first that sets a key winning.
    explicit CSettingsFiles(std::vector<std::string> files);

    // The value of the first file that has the key with a value, as CProConfigUtil reads it;
    // empty when none has.
    std::string GetPropertyValue(const std::string& section, const std::string& key) const;
    const std::vector<std::string>& GetFiles() const { return m_files; }

    static std::string GetUserFile();
    static std::string GetProgramFile();

private:
    std::vector<std::string> m_files;
};
