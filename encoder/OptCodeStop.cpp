#include "encoder/OptCodeStop.h"

#include "contract/EncoderContract.h"
#include "mvutil/CAppUtil.h"
#include "mvutil/CProConfigUtil.h"

OptCodeStop::OptCodeStop() {
    CProConfigUtil config;
    config.SetConfigFile(CAppUtil::GetAppPath() + "/" + std::string(EncoderContract::CONFIG_FILE));
    m_regPath = config.GetPropertyValue(std::string(EncoderContract::CONFIG_SECTION),
                                        std::string(EncoderContract::REGPATH_KEY));
    if (m_regPath.empty()) {
        m_regPath = EncoderContract::DEFAULT_REGPATH;
    }
    m_last = ReadValue();
}

std::string OptCodeStop::ReadValue() const {
    return m_registry.GetCStringRegSZValue(HKEY_CURRENT_USER, m_regPath,
                                           std::string(EncoderContract::OPTCODE_VALUE_NAME));
}

bool OptCodeStop::IsStopRequested() {
    // An empty read (no value yet, or a store that could not be read this time) tells nothing,
    // so it is not taken as the value before a "q".
    const std::string value = m_stopped ? std::string() : ReadValue();
    if (!value.empty()) {
        m_stopped = value == EncoderContract::OPTCODE_STOP && m_last != value;
        m_last = value;
    }
    return m_stopped;
}
