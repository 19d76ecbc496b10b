#include "encoder/EncoderSettings.h"

#include "contract/EncoderContract.h"
#include "encoder/StallWatchdog.h"
#include "mvutil/CAppUtil.h"
#include "mvutil/CProConfigUtil.h"

EncoderSettings::EncoderSettings()
    : EncoderSettings(CAppUtil::GetAppPath() + "/" + std::string(EncoderContract::CONFIG_FILE)) {}

EncoderSettings::EncoderSettings(const std::string& configFile) {
    CProConfigUtil config;
    config.SetConfigFile(configFile);
    const std::string section(EncoderContract::CONFIG_SECTION);
    m_stallLimitMs = StallWatchdog::ParseLimitMs(
        config.GetPropertyValue(section, std::string(EncoderContract::STALL_LIMIT_KEY)),
        EncoderContract::DEFAULT_STALL_LIMIT_S * 1000);
    m_probeDeadlineMs = StallWatchdog::ParseLimitMs(
        config.GetPropertyValue(section, std::string(EncoderContract::PROBE_TIMEOUT_KEY)),
        EncoderContract::DEFAULT_PROBE_TIMEOUT_S * 1000);
}
