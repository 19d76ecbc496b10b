/*
 * Looks a setting up in an ordered list of INI files and returns the first non-empty value,
 * checking the user's file ahead of the one beside the program by default.
 */
#include "mvutil/CSettingsFiles.h"

#include <utility>

#include "mvutil/CAppUtil.h"
#include "mvutil/CProConfigUtil.h"
#include "posix/UserFolders.h"

CSettingsFiles::CSettingsFiles() : CSettingsFiles({GetUserFile(), GetProgramFile()}) {}

CSettingsFiles::CSettingsFiles(std::vector<std::string> files) : m_files(std::move(files)) {}

std::string CSettingsFiles::GetPropertyValue(const std::string& section,
                                             const std::string& key) const {
    CProConfigUtil config;
    for (const std::string& file : m_files) {
        config.SetConfigFile(file);
        std::string value = config.GetPropertyValue(section, key);
        // A key set to an empty value counts as missing, so the lookup falls through to the next
        // file.
        if (!value.empty()) {
            return value;
        }
    }
    return {};
}

std::string CSettingsFiles::GetUserFile() {
    return mvutil::posix::BaseDirectory("XDG_CONFIG_HOME", ".config") + "/morvane/config.ini";
}

std::string CSettingsFiles::GetProgramFile() {
    return CAppUtil::GetAppPath() + "/config/config.ini";
}
