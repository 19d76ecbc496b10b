/*
 * String helpers: locale-independent number parsing, trimming and ASCII-only case folding,
 * splitting, printf-like time and placeholder filling, Base64 with line breaks, a keyed byte
 * scrambler written as hex, and quoting of text for a shell line. The functions stand alone.
 * Number parsing shares one C locale made on first use, and the scrambler's two directions share
 * CalcKey and Wrap255.
 */
#include "mvutil/CStringUtil.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <locale.h>

namespace {

bool IsBlank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n\v\f") == std::string::npos;
}

std::string TrimText(const std::string& text) {
    const char* blanks = " \t\r\n\v\f";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(blanks);
    return text.substr(first, last - first + 1);
}

// Only ASCII letters change, whatever the process locale, so UTF-8 bytes pass through untouched.
char LowerByte(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// 19 groups of four characters make lines of 76, each followed by CRLF.
constexpr std::size_t kBase64GroupsPerLine = 19;

// Unlike strchr, never matches a NUL byte of the text against the set's terminator.
bool IsOneOf(char c, std::string_view set) {
    return set.find(c) != std::string_view::npos;
}

int Base64Value(char c) {
    const auto found = std::string_view(kBase64Alphabet).find(c);
    return found == std::string_view::npos ? -1 : static_cast<int>(found);
}

// Length of the digit run at pos, at most four digits long; npos when it is longer.
std::size_t ShortDigitRun(const std::string& text, std::size_t pos) {
    std::size_t end = pos;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') {
        ++end;
    }
    // No digits gives 0; five or more, as in "%12345d", make the whole conversion be copied
    // unchanged.
    return end - pos > 4 ? std::string::npos : end - pos;
}

// Fills the integer conversions of a printf-style format with the numbers in order. Anything
// that is not an integer conversion, or has no number left, is copied as it stands.
std::string FormatNumbers(const std::string& format, const unsigned long long* numbers,
                          std::size_t count) {
    std::string out;
    std::size_t next = 0;
    std::size_t i = 0;
    while (i < format.size()) {
        if (format[i] != '%') {
            out.push_back(format[i++]);
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == '%') {
            out.push_back('%');
            i += 2;
            continue;
        }
        std::size_t j = i + 1;
        while (j < format.size() && IsOneOf(format[j], "-+ #0")) {
            ++j;
        }
        const std::string flags = format.substr(i + 1, j - i - 1);
        std::size_t run = ShortDigitRun(format, j);
        const std::string width = run == std::string::npos ? std::string() : format.substr(j, run);
        bool usable = run != std::string::npos;
        j += width.size();
        std::string precision;
        if (usable && j < format.size() && format[j] == '.') {
            run = ShortDigitRun(format, j + 1);
            usable = run != std::string::npos;
            precision = usable ? format.substr(j, run + 1) : std::string();
            j += precision.size();
        }
        while (usable && j < format.size() && IsOneOf(format[j], "hlLqjzt")) {
            ++j;
        }
        const char conversion = j < format.size() ? format[j] : '\0';
        // Copied up to and including the conversion character: "%s", a conversion with no numbers
        // left, or "%*d", where '*' is taken as the conversion and "d" then stays plain text.
        if (!usable || next == count || conversion == '\0' || !IsOneOf(conversion, "diuoxX")) {
            const std::size_t end = conversion == '\0' ? format.size() : j + 1;
            out.append(format, i, end - i);
            i = end;
            continue;
        }
        // Any length modifier is replaced by "ll" to match the 64-bit argument, so "%02d" becomes
        // "%02lld" and "%ld" becomes "%lld".
        const std::string conversionText = "%" + flags + width + precision + "ll" + conversion;
        const unsigned long long number = numbers[next++];
        // d and i read the number as signed, so a stored 2^64-1 prints as -1.
        const bool isSigned = conversion == 'd' || conversion == 'i';
        const auto print = [&](char* buffer, std::size_t size) {
            return isSigned ? std::snprintf(buffer, size, conversionText.c_str(),
                                            static_cast<long long>(number))
                            : std::snprintf(buffer, size, conversionText.c_str(), number);
        };
        // Measured first, then written with room for the terminator, which pop_back drops.
        std::string piece(static_cast<std::size_t>(std::max(print(nullptr, 0), 0)) + 1, '\0');
        print(piece.data(), piece.size());
        piece.pop_back();
        out += piece;
        i = j + 1;
    }
    return out;
}

