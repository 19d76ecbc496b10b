#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "mvutil/Export.h"

// Reads and writes scrambled data files such as the profile catalogue. A scrambled file is the
// plain bytes, each XORed with one mask derived from the content length and a key, followed by
// a 5-byte trailer that lets a reader recognise the file. Files written under one pass phrase
// and seed read back only under the same pair.
class MVUTIL_API CEncodeProxy {
public:
    // Results of Encode and Decode; each value means one thing.
    enum class Result : int {
        Ok = 0,
        CannotOpenSource = -1,
        CannotWriteDestination = -2,  // Encode
        TooShort = -3,                // Decode: shorter than the trailer
        BadTrailer = -4,              // Decode: not written under this pass phrase and seed
        NotRegularFile = -5,          // a folder, a FIFO or a device
        TooLarge = -6,                // more than kMaxFileSize bytes
    };
    // The result in words, for messages and logs.
    static const char* Describe(Result result);

    // Both forms of a file are read up to this size and no further.
    static constexpr std::size_t kMaxFileSize = 16u << 20;

    CEncodeProxy();

    // Scrambles the plain file at source into destination (which may be the same path); the
    // destination is replaced as a whole or not at all.
    Result Encode(const std::string& source, const std::string& destination);
    // Reads a scrambled file (a regular file, opened for reading only). On Result::Ok, text holds
    // the plain content up to its first NUL byte; on any other result text keeps its previous
    // value.
    Result Decode(const std::string& source, std::string& text);

private:
    void initVerify();
    bool checkVerify() const;
    std::int64_t epass();

    char m_verify[5];
    std::int64_t m_key;
    std::string m_pass;
};
