// The source's facts reach convert through its environment, which anyone starting it can set:
// any line is either refused or read into facts that write out as a line reading back the same.
#include <string>

#include "FuzzSupport.h"
#include "contract/SourceFactsLine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string line = fuzz::Text(data, size);
    SourceFactsLine::Facts facts;
    if (!SourceFactsLine::Parse(line, facts)) {
        return 0;
    }
    const std::string written = SourceFactsLine::Format(facts);
    SourceFactsLine::Facts again;
    if (!SourceFactsLine::Parse(written, again)) {
        fuzz::Fail("facts read from a line write out as a line that is refused: " + written);
    }
    if (SourceFactsLine::Format(again) != written) {
        fuzz::Fail("facts change when written and read again: " + written);
    }
    return 0;
}