// The C locale as a handle of its own. Numbers are read with it, never with the process's
// locale: a window toolkit switches LC_NUMERIC to the user's, where the decimal mark may be ",".
class CNumberLocale {
public:
    // A failed newlocale leaves null, and IsValid then makes callers return their default.
    CNumberLocale() : m_locale(newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr))) {}
    ~CNumberLocale() {
        if (m_locale != static_cast<locale_t>(nullptr)) {
            freelocale(m_locale);
        }
    }
    CNumberLocale(const CNumberLocale&) = delete;
    CNumberLocale& operator=(const CNumberLocale&) = delete;

    bool IsValid() const { return m_locale != static_cast<locale_t>(nullptr); }
    locale_t Get() const { return m_locale; }

private:
    locale_t m_locale;
};

const CNumberLocale& NumberLocale() {
    static const CNumberLocale locale;
    return locale;
}

// One step of the keyed scrambler's running sums, kept within 0..255.
int Wrap255(int value) {
    // Both inputs are at most 255, so the sum is at most 510 and one subtraction keeps the result
    // within 0..255.
    return value > 255 ? value - 255 : value;
}

}  // namespace

int CStringUtil::ToInt(const std::string& text, int defaultValue) {
    if (IsBlank(text)) {
        return defaultValue;
    }
    // strtol instead of atoi: out-of-range input saturates instead of being undefined.
    const CNumberLocale& locale = NumberLocale();
    if (!locale.IsValid()) {
        return defaultValue;
    }
    // Non-numeric text reads as 0, not as the default, and leading digits count, so "12ab" gives
    // 12.
    const long value = strtol_l(TrimText(text).c_str(), nullptr, 10, locale.Get());
    // strtol saturates at the range of long, and clamping then fits the value to int, so
    // "99999999999" gives INT_MAX.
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
    const CNumberLocale& locale = NumberLocale();
    if (!locale.IsValid()) {
        return defaultValue;
    }
    // The C locale makes "1.5" give 1.5 but "1,5" give 1; non-numeric text gives 0.
    return strtod_l(TrimText(text).c_str(), nullptr, locale.Get());
}

int CStringUtil::ToBOOL(const std::string& text, int defaultValue) {
    if (text.empty()) {
        return defaultValue;
    }
    // Not trimmed: only "true" in any case gives 1, so " true" gives 0.
    return EqualsIgnoreCase(text, "true") ? 1 : 0;
}

bool CStringUtil::IsStartWith(const std::string& text, const std::string& prefix, bool ignoreCase) {
    const std::string head = text.substr(0, prefix.size());
    return ignoreCase ? ToLower(head) == ToLower(prefix) : head == prefix;
}

bool CStringUtil::IsEndWith(const std::string& text, const std::string& suffix, bool ignoreCase) {
    // A text no longer than the suffix is compared whole, so it matches only when it equals the
    // suffix.
    const std::string tail =
        text.size() > suffix.size() ? text.substr(text.size() - suffix.size()) : text;
    return ignoreCase ? ToLower(tail) == ToLower(suffix) : tail == suffix;
}

