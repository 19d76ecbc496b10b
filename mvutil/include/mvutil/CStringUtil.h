#pragma once

#include <string>

#include "mvutil/Export.h"

// Tolerant conversions of settings text and prefix/suffix tests. Strings are UTF-8 bytes;
// lengths and comparisons count bytes.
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
};
