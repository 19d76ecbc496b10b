#include "mvutil/CProConfigUtil.h"

#include <vector>

#include "mvutil/CStringUtil.h"
#include "posix/AtomicFile.h"
#include "posix/FileSystem.h"

namespace file = mvutil::posix;

namespace {

constexpr std::size_t kMaxValueLength = 1023;
// Settings files are small; a larger file is not one of ours and is neither read nor rewritten.
constexpr std::size_t kMaxFileSize = 1u << 20;
constexpr const char* kByteOrderMark = "\xEF\xBB\xBF";

std::string TrimBlanks(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

struct Line {
    std::string text;  // without its line break
    std::string end;   // "\r\n", "\n", or empty for a last line without one
};

enum class LineKind { Other, Section, Entry };

// The file as lines, with what the reader needs to know about each.
class IniDocument {
public:
    explicit IniDocument(const std::string& content) {
        std::size_t start = 0;
        if (content.compare(0, 3, kByteOrderMark) == 0) {
            m_prefix = kByteOrderMark;
            start = 3;
        }
        while (start < content.size()) {
            const auto newline = content.find('\n', start);
            const auto stop = newline == std::string::npos ? content.size() : newline;
            Line line{content.substr(start, stop - start), {}};
            // A CR before the LF, or closing the file's last line, belongs to the line end: the
            // value reads the same before and after a line is added behind it.
            const bool cr = !line.text.empty() && line.text.back() == '\r';
            if (cr) {
                line.text.pop_back();
            }
            if (newline != std::string::npos) {
                line.end = cr ? "\r\n" : "\n";
            } else if (cr) {
                line.end = "\r";
            }
            m_lines.push_back(std::move(line));
            start = stop + 1;
        }
    }

    // The index of the section's header line, or -1.
    long FindSection(const std::string& section) const {
        for (std::size_t i = 0; i < m_lines.size(); ++i) {
            std::string name;
            if (Classify(i, name) == LineKind::Section &&
                CStringUtil::EqualsIgnoreCase(name, section)) {
                return static_cast<long>(i);
            }
        }
        return -1;
    }

    // The index of the key's line in the section starting at the header, or -1; `last` gets
    // the section's last non-blank line.
    long FindKey(long header, const std::string& key, std::size_t& last) const {
        last = static_cast<std::size_t>(header);
        for (std::size_t i = last + 1; i < m_lines.size(); ++i) {
            std::string name;
            const LineKind kind = Classify(i, name);
            if (kind == LineKind::Section) {
                break;
            }
            if (!TrimBlanks(m_lines[i].text).empty()) {
                last = i;
            }
            if (kind == LineKind::Entry && CStringUtil::EqualsIgnoreCase(name, key)) {
                return static_cast<long>(i);
            }
        }
        return -1;
    }

    // The value part of an entry line.
    std::string ValueAt(long index) const {
        const std::string& text = m_lines[static_cast<std::size_t>(index)].text;
        const auto equals = text.find('=');
        return equals == std::string::npos ? std::string() : TrimBlanks(text.substr(equals + 1));
    }

    std::string KeyAt(long index) const {
        std::string name;
        Classify(static_cast<std::size_t>(index), name);
        return name;
    }

    void Replace(long index, const std::string& text) {
        m_lines[static_cast<std::size_t>(index)].text = text;
    }

    // Inserts a line after the given one (-1 appends at the end of the file).
    void InsertAfter(long index, const std::string& text) {
        const std::size_t at = index < 0 ? m_lines.size() : static_cast<std::size_t>(index) + 1;
        // The line before must end in a break: a last line without one, or with a lone CR
        // (which only closes the file), gets a full one.
        if (at > 0 && m_lines[at - 1].end.empty()) {
            m_lines[at - 1].end = LineEnd();
        } else if (at > 0 && m_lines[at - 1].end == "\r") {
            m_lines[at - 1].end = "\r\n";
        }
        m_lines.insert(m_lines.begin() + static_cast<long>(at), Line{text, LineEnd()});
    }

    std::string Text() const {
        std::string text = m_prefix;
        for (const Line& line : m_lines) {
            text += line.text + line.end;
        }
        return text;
    }

private:
    LineKind Classify(std::size_t index, std::string& name) const {
        const std::string text = TrimBlanks(m_lines[index].text);
        if (text.empty() || text.front() == ';') {
            return LineKind::Other;
        }
        if (text.front() == '[') {
            const auto close = text.find(']');
            name = TrimBlanks(
                text.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            return LineKind::Section;
        }
        name = TrimBlanks(text.substr(0, text.find('=')));
        return LineKind::Entry;
    }

    // New lines follow the file's own line breaks.
    std::string LineEnd() const {
        for (const Line& line : m_lines) {
            if (line.end == "\n" || line.end == "\r\n") {
                return line.end;
            }
        }
        return "\n";
    }

    std::string m_prefix;
    std::vector<Line> m_lines;
};

// Names come trimmed.
bool IsWritable(const std::string& section, const std::string& key, const std::string& value) {
    const auto hasBreak = [](const std::string& text) {
        return text.find_first_of("\r\n") != std::string::npos;
    };
    return !hasBreak(section) && !hasBreak(key) && !hasBreak(value) &&
           section.find(']') == std::string::npos && key.find('=') == std::string::npos &&
           !key.empty() && key.front() != '[' && key.front() != ';';
}

std::string Unquoted(const std::string& value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

}  // namespace

void CProConfigUtil::SetConfigFile(const std::string& path) {
    m_path = path;
}

std::string CProConfigUtil::GetPropertyValue(const std::string& section,
                                             const std::string& key) const {
    std::string content;
    if (m_path.empty() ||
        file::ReadWholeFile(m_path, content, kMaxFileSize) != file::ReadResult::Ok) {
        return {};
    }
    const IniDocument document(content);
    const long header = document.FindSection(TrimBlanks(section));
    std::size_t last = 0;
    const long entry = header < 0 ? -1 : document.FindKey(header, TrimBlanks(key), last);
    if (entry < 0) {
        return {};
    }
    return Unquoted(document.ValueAt(entry)).substr(0, kMaxValueLength);
}

int CProConfigUtil::SeedFrom(const std::string& seedFile) const {
    std::string seed;
    if (file::ReadWholeFile(seedFile, seed, kMaxFileSize) != file::ReadResult::Ok) {
        return 0;
    }
    bool filled = false;
    const bool written = file::EditFileAtomically(m_path, kMaxFileSize, [&](std::string& content) {
        filled = !content.empty();
        if (filled) {
            return false;
        }
        content = seed;
        return !content.empty();
    });
    return written || filled ? 1 : 0;
}

int CProConfigUtil::SavePropertyValue(const std::string& sectionName, const std::string& keyName,
                                      const std::string& value) const {
    const std::string section = TrimBlanks(sectionName);
    const std::string key = TrimBlanks(keyName);
    if (m_path.empty() || !IsWritable(section, key, value)) {
        return 0;
    }
    const bool written = file::EditFileAtomically(m_path, kMaxFileSize, [&](std::string& content) {
        IniDocument document(content);
        const long header = document.FindSection(section);
        if (header < 0) {
            document.InsertAfter(-1, "[" + section + "]");
            document.InsertAfter(-1, key + "=" + value);
        } else {
            std::size_t last = 0;
            const long entry = document.FindKey(header, key, last);
            if (entry >= 0) {
                document.Replace(entry, document.KeyAt(entry) + "=" + value);
            } else {
                document.InsertAfter(static_cast<long>(last), key + "=" + value);
            }
        }
        content = document.Text();
        // Never a file too large to be read back.
        return content.size() <= kMaxFileSize;
    });
    return written ? 1 : 0;
}
