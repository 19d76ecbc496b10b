// The source's facts reach convert through its environment, which anyone starting it can set:
// any line is either refused or read into facts that write out as a line reading back the same.
#include <string>

#include "FuzzSupport.h"
#include "contract/EncoderContract.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string line = fuzz::Text(data, size);
    EncoderContract::SourceFacts facts;
    if (!EncoderContract::ParseSourceFacts(line, facts)) {
        return 0;
    }
    const std::string written = EncoderContract::FormatSourceFacts(facts);
    EncoderContract::SourceFacts again;
    if (!EncoderContract::ParseSourceFacts(written, again)) {
        fuzz::Fail("facts read from a line write out as a line that is refused: " + written);
    }
    if (EncoderContract::FormatSourceFacts(again) != written) {
        fuzz::Fail("facts change when written and read again: " + written);
    }
    return 0;
}
