/*
 * Gathers bytes in m_line across Feed calls and hands it over at each line end; Finish flushes
 * what remains.
 */
#include "encoder/LineSplitter.h"

#include <algorithm>

void LineSplitter::Feed(const std::string& chunk, const LineHandler& handler) {
    std::size_t start = 0;
    while (start < chunk.size()) {
        const std::size_t end = chunk.find_first_of("\r\n", start);
        const std::size_t stop = end == std::string::npos ? chunk.size() : end;
        // At kMaxLine bytes the rest of the line is dropped, though its end still closes it.
        if (m_line.size() < kMaxLine) {
            m_line.append(chunk, start, std::min(stop - start, kMaxLine - m_line.size()));
        }
        if (end == std::string::npos) {
            return;
        }
        Finish(handler);
        start = end + 1;
    }
}

void LineSplitter::Finish(const LineHandler& handler) {
    // The "\n" of "\r\n" finds m_line empty, so no blank line is handed over.
    if (!m_line.empty()) {
        handler(m_line);
        m_line.clear();
    }
}
