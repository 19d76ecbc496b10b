#include "mvutil/CEncodeProxy.h"

#include <cstring>
#include <utility>

#include "posix/FileSystem.h"

namespace {

constexpr char kMarker[5] = {'s', 'u', 'r', 'n', '\0'};
constexpr std::size_t kTrailerSize = sizeof(kMarker);
// Changing either the seed or the pass phrase makes every existing scrambled file unreadable.
constexpr std::uint32_t kKeySeed = 0x2F6B1D93u;
constexpr const char* kPassPhrase = "SilverKettlesHumQuietlyBeneathWinterPines";

// One mask for every payload byte: it depends only on the payload length and the key.
char PayloadMask(std::size_t length, std::int64_t key) {
    return static_cast<char>((length % 256) ^ (static_cast<std::uint64_t>(key) & 0xFF));
}

int ReadSource(const std::string& source, std::string& bytes) {
    using mvutil::posix::ReadResult;
    switch (mvutil::posix::ReadWholeFile(source, bytes, CEncodeProxy::kMaxFileSize)) {
        case ReadResult::Ok:
            return CEncodeProxy::kOk;
        case ReadResult::NotRegularFile:
            return CEncodeProxy::kNotRegularFile;
        case ReadResult::TooLarge:
            return CEncodeProxy::kTooLarge;
        default:
            return CEncodeProxy::kCannotOpenSource;
    }
}

}  // namespace

CEncodeProxy::CEncodeProxy() : m_verify{}, m_key(0), m_pass(kPassPhrase) {}

int CEncodeProxy::Encode(const std::string& source, const std::string& destination) {
    std::string bytes;
    if (const int read = ReadSource(source, bytes); read != kOk) {
        return read;
    }
    const std::int64_t key = epass();
    const char mask = PayloadMask(bytes.size(), key);
    for (char& b : bytes) {
        b ^= mask;
    }
    initVerify();
    for (const char m : m_verify) {
        bytes.push_back(static_cast<char>(m ^ static_cast<char>(key)));
    }
    return mvutil::posix::WriteFileAtomically(destination, bytes) ? kOk : kCannotWriteDestination;
}

int CEncodeProxy::Decode(const std::string& source, std::string& text) {
    std::string bytes;
    if (const int read = ReadSource(source, bytes); read != kOk) {
        return read;
    }
    if (bytes.size() < kTrailerSize) {
        return kTooShort;
    }
    const std::size_t length = bytes.size() - kTrailerSize;
    const std::int64_t key = epass();
    for (std::size_t i = 0; i < kTrailerSize; ++i) {
        m_verify[i] = static_cast<char>(bytes[length + i] ^ static_cast<char>(key));
    }
    if (!checkVerify()) {
        return kBadTrailer;
    }
    const char mask = PayloadMask(length, key);
    std::size_t end = 0;
    while (end < length && (bytes[end] ^ mask) != '\0') {
        ++end;
    }
    bytes.resize(end);
    for (char& b : bytes) {
        b ^= mask;
    }
    text = std::move(bytes);
    return kOk;
}

void CEncodeProxy::initVerify() {
    std::memcpy(m_verify, kMarker, kTrailerSize);
}

bool CEncodeProxy::checkVerify() const {
    return std::memcmp(m_verify, kMarker, kTrailerSize) == 0;
}

std::int64_t CEncodeProxy::epass() {
    std::int64_t accumulator = kKeySeed;
    for (const char c : m_pass) {
        // Bit 7 forced on, then sign-extended: bytes of 0x80 and above flip the high half too.
        const std::int32_t widened = static_cast<std::int32_t>(static_cast<signed char>(c)) | 0x80;
        accumulator ^= static_cast<std::int64_t>(widened);
    }
    m_key = accumulator;
    return m_key;
}
