#include "encoder/EncoderSettings.h"

#include "contract/EncoderContract.h"
#include "mvutil/CAppUtil.h"
#include "mvutil/CProConfigUtil.h"

EncoderSettings::EncoderSettings()
    : EncoderSettings(CAppUtil::GetAppPath() + "/" + std::string(EncoderContract::CONFIG_FILE)) {}

EncoderSettings::EncoderSettings(const std::string& configFile) {
    CProConfigUtil config;
    config.SetConfigFile(configFile);
    const std::string section(EncoderContract::CONFIG_SECTION);
    const auto value = [&](std::string_view key) {
        return config.GetPropertyValue(section, std::string(key));
    };
    m_stallLimitMs = EncoderContract::ParseSecondsMs(value(EncoderContract::STALL_LIMIT_KEY),
                                                     EncoderContract::DEFAULT_STALL_LIMIT_S * 1000);
    m_probeDeadlineMs = EncoderContract::ParseSecondsMs(
        value(EncoderContract::PROBE_TIMEOUT_KEY), EncoderContract::DEFAULT_PROBE_TIMEOUT_S * 1000);
    m_quitGraceMs = EncoderContract::ParseGraceMs(value(EncoderContract::QUIT_GRACE_KEY),
                                                  EncoderContract::QUIT_GRACE_MS);
    m_terminateGraceMs = EncoderContract::ParseGraceMs(value(EncoderContract::TERMINATE_GRACE_KEY),
                                                       EncoderContract::TERMINATE_GRACE_MS);
}
