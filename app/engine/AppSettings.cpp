#include "engine/AppSettings.h"

#include "contract/EncoderContract.h"
#include "contract/EncoderStopTiming.h"
#include "mvutil/CAppUtil.h"
#include "mvutil/CFileUtil.h"
#include "mvutil/CSettingsFiles.h"
#include "mvutil/CStringUtil.h"

namespace {

constexpr const char* kSection = "convert";
// The shell's identifier of the user's application data folder ($XDG_CONFIG_HOME).
constexpr int kUserConfigFolder = 0x1A;

// Whether the program may keep its settings in its own folder: an installed copy never does,
// the build tree may.
bool CanWriteProgramSettings(const std::string& programFolder) {
    if (CAppUtil::GetIsInstalledCopy() != 0) {
        return false;
    }
    const std::string configFolder = programFolder + "/config";
    if (CFileUtil::GetIsDirectoryExist(configFolder)) {
        return CFileUtil::GetIsDirectoryCanWrite(configFolder) != 0;
    }
    return CFileUtil::GetIsDirectoryCanWrite(programFolder) != 0;
}

std::string DefaultSettingsFile() {
    const std::string programFolder = CAppUtil::GetAppPath();
    const std::string shippedFile = AppSettings::GetEncoderSettingsFile();
    return CanWriteProgramSettings(programFolder) ? shippedFile
                                                  : AppSettings::GetUserSettingsFile(shippedFile);
}

}  // namespace

// Seeded so that the shipped RegPath, which the encoder reads from the shipped file, reaches
// the user's copy.
std::string AppSettings::GetUserSettingsFile(const std::string& shippedFile) {
    const std::string folder = CAppUtil::GetSpecialFolderPath(kUserConfigFolder) + "/morvane";
    const std::string userFile = folder + "/config.ini";
    if (CFileUtil::GetIsFileCanRead(userFile) || !CFileUtil::CreateDirectorys(folder)) {
        return userFile;
    }
    // Two programs starting at once both find no file; the seed is made under the settings
    // lock and only where no file is yet, so neither replaces what the other has saved.
    CProConfigUtil settings;
    settings.SetConfigFile(userFile);
    settings.SeedFrom(shippedFile);
    return userFile;
}

AppSettings::AppSettings() : AppSettings(DefaultSettingsFile()) {}

AppSettings::AppSettings(const std::string& settingsFile) : m_settingsFile(settingsFile) {
    m_config.SetConfigFile(m_settingsFile);
}

std::string AppSettings::GetLastSourceDirectory() const {
    return m_config.GetPropertyValue(kSection, "LastSourceDirectory");
}

std::string AppSettings::GetLastDestDirectory() const {
    return m_config.GetPropertyValue(kSection, "LastDestDirectory");
}

std::string AppSettings::GetLastProfileItem() const {
    return m_config.GetPropertyValue(kSection, "LastProfileItem");
}

std::string AppSettings::GetRegPath() const {
    return m_config.GetPropertyValue(kSection, "RegPath");
}

std::string AppSettings::GetEncoderSettingsFile() {
    return CAppUtil::GetAppPath() + "/" + std::string(EncoderContract::CONFIG_FILE);
}

RunSettings AppSettings::GetRunSettings() {
    return RunSettings::Read(CSettingsFiles());
}

int AppSettings::SetLastSourceDirectory(const std::string& value) {
    return m_config.SavePropertyValue(kSection, "LastSourceDirectory", value);
}

int AppSettings::SetLastDestDirectory(const std::string& value) {
    return m_config.SavePropertyValue(kSection, "LastDestDirectory", value);
}

int AppSettings::SetLastProfileItem(const std::string& value) {
    return m_config.SavePropertyValue(kSection, "LastProfileItem", value);
}

long long AppSettings::GetSizeLimit() const {
    const std::string value = m_config.GetPropertyValue(kSection, "SizeLimit");
    if (value.empty() || value.size() > 15 ||
        value.find_first_not_of("0123456789") != std::string::npos) {
        return 0;
    }
    return std::stoll(value);
}

int AppSettings::SetSizeLimit(long long bytes) {
    return m_config.SavePropertyValue(kSection, "SizeLimit",
                                      bytes > 0 ? std::to_string(bytes) : std::string());
}
