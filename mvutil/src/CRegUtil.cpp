/*
 * Maps a registry-style API onto a store addressed by a root number and a list of key names. Each
 * call turns the root and backslash path into a key with KeyOf, then hands it to the store's read,
 * write, update or list function along with a value name and type. Text values are cut at their
 * first NUL on every read. DWORD and binary values travel as exactly four bytes, the DWORD in
 * little-endian order. The fixed-value readers return 0 whatever happens, so a missing value shows
 * only as an untouched output.
 */
#include "mvutil/CRegUtil.h"

#include <algorithm>

#include "mvutil/CStringUtil.h"
#include "posix/RegistryStore.h"

namespace store = mvutil::posix;

namespace {

// Four bytes for both DWORD and binary values, on reading and on writing.
constexpr std::size_t kFixedValueSize = 4;

// Splits on backslashes and drops empty pieces, so "Software\\\\App\\" and "Software\\App" both
// give {"Software", "App"}, and an empty path gives no names; looping while start <= size lets the
// last piece end at size.
store::RegistryKey KeyOf(HKEY root, const std::string& subKey) {
    store::RegistryKey key{static_cast<std::uint32_t>(root), {}};
    std::size_t start = 0;
    while (start <= subKey.size()) {
        const auto end = std::min(subKey.find('\\', start), subKey.size());
        if (end > start) {
            key.names.push_back(subKey.substr(start, end - start));
        }
        start = end + 1;
    }
    return key;
}

// nullptr reads as the empty string, so an absent value name and an empty one address the same
// value.
std::string CString(const char* text) {
    return text != nullptr ? std::string(text) : std::string();
}

// Reads at most the fixed size of a value's bytes; empty when it cannot be read.
std::string ReadFixedBytes(HKEY root, const std::string& subKey, const std::string& valueName) {
    std::string data;
    if (!store::ReadRegistryValue(KeyOf(root, subKey), CString(valueName.c_str()), data)) {
        return {};
    }
    // A stored value shorter than four bytes stays short; callers copy only what came back.
    data.resize(std::min(data.size(), kFixedValueSize));
    return data;
}

}  // namespace

std::string CRegUtil::GetCStringRegSZValue(HKEY root, const std::string& subKey,
                                           const std::string& valueName) const {
    return GetContent(root, subKey.c_str(), valueName.empty() ? nullptr : valueName.c_str());
}

int CRegUtil::SaveCStringRegSZValue(HKEY root, const std::string& subKey,
                                    const std::string& valueName, const std::string& text) const {
    return SetContent(root, subKey.c_str(), valueName.empty() ? nullptr : valueName.c_str(),
                      text.c_str());
}

int CRegUtil::UpdateCStringRegSZValue(
    HKEY root, const std::string& subKey, const std::string& valueName,
    const std::function<std::string(const std::string&)>& change) const {
    // The change function sees the current text only up to its first NUL, and its result is cut
    // the same way, so no embedded NUL is stored through here.
    return store::UpdateRegistryValue(
        KeyOf(root, subKey), valueName, store::kRegSz, [&change](const std::string& data) {
            // Text ends at the first NUL, as every read of a text value takes it.
            const std::string text = change(data.substr(0, data.find('\0')));
            return text.substr(0, text.find('\0'));
        });
}

int CRegUtil::GetRegDwordValue(HKEY root, const std::string& subKey, const std::string& valueName,
                               std::uint32_t* value) const {
    if (value == nullptr) {
        return 0;
    }
    const std::string data = ReadFixedBytes(root, subKey, valueName);
    // Bytes are merged little-endian into the caller's value: byte i replaces bits 8i..8i+7 and
    // the rest stay, so the two bytes 0x34 0x12 over 0xAABBCCDD give 0xAABB1234; a failed read
    // changes nothing.
    for (std::size_t i = 0; i < data.size(); ++i) {
        const unsigned shift = 8 * static_cast<unsigned>(i);
        *value = (*value & ~(0xFFu << shift)) |
                 (static_cast<std::uint32_t>(static_cast<unsigned char>(data[i])) << shift);
    }
    return 0;
}

int CRegUtil::SaveRegDwordValue(HKEY root, const std::string& subKey, const std::string& valueName,
                                std::uint32_t value) const {
    // Little-endian, so 0x12345678 is stored as the bytes 78 56 34 12.
    std::string data(kFixedValueSize, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<char>((value >> (8 * i)) & 0xFFu);
    }
    return store::WriteRegistryValue(KeyOf(root, subKey), CString(valueName.c_str()),
                                     store::kRegDword, data);
}

int CRegUtil::GetRegBinaryValue(HKEY root, const std::string& subKey, const std::string& valueName,
                                unsigned char* buffer) const {
    // Copies at most four bytes, so buffer needs room for four; a failed read leaves it as it was.
    if (buffer != nullptr) {
        const std::string data = ReadFixedBytes(root, subKey, valueName);
        std::copy(data.begin(), data.end(), buffer);
    }
    return 0;
}

int CRegUtil::SaveRegBinaryValue(HKEY root, const std::string& subKey, const std::string& valueName,
                                 const unsigned char* bytes) const {
    if (bytes == nullptr) {
        return store::kRegistryInvalidArgument;
    }
    // Exactly four bytes are taken from bytes, whatever follows them.
    const std::string data(reinterpret_cast<const char*>(bytes), kFixedValueSize);
    return store::WriteRegistryValue(KeyOf(root, subKey), CString(valueName.c_str()),
                                     store::kRegBinary, data);
}

int CRegUtil::EnumAllSubNode(HKEY root, const std::string& subKey,
                             std::vector<std::string>& names) const {
    // Names are appended, not replaced; the count is only what this call added.
    const std::size_t before = names.size();
    store::ListRegistrySubKeys(KeyOf(root, subKey), names);
    return static_cast<int>(names.size() - before);
}

int CRegUtil::EnumSpecialKey(HKEY root, const std::string& subKey, const std::string& prefix,
                             std::vector<std::string>& names) const {
    std::vector<std::string> all;
    EnumAllSubNode(root, subKey, all);
    int appended = 0;
    for (const std::string& name : all) {
        // Case-sensitive prefix test; an empty prefix keeps every subkey.
        if (CStringUtil::IsStartWith(name, prefix, false)) {
            names.push_back(name);
            ++appended;
        }
    }
    return appended;
}

std::string CRegUtil::GetContent(HKEY root, const char* subKey, const char* valueName) const {
    std::string data;
    if (!store::ReadRegistryValue(KeyOf(root, CString(subKey)), CString(valueName), data)) {
        return {};
    }
    // A read failure and an empty value both come back empty.
    return data.substr(0, data.find('\0'));
}

int CRegUtil::SetContent(HKEY root, const char* subKey, const char* valueName,
                         const char* text) const {
    return store::WriteRegistryValue(KeyOf(root, CString(subKey)), CString(valueName),
                                     store::kRegSz, CString(text));
}
