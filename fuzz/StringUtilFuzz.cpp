// The string utilities on any text: conversions, splitting, Base64 and the keyed scrambler,
// with their round trips.
#include "FuzzSupport.h"
#include "mvutil/CStringUtil.h"

// Every call whose result is dropped is checked only for finishing without a fault, on any text
// and key.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> parts = fuzz::Words(fuzz::Text(data, size));
    const std::string& text = parts[0];
    const std::string key = parts.size() > 1 ? parts[1] : "key";

    CStringUtil::ToInt(text, 7);
    CStringUtil::ToDouble(text, 0.5);
    CStringUtil::ToBOOL(text, 1);
    CStringUtil::IsStartWith(text, key, true);
    CStringUtil::IsEndWith(text, key, false);
    // Lower-casing the text must give a string that still equals the text when case is ignored.
    if (!CStringUtil::EqualsIgnoreCase(CStringUtil::ToLower(text), text)) {
        fuzz::Fail("lower case differs from the text ignoring case");
    }
    std::vector<std::string> pieces;
    // The fourth argument runs from 0 to 4 as size % 5.
    CStringUtil::Split(text, key, pieces, static_cast<int>(size % 5), "-");
    // A byte shifted by at most 23 bits fits in 31 bits, so the value cannot overflow; for
    // example, 255 with size 23 gives 2139095040.
    const std::uint32_t seconds =
        size == 0 ? 0 : static_cast<std::uint32_t>(data[0]) << (size % 24);
    CStringUtil::FormatTime(key, seconds);
    CStringUtil::FormatTimeDefault(seconds);
    if (CStringUtil::GetDeBase64String(CStringUtil::GetBase64String(text)) != text) {
        fuzz::Fail("Base64 does not round-trip");
    }
    CStringUtil::GetDeBase64String(text);
    if (text.find('\xFF') == std::string::npos &&
        CStringUtil::Decrypt(CStringUtil::Encrypt(text, key), key) != text) {
        fuzz::Fail("the scrambler does not round-trip");
    }
    CStringUtil::Decrypt(text, key);
    return 0;
}
