#pragma once

#include <string>

#include "contract/RunSettings.h"
#include "mvutil/CProConfigUtil.h"

// The values the program remembers between runs, in section "convert" of
// <program folder>/config/config.ini (or the per-user copy when the program folder is not
// writable). Every call goes to the file.
class AppSettings {
public:
    AppSettings();
    // For tests and tools: a settings file of one's own.
    explicit AppSettings(const std::string& settingsFile);

    std::string GetLastSourceDirectory() const;
    std::string GetLastDestDirectory() const;
    std::string GetLastProfileItem() const;
    std::string GetRegPath() const;
    int SetLastSourceDirectory(const std::string& value);
    int SetLastDestDirectory(const std::string& value);
    int SetLastProfileItem(const std::string& value);
    // The window's size limit in bytes, 0 for none (also for a value that is no number).
    long long GetSizeLimit() const;
    int SetSizeLimit(long long bytes);

    const std::string& GetSettingsFile() const { return m_settingsFile; }
    // $XDG_CONFIG_HOME/morvane/config.ini, the settings of a program whose folder is not
    // writable; made from the shipped file when it does not exist yet.
    static std::string GetUserSettingsFile(const std::string& shippedFile);
    // The program folder's own file, the one the encoder finds RegPath in.
    static std::string GetEncoderSettingsFile();
    // The times of a run (stall limit, probe deadline, stop graces) from the settings files
    // the encoder reads them from too: the user's config.ini, then the program folder's.
    static RunSettings GetRunSettings();

private:
    std::string m_settingsFile;
    CProConfigUtil m_config;
};