std::string CStringUtil::Trim(const std::string& text) {
    return TrimText(text);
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

int CStringUtil::Split(const std::string& text, const std::string& separator,
                       std::vector<std::string>& list, int limit, const std::string& emptyValue) {
    // A limit of 1 or an empty separator yields one item, the whole text; empty text becomes
    // emptyValue unless the limit is 1.
    if (limit == 1 || separator.empty()) {
        list.push_back(limit == 1 || !text.empty() ? text : emptyValue);
        return 0;
    }
    std::size_t start = 0;
    int count = 1;
    // Empty pieces become emptyValue, so "a,,b" split on "," gives "a", emptyValue, "b". With
    // limit 2, "a,b,c" gives "a" and "b,c", because the last piece keeps the rest; zero or a
    // negative limit sets no cap. Items are appended, and 0 is always returned.
    for (auto found = text.find(separator); found != std::string::npos;
         found = text.find(separator, start)) {
        list.push_back(found == start ? emptyValue : text.substr(start, found - start));
        start = found + separator.size();
        if (limit != 0 && ++count == limit) {
            break;
        }
    }
    // emptyValue when the text ends with a separator.
    list.push_back(start == text.size() ? emptyValue : text.substr(start));
    return 0;
}

std::string CStringUtil::FormatTime(const std::string& format, std::uint32_t seconds) {
    // Hours are not wrapped: 3725 seconds gives 1, 2 and 5, printed by the default format as
    // "01:02:05", and 360000 seconds gives "100:00:00".
    const unsigned long long parts[] = {seconds / 3600, (seconds % 3600) / 60, seconds % 60};
    return FormatNumbers(format, parts, 3);
}

std::string CStringUtil::FormatTimeDefault(std::uint32_t seconds) {
    return FormatTime("%02d:%02d:%02d", seconds);
}

std::string CStringUtil::FillPlaceholders(const std::string& text,
                                          const std::vector<std::string>& arguments) {
    std::string out;
    std::size_t next = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char kind = i + 1 < text.size() && text[i] == '%' ? text[i + 1] : '\0';
        if (kind == '%') {
            out.push_back('%');
            ++i;
            continue;
        }
        std::size_t index = arguments.size();
        // "%1" to "%9" pick arguments by position without touching the counter, while "%s" and
        // "%d" take the next argument in turn. Anything out of range, such as "%3" with two
        // arguments, stays as written.
        if (kind >= '1' && kind <= '9') {
            index = static_cast<std::size_t>(kind - '1');
        } else if (kind == 's' || kind == 'd') {
            index = next++;
        }
        if (index < arguments.size()) {
            out += arguments[index];
            ++i;
            continue;
        }
        out.push_back(text[i]);
    }
    return out;
}

std::string CStringUtil::GetBase64String(const std::string& data) {
    const auto byte = [&data](std::size_t i) { return static_cast<unsigned char>(data[i]); };
    const std::size_t groups = data.size() / 3;
    std::string out;
    out.reserve(groups * 4 + groups / kBase64GroupsPerLine * 2 + 4);
    for (std::size_t g = 0; g < groups; ++g) {
        const unsigned bits = byte(3 * g) << 16 | byte(3 * g + 1) << 8 | byte(3 * g + 2);
        for (int shift = 18; shift >= 0; shift -= 6) {
            out.push_back(kBase64Alphabet[(bits >> shift) & 0x3F]);
        }
        if ((g + 1) % kBase64GroupsPerLine == 0) {
            out += "\r\n";
        }
    }
    const std::size_t rest = data.size() % 3;
    if (rest != 0) {
        const std::size_t at = 3 * groups;
        // One leftover byte gives two characters plus "==", and two give three plus "=".
        const unsigned bits = byte(at) << 16 | (rest == 2 ? byte(at + 1) << 8 : 0u);
        out.push_back(kBase64Alphabet[(bits >> 18) & 0x3F]);
        out.push_back(kBase64Alphabet[(bits >> 12) & 0x3F]);
        out.push_back(rest == 2 ? kBase64Alphabet[(bits >> 6) & 0x3F] : '=');
        out.push_back('=');
    }
    return out;
}

std::string CStringUtil::GetDeBase64String(const std::string& text) {
    std::string out;
    out.reserve(text.size() / 4 * 3 + 2);
    unsigned bits = 0;
    int held = 0;
    for (const char c : text) {
        const int value = Base64Value(c);
        // Anything outside the alphabet is skipped, including '=', CR, LF and spaces, so padding
        // and line breaks are optional.
        if (value < 0) {
            continue;
        }
        bits = bits << 6 | static_cast<unsigned>(value);
        if (++held == 4) {
            out.push_back(static_cast<char>(bits >> 16));
            out.push_back(static_cast<char>(bits >> 8));
            out.push_back(static_cast<char>(bits));
            bits = 0;
            held = 0;
        }
    }
    // Two characters hold one whole byte, three hold two; one alone holds none.
    if (held >= 2) {
        // Aligns the held bits as in a full group: two characters hold 12 bits, shifted by 12, so
        // the first byte sits at bits 16..23.
        bits <<= 6 * (4 - held);
        out.push_back(static_cast<char>(bits >> 16));
        if (held == 3) {
            out.push_back(static_cast<char>(bits >> 8));
        }
    }
    return out;
}

