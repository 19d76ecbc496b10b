#pragma once

#include <cstdint>
#include <string>

#include "mvutil/Export.h"

// Reads and writes scrambled data files such as the profile catalogue. A scrambled file is the
// plain bytes, each XORed with one mask derived from the content length and a key, followed by
// a 5-byte trailer that lets a reader recognise the file. Files written under one pass phrase
// and seed read back only under the same pair.
class MVUTIL_API CEncodeProxy {
public:
    // Results of Encode and Decode.
    static constexpr int kOk = 0;
    static constexpr int kCannotOpenSource = -1;
    static constexpr int kCannotWriteDestination = -2;
    static constexpr int kTooShort = -3;
    static constexpr int kBadTrailer = -4;

    CEncodeProxy();

    // Scrambles the plain file at source into destination (which may be the same path); the
    // destination is replaced as a whole or not at all.
    int Encode(const std::string& source, const std::string& destination);
    // Reads a scrambled file (opened for reading only). On kOk, text holds the plain content up
    // to its first NUL byte; on any other result text keeps its previous value.
    int Decode(const std::string& source, std::string& text);

private:
    void initVerify();
    bool checkVerify() const;
    std::int64_t epass();

    char m_verify[5];
    std::int64_t m_key;
    std::string m_pass;
};
