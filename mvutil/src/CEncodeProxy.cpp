/*
 * Scrambles a file's bytes into a destination file, and reads such a file back as text. Encode
 * XORs each byte of the payload with one mask and adds a marker, masked with the key's low byte,
 * as a trailer. Decode checks that trailer and then unmasks the payload. epass derives the key
 * from the seed and the pass phrase, so every object gets the same key.
 */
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
    // Example: a 300-byte payload uses 300 % 256 = 44 XOR the key's low byte. Because of this,
    // Decode must use the length without the trailer.
    return static_cast<char>((length % 256) ^ (static_cast<std::uint64_t>(key) & 0xFF));
}

CEncodeProxy::Result ReadSource(const std::string& source, std::string& bytes) {
    using mvutil::posix::ReadResult;
    using Result = CEncodeProxy::Result;
    // A failed read and a source that cannot be opened both give CannotOpenSource.
    switch (mvutil::posix::ReadWholeFile(source, bytes, CEncodeProxy::kMaxFileSize)) {
        case ReadResult::Ok:
            return Result::Ok;
        case ReadResult::NotRegularFile:
            return Result::NotRegularFile;
        case ReadResult::TooLarge:
            return Result::TooLarge;
        default:
            return Result::CannotOpenSource;
    }
}

}  // namespace

CEncodeProxy::CEncodeProxy() : m_verify{}, m_key(0), m_pass(kPassPhrase) {}

CEncodeProxy::Result CEncodeProxy::Encode(const std::string& source,
                                          const std::string& destination) {
    std::string bytes;
    if (const Result read = ReadSource(source, bytes); read != Result::Ok) {
        return read;
    }
    // The key is derived anew on each call; m_key keeps only the last one.
    const std::int64_t key = epass();
    const char mask = PayloadMask(bytes.size(), key);
    for (char& b : bytes) {
        b ^= mask;
    }
    initVerify();
    for (const char m : m_verify) {
        bytes.push_back(static_cast<char>(m ^ static_cast<char>(key)));
    }
    // The destination is written atomically, so a failed write leaves any old file there
    // unchanged.
    return mvutil::posix::WriteFileAtomically(destination, bytes) ? Result::Ok
                                                                  : Result::CannotWriteDestination;
}

CEncodeProxy::Result CEncodeProxy::Decode(const std::string& source, std::string& text) {
    std::string bytes;
    if (const Result read = ReadSource(source, bytes); read != Result::Ok) {
        return read;
    }
    // The trailer is exactly the marker, terminating NUL included, so anything shorter cannot
    // carry one.
    if (bytes.size() < kTrailerSize) {
        return Result::TooShort;
    }
    const std::size_t length = bytes.size() - kTrailerSize;
    const std::int64_t key = epass();
    for (std::size_t i = 0; i < kTrailerSize; ++i) {
        m_verify[i] = static_cast<char>(bytes[length + i] ^ static_cast<char>(key));
    }
    // The trailer is unmasked into m_verify before the check, so a failed Decode leaves m_verify
    // holding what it read.
    if (!checkVerify()) {
        return Result::BadTrailer;
    }
    const char mask = PayloadMask(length, key);
    std::size_t end = 0;
    // The text ends at the first byte that unmasks to NUL; whatever follows that byte is dropped.
    while (end < length && (bytes[end] ^ mask) != '\0') {
        ++end;
    }
    bytes.resize(end);
    for (char& b : bytes) {
        b ^= mask;
    }
    text = std::move(bytes);
    return Result::Ok;
}

const char* CEncodeProxy::Describe(Result result) {
    switch (result) {
        case Result::Ok:
            return "done";
        case Result::CannotOpenSource:
            return "the source cannot be opened";
        case Result::CannotWriteDestination:
            return "the destination cannot be written";
        case Result::TooShort:
            return "too short to be a scrambled file";
        case Result::BadTrailer:
            return "not a scrambled file of this program";
        case Result::NotRegularFile:
            return "not a regular file";
        case Result::TooLarge:
            return "larger than a scrambled file may be";
    }
    return "unknown result";
}

void CEncodeProxy::initVerify() {
    std::memcpy(m_verify, kMarker, kTrailerSize);
}

bool CEncodeProxy::checkVerify() const {
    return std::memcmp(m_verify, kMarker, kTrailerSize) == 0;
}

std::int64_t CEncodeProxy::epass() {
    // The same seed and pass phrase always give the same key, and that is all Encode and Decode
    // have to agree on.
    std::int64_t accumulator = kKeySeed;
    for (const char c : m_pass) {
        // Bit 7 forced on, then sign-extended: bytes of 0x80 and above flip the high half too.
        const std::int32_t widened = static_cast<std::int32_t>(static_cast<signed char>(c)) | 0x80;
        accumulator ^= static_cast<std::int64_t>(widened);
    }
    m_key = accumulator;
    return m_key;
}
