#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mvutil/Export.h"

// Tolerant conversions of settings text, prefix/suffix tests, splitting and small codecs.
// Strings are UTF-8 bytes; lengths and comparisons count bytes.
class MVUTIL_API CStringUtil {
public:
    // Empty or blank text gives the default; otherwise the decimal prefix (atoi and atof rules),
    // so non-numeric text gives 0. Both read in the C locale, whatever the process's locale:
    // "1.85" is 1.85 also where the user's decimal mark is ",".
    static int ToInt(const std::string& text, int defaultValue);
    static double ToDouble(const std::string& text, double defaultValue);
    // Empty text gives the default; otherwise 1 exactly when the text is "true" in any case.
    static int ToBOOL(const std::string& text, int defaultValue);
    static bool IsStartWith(const std::string& text, const std::string& prefix, bool ignoreCase);
    static bool IsEndWith(const std::string& text, const std::string& suffix, bool ignoreCase);

    // The text without the ASCII white space at either end.
    static std::string Trim(const std::string& text);
    // ASCII lower case; other bytes are left as they are.
    static std::string ToLower(std::string text);
    // The text on one line: as it is, unless it holds a control character (a line break) or a
    // single quote; then whole as `ls --quoting-style=shell-escape` writes it
    // ('two'$'\n''lines.mp3'), which a shell reads back as the text. So a line that holds a
    // single quote is always such a quoted text, and every other line is the text itself.
    static std::string QuoteForLine(const std::string& text);
    static bool EqualsIgnoreCase(const std::string& a, const std::string& b);

    // Appends the pieces of text between occurrences of separator (matched whole, case-sensitive)
    // to list. limit is the largest number of pieces, the last holding the rest (0: no limit);
    // every empty piece is appended as emptyValue. An empty separator gives the whole text as
    // one piece. Returns 0.
    static int Split(const std::string& text, const std::string& separator,
                     std::vector<std::string>& list, int limit, const std::string& emptyValue);

    // The format filled with hours (not reduced modulo 24), minutes and seconds, in that order.
    // Only integer conversions (d, i, u, o, x, X with flags, width and precision) take a number;
    // "%%" gives "%" and any other conversion is copied as it stands, so no format can read
    // past the three numbers.
    static std::string FormatTime(const std::string& format, std::uint32_t seconds);
    // "%02d:%02d:%02d": 3725 gives "01:02:05", 360000 gives "100:00:00".
    static std::string FormatTimeDefault(std::uint32_t seconds);

    // A language text with its placeholders filled in one pass, so that an argument is never read
    // as a placeholder and no text reads past its arguments: "%1" to "%9" take the argument of
    // that number (a translation may move them), "%s" and "%d" take the next argument in order,
    // and "%%" gives "%". A placeholder without an argument, and any other "%", stays as written.
    static std::string FillPlaceholders(const std::string& text,
                                        const std::vector<std::string>& arguments);

    // Standard Base64 with "=" padding, in lines of 76 characters joined by CR LF. The complete
    // 3-byte groups are broken into lines; the last line of them keeps its break only when it
    // is full, and the padded leftover bytes follow directly.
    static std::string GetBase64String(const std::string& data);
    // Decodes Base64, skipping every character outside the alphabet; the result may hold NULs.
    static std::string GetDeBase64String(const std::string& text);

    // A keyed scrambler giving two upper-case hexadecimal digits per byte. Bytes count as
    // unsigned values, so any UTF-8 text comes back whole through Decrypt with the same key
    // (only the byte 0xFF, which UTF-8 never uses, is not restored).
    static std::string Encrypt(const std::string& plain, const std::string& key);
    // Stops where a pair gives no byte value (a lone last character, a signed pair like "-1").
    static std::string Decrypt(const std::string& cipher, const std::string& key);

private:
    static int CalcKey(const std::string& key);
    // The value of two hexadecimal characters (white space around them trimmed), 0 when they do
    // not parse, -1 when the text is not two characters long.
    static int GetHex(const std::string& text);
};
