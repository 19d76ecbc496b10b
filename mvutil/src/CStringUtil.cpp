#include "mvutil/CStringUtil.h"

#include <climits>
#include <cstdlib>

namespace {

bool IsBlank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n\v\f") == std::string::npos;
}

std::string Trim(const std::string& text) {
    const char* blanks = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

char LowerByte(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

int CStringUtil::ToInt(const std::string& text, int defaultValue) {
    if (IsBlank(text)) {
        return defaultValue;
    }
    // strtol instead of atoi: out-of-range input saturates instead of being undefined.
    const long value = std::strtol(Trim(text).c_str(), nullptr, 10);
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

double CStringUtil::ToDouble(const std::string& text, double defaultValue) {
    if (IsBlank(text)) {
        return defaultValue;
    }
    return std::strtod(Trim(text).c_str(), nullptr);
}

int CStringUtil::ToBOOL(const std::string& text, int defaultValue) {
    if (text.empty()) {
        return defaultValue;
    }
    return EqualsIgnoreCase(text, "true") ? 1 : 0;
}

bool CStringUtil::IsStartWith(const std::string& text, const std::string& prefix,
                              bool ignoreCase) {
    const std::string head = text.substr(0, prefix.size());
    return ignoreCase ? ToLower(head) == ToLower(prefix) : head == prefix;
}

bool CStringUtil::IsEndWith(const std::string& text, const std::string& suffix, bool ignoreCase) {
    const std::string tail =
        text.size() > suffix.size() ? text.substr(text.size() - suffix.size()) : text;
    return ignoreCase ? ToLower(tail) == ToLower(suffix) : tail == suffix;
}

std::string CStringUtil::ToLower(std::string text) {
    for (char& c : text) {
        c = LowerByte(c);
    }
    return text;
}

bool CStringUtil::EqualsIgnoreCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (LowerByte(a[i]) != LowerByte(b[i])) {
            return false;
        }
    }
    return true;
}
