// The output readers on both sides of the contract: any byte stream, cut into chunks anywhere,
// splits into the same lines of bounded length, and every progress line made from ffmpeg's report
// has the contract's form and reads back as a position.
#include <string_view>

#include "FuzzSupport.h"
#include "contract/EncoderContract.h"
#include "contract/ProgressLine.h"
#include "encoder/ProgressReport.h"
#include "mvutil/CLineSplitter.h"

namespace {

using LineSplitter = CLineSplitter;

// The lines as convert (ends "\r\n") or the engine (ends "\r", LF dropped) cut them.
std::vector<std::string> Split(const std::string& text, std::size_t chunk, bool engine) {
    std::vector<std::string> lines;
    LineSplitter splitter = engine ? LineSplitter("\r", "\n") : LineSplitter("\r\n");
    const auto keep = [&lines](const std::string& line) { lines.push_back(line); };
    for (std::size_t start = 0; start < text.size(); start += chunk) {
        splitter.Feed(std::string_view(text).substr(start, chunk), keep);
    }
    splitter.Finish(keep);
    return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string text = fuzz::Text(data + 1, size - 1);
    for (const bool engine : {false, true}) {
        const std::vector<std::string> whole = Split(text, text.size() + 1, engine);
        if (Split(text, 1 + data[0] % 64, engine) != whole) {
            fuzz::Fail("the lines depend on where the chunks are cut");
        }
        for (const std::string& line : whole) {
            if (line.size() > LineSplitter::MAX_LINE ||
                line.find_first_of("\r\n") != std::string::npos) {
                fuzz::Fail("a line is too long or holds a line end");
            }
            double seconds = 0;
            ProgressLine::Parse(line, seconds);
        }
    }
    ProgressReport report(data[0] % 2 == 0 ? 0.0 : 5.0, data[0] % 3 == 0 ? 1.0 : 0.5);
    for (const std::string& line : Split(text, text.size() + 1, false)) {
        const std::string progress = report.TakeLine(line);
        if (progress.empty()) {
            continue;
        }
        const std::string_view shown(progress);
        double seconds = -1;
        if (shown.substr(0, ProgressLine::FRAME_PREFIX.size()) != ProgressLine::FRAME_PREFIX ||
            shown.back() != EncoderContract::LINE_END ||
            shown.find_first_of("\r\n") != shown.size() - 1 ||
            ProgressLine::Parse(shown.substr(0, shown.size() - 1), seconds) !=
                ProgressLine::PARSE_TIME) {
            fuzz::Fail("not a progress line of the contract: " + progress);
        }
    }
    return 0;
}