std::string CStringUtil::Encrypt(const std::string& plain, const std::string& key) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(plain.size() * 2);
    int k = CalcKey(key);
    // Each input byte plus the running key, wrapped into 0..255, becomes two hex digits, and the
    // key then advances by that output: with k = 10 and 'A' (65), n = 75 gives "4B" and the next k
    // is 85.
    for (const char c : plain) {
        const int n = Wrap255(k + static_cast<unsigned char>(c));
        out.push_back(kDigits[n >> 4]);
        out.push_back(kDigits[n & 0xF]);
        k = Wrap255(k + n);
    }
    return out;
}

std::string CStringUtil::Decrypt(const std::string& cipher, const std::string& key) {
    std::string out;
    out.reserve(cipher.size() / 2);
    int k = CalcKey(key);
    // Subtracts the running key from each pair, adding 255 when the result is negative: with k =
    // 10 and "4B", c = 75 - 10 = 65. A pair GetHex rejects, such as a lone trailing character,
    // stops decoding.
    for (std::size_t i = 0; i < cipher.size(); i += 2) {
        const int b = GetHex(cipher.substr(i, 2));
        if (b < 0) {
            break;
        }
        const int c = b - k;
        out.push_back(static_cast<char>(c < 0 ? c + 255 : c));
        k = Wrap255(k + b);
    }
    return out;
}

int CStringUtil::CalcKey(const std::string& key) {
    // Wide enough that no key short of hundreds of megabytes can overflow it.
    long long sum = 0;
    long long position = 0;
    // Each character adds its 1-based position times its byte, and at most one 255 comes off per
    // step, so the sum can keep growing.
    for (const char c : key) {
        sum += ++position * static_cast<unsigned char>(c);
        if (sum > 255) {
            sum -= 255;
        }
    }
    if (sum > 255) {
        // Folds what is left into 1..255: 300 becomes (300 - 256) % 255 + 1 = 45.
        sum = (sum - 256) % 255 + 1;
    }
    return static_cast<int>(sum);
}

int CStringUtil::GetHex(const std::string& text) {
    const std::string trimmed = TrimText(text);
    // Two characters are required after trimming, otherwise the result is -1; two that sscanf
    // cannot read as hex give 0.
    if (trimmed.size() != 2) {
        return -1;
    }
    unsigned value = 0;
    return std::sscanf(trimmed.c_str(), "%x", &value) == 1 ? static_cast<int>(value) : 0;
}

std::string CStringUtil::QuoteForLine(const std::string& text) {
    const auto special = [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return c == '\'' || byte < 0x20 || byte == 0x7F;
    };
    // Text without a quote or control byte comes back unchanged, spaces included.
    if (std::none_of(text.begin(), text.end(), special)) {
        return text;
    }
    std::string quoted;
    bool open = false;
    const auto setOpen = [&](bool wanted) {
        if (open != wanted) {
            quoted.push_back('\'');
            open = wanted;
        }
    };
    // Ordinary runs go inside single quotes, a quote becomes \' outside them, and a control byte
    // becomes a $'…' escape: "it's" gives 'it'\''s', and byte 0x01 gives $'\001'.
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\'') {
            setOpen(false);
            quoted += "\\'";
        } else if (byte < 0x20 || byte == 0x7F) {
            setOpen(false);
            char escaped[8] = {};
            switch (c) {
                case '\n':
                    std::snprintf(escaped, sizeof escaped, "\\n");
                    break;
                case '\t':
                    std::snprintf(escaped, sizeof escaped, "\\t");
                    break;
                case '\r':
                    std::snprintf(escaped, sizeof escaped, "\\r");
                    break;
                default:
                    std::snprintf(escaped, sizeof escaped, "\\%03o", byte);
                    break;
            }
            quoted += "$'" + std::string(escaped) + "'";
        } else {
            setOpen(true);
            quoted.push_back(c);
        }
    }
    setOpen(false);
    return quoted;
}
