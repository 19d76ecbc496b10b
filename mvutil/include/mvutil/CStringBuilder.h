#pragma once

#include <string>

#include "mvutil/Export.h"

// Accumulates a string piece by piece; pieces of any length are kept whole.
class MVUTIL_API CStringBuilder {
public:
    CStringBuilder() = default;
    explicit CStringBuilder(const std::string& initial);
    CStringBuilder(const CStringBuilder& other) = default;
    CStringBuilder& operator=(const CStringBuilder& other) = default;

    // A piece contributes the bytes before its first NUL, as "%s" would.
    CStringBuilder* Append(const std::string& piece);
    CStringBuilder* AppendEx(const char* format, ...) __attribute__((format(printf, 2, 3)));
    std::string ToCString() const;

private:
    std::string m_text;
};
