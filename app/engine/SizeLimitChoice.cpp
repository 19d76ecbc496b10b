/*
 * Translates between a stored size limit in bytes (0 for none) and the text its box shows or
 * takes: Show and Read are inverses, with the none text standing for 0 and SizeLimitText handling
 * actual sizes.
 */
#include "engine/SizeLimitChoice.h"

#include "engine/SizeLimitText.h"
#include "mvutil/CStringUtil.h"

const std::vector<long long>& SizeLimitChoice::Presets() {
    static const std::vector<long long> presets = {0,        8000000,  10000000,
                                                   16000000, 25000000, 50000000};
    return presets;
}

std::string SizeLimitChoice::Show(long long bytes, const std::string& noneText) {
    return bytes > 0 ? SizeLimitText::Format(bytes) : noneText;
}

SizeLimitChoice::Reading SizeLimitChoice::Read(const std::string& text, const std::string& noneText,
                                               long long& bytes) {
    // Cleared first, so NoLimit and NotASize both leave 0.
    bytes = 0;
    const std::string trimmed = CStringUtil::Trim(text);
    if (trimmed.empty() || CStringUtil::EqualsIgnoreCase(trimmed, CStringUtil::Trim(noneText))) {
        return Reading::NoLimit;
    }
    return SizeLimitText::Parse(trimmed, bytes) ? Reading::Limit : Reading::NotASize;
}
