#pragma once

#include <string>
#include <vector>

#include "mvutil/Export.h"

// Tolerant conversions of settings text, prefix/suffix tests, splitting and small codecs.
// Strings are UTF-8 bytes; lengths and comparisons count bytes.
class MVUTIL_API CStringUtil {
  public:
    // Empty or blank text gives the default; otherwise the decimal prefix (atoi rules),
    // so non-numeric text gives 0.
    static int ToInt(const std::string& text, int defaultValue);
    static double ToDouble(const std::string& text, double defaultValue);
    // Empty text gives the default; otherwise 1 exactly when the text is "true" in any case.
    static int ToBOOL(const std::string& text, int defaultValue);
    static bool IsStartWith(const std::string& text, const std::string& prefix, bool ignoreCase);
    static bool IsEndWith(const std::string& text, const std::string& suffix, bool ignoreCase);

    // ASCII lower case; other bytes are left as they are.
    static std::string ToLower(std::string text);
    static bool EqualsIgnoreCase(const std::string& a, const std::string& b);

    // Appends the pieces of text between occurrences of separator (matched whole, case-sensitive)
    // to list. limit is the largest number of pieces, the last holding the rest (0: no limit);
    // every empty piece is appended as emptyValue. An empty separator gives the whole text as
    // one piece. Returns 0.
    static int Split(const std::string& text, const std::string& separator,
                     std::vector<std::string>& list, int limit, const std::string& emptyValue);
};
