/*
 * Builds a string by chained appends, each returning the builder; every piece is cut at its first
 * NUL.
 */
#include "mvutil/CStringBuilder.h"

#include <cstdarg>
#include <cstdio>

CStringBuilder::CStringBuilder(const std::string& initial) : m_text(initial.c_str()) {}

CStringBuilder* CStringBuilder::Append(const std::string& piece) {
    m_text.append(piece.c_str());
    return this;
}

CStringBuilder* CStringBuilder::AppendEx(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list measure;
    // The copy does the measuring pass because args cannot be reused after vsnprintf consumes it;
    // a zero or failed length appends nothing.
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length > 0) {
        std::string piece(static_cast<std::size_t>(length) + 1, '\0');
        std::vsnprintf(piece.data(), piece.size(), format, args);
        m_text.append(piece.c_str());
    }
    va_end(args);
    return this;
}

std::string CStringBuilder::ToCString() const {
    return m_text;
}
