// The argument splitter and the quoting that the command builder relies on: any list of words,
// each quoted and joined by spaces, splits back into exactly those words; any line splits
// without fault.
#include "FuzzSupport.h"
#include "mvutil/CCommandLineUtil.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = fuzz::Text(data, size);
    std::vector<std::string> split;
    CCommandLineUtil::SplitArguments(text, split);

    const std::vector<std::string> words = fuzz::Words(text);
    std::string line;
    for (const std::string& word : words) {
        line += (line.empty() ? "" : " ") + CCommandLineUtil::QuoteArgument(word);
    }
    std::vector<std::string> back;
    CCommandLineUtil::SplitArguments(line, back);
    if (back != words) {
        fuzz::Fail("quoted words do not split back: " + line);
    }
    return 0;
}
