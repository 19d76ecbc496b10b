#pragma once

#include <cstddef>
#include <functional>
#include <string>

// Cuts a byte stream into lines at "\n" or "\r" (so "\r\n" and bare "\r" both end one line),
// carrying an incomplete line over to the next chunk. A line longer than kMaxLine keeps its
// first kMaxLine bytes: a flood without line ends cannot exhaust memory.
class LineSplitter {
public:
    static constexpr std::size_t kMaxLine = 64 * 1024;
    using LineHandler = std::function<void(const std::string& line)>;

    // Calls the handler for every complete, non-empty line in the chunk.
    void Feed(const std::string& chunk, const LineHandler& handler);
    // Hands over the incomplete last line, if any, at the end of the stream.
    void Finish(const LineHandler& handler);

private:
    std::string m_line;
};
