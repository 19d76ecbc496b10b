// The encoder's output readers: any byte stream, cut into chunks anywhere, splits into the same
// lines of bounded length, and every progress line made from it has the contract's form.
#include <string_view>

#include "FuzzSupport.h"
#include "contract/EncoderContract.h"
#include "encoder/LineSplitter.h"
#include "encoder/ProgressReport.h"

namespace {

std::vector<std::string> Split(const std::string& text, std::size_t chunk) {
    std::vector<std::string> lines;
    LineSplitter splitter;
    const auto keep = [&lines](const std::string& line) { lines.push_back(line); };
    for (std::size_t start = 0; start < text.size(); start += chunk) {
        splitter.Feed(text.substr(start, chunk), keep);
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
    const std::vector<std::string> whole = Split(text, text.size() + 1);
    if (Split(text, 1 + data[0] % 64) != whole) {
        fuzz::Fail("the lines depend on where the chunks are cut");
    }
    ProgressReport report(data[0] % 2 == 0 ? 0.0 : 5.0, data[0] % 3 == 0 ? 1.0 : 0.5);
    for (const std::string& line : whole) {
        if (line.size() > LineSplitter::kMaxLine ||
            line.find_first_of("\r\n") != std::string::npos) {
            fuzz::Fail("a line is too long or holds a line end");
        }
        const std::string progress = report.TakeLine(line);
        if (progress.empty()) {
            continue;
        }
        const std::string_view shown(progress);
        if (shown.substr(0, EncoderContract::FRAME_PREFIX.size()) !=
                EncoderContract::FRAME_PREFIX ||
            shown.back() != EncoderContract::LINE_END ||
            shown.find(EncoderContract::TIME_KEY) == std::string_view::npos ||
            shown.find(EncoderContract::BITRATE_KEY) < shown.find(EncoderContract::TIME_KEY) ||
            shown.find_first_of("\r\n") != shown.size() - 1) {
            fuzz::Fail("not a progress line of the contract: " + progress);
        }
    }
    return 0;
}
