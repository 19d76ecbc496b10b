#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Cuts a byte stream into lines, carrying an incomplete line over to the next chunk. A
// byte of `ends` ends a line; a byte of `dropped` is left out. A line longer than MAX_LINE
// keeps its first MAX_LINE bytes, so a flood without line ends cannot exhaust memory.
class CLineSplitter {
public:
    static constexpr std::size_t MAX_LINE = 64 * 1024;

    explicit CLineSplitter(std::string_view ends, std::string_view dropped = {})
        : m_ends(ends), m_dropped(dropped) {}

    // Calls handler(const std::string&) for every line the chunk completes, empty lines
    // included.
    template <class Handler>
    void Feed(std::string_view chunk, Handler&& handler) {
        std::size_t start = 0;
        while (start < chunk.size()) {
            const std::size_t end = chunk.find_first_of(m_ends, start);
            const std::size_t stop = end == std::string_view::npos ? chunk.size() : end;
            Append(chunk.substr(start, stop - start));
            if (end == std::string_view::npos) {
                return;
            }
            handler(static_cast<const std::string&>(m_line));
            m_line.clear();
            start = end + 1;
        }
    }
    // Hands over the incomplete last line, if there is one, at the end of the stream.
    template <class Handler>
    void Finish(Handler&& handler) {
        if (!m_line.empty()) {
            handler(static_cast<const std::string&>(m_line));
            m_line.clear();
        }
    }

private:
    void Append(std::string_view piece) {
        if (m_dropped.empty()) {
            m_line.append(piece.substr(0, MAX_LINE - m_line.size()));
            return;
        }
        for (const char c : piece) {
            if (m_line.size() < MAX_LINE && m_dropped.find(c) == std::string_view::npos) {
                m_line.push_back(c);
            }
        }
    }

    std::string_view m_ends;
    std::string_view m_dropped;
    std::string m_line;
};
