#include "encoder/EncoderSettings.h"

#include "contract/ConfigSeconds.h"
#include "contract/EncoderContract.h"
#include "contract/EncoderStopTiming.h"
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
    m_stallLimitMs = ConfigSeconds::ParseMs(value(EncoderContract::STALL_LIMIT_KEY),
                                            EncoderContract::DEFAULT_STALL_LIMIT_S * 1000);
    m_probeDeadlineMs = ConfigSeconds::ParseMs(value(EncoderContract::PROBE_TIMEOUT_KEY),
                                               EncoderContract::DEFAULT_PROBE_TIMEOUT_S * 1000);
    m_quitGraceMs = EncoderStopTiming::ParseGraceMs(value(EncoderContract::QUIT_GRACE_KEY),
                                                    EncoderStopTiming::QUIT_GRACE_MS);
    m_terminateGraceMs = EncoderStopTiming::ParseGraceMs(
        value(EncoderContract::TERMINATE_GRACE_KEY), EncoderStopTiming::TERMINATE_GRACE_MS);
}
