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
}

bool OptCodeStop::IsStopRequested() {
    return m_registry.GetCStringRegSZValue(HKEY_CURRENT_USER, m_regPath,
                                           std::string(EncoderContract::OPTCODE_VALUE_NAME)) ==
           EncoderContract::OPTCODE_STOP;
}
