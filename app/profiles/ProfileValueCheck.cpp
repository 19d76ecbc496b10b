#include "profiles/ProfileValueCheck.h"

#include <vector>

#include "contract/EncoderWordCheck.h"
#include "contract/EncoderWords.h"
#include "contract/OutputFormats.h"
#include "mvutil/CCommandLineUtil.h"
#include "mvutil/CStringUtil.h"

namespace {

std::string Refused(const std::string& key, const std::string& value, const std::string& why) {
    return "key \"" + std::string(key) + "\" has the refused value \"" +
           EncoderWordCheck::OneLine(value) + "\" (" + EncoderWordCheck::OneLine(why) + ")";
}

// The builder writes the frame size as the two numbers it parses ("W*H", each side read as a
// number): the text itself never reaches the line, so only a size it would write is bounded. A
// text it cannot parse gives no size at all.
std::string CheckFrameSize(const std::string& size) {
    const auto star = size.find('*');
    if (size.empty() || CStringUtil::EqualsIgnoreCase(size, "original") ||
        star == std::string::npos || star == 0) {
        return {};
    }
    const long long width = CStringUtil::ToInt(size.substr(0, star), 0);
    const long long height = CStringUtil::ToInt(size.substr(star + 1), 0);
    if (width <= 0 || height <= 0) {
        return {};
    }
    return EncoderWordCheck::CheckValue("-s", std::to_string(width) + "*" + std::to_string(height));
}

}  // namespace

std::string ProfileValueCheck::Check(const ProfileParameters& record) {
    // Each key the builder writes as the value of its word, by the table of encoder words.
    for (const EncoderWords::Word& row : EncoderWords::All()) {
        const std::string* value = row.key.empty() ? nullptr : FindProfileText(record, row.key);
        if (value == nullptr || value->empty() || EncoderWords::IsBuilderValue(row, *value)) {
            continue;
        }
        const std::string problem = EncoderWordCheck::CheckValue(row.word, *value);
        if (!problem.empty()) {
            return Refused(std::string(row.key), *value, problem);
        }
    }
    if (const std::string problem = CheckFrameSize(record.frameSize); !problem.empty()) {
        return Refused("framesize", record.frameSize, problem);
    }
    const std::string& extension = record.extension;
    if (!EncoderWordCheck::IsOneWord(extension) ||
        extension.find_first_of("/\\") != std::string::npos) {
        return Refused("extension", extension, "a name's ending, one word without a path");
    }
    const std::string lowerExtension = CStringUtil::ToLower(extension);
    // A picture's name is judged where it is known: the extension key only proposes one, and
    // `convert` refuses a run whose real output name is no single picture.
    const bool pictureMuxer = record.format == OutputFormats::kPictureMuxer;
    if (const std::string problem =
            pictureMuxer ? std::string() : OutputFormats::Check(record.format, lowerExtension);
        !problem.empty()) {
        return Refused(record.format.empty() ? "extension" : "format",
                       record.format.empty() ? extension : record.format, problem);
    }
    // The extra words reach the encoder split as the runner splits the whole line; a quote
    // would join them with the pieces after them.
    const std::string& additional = record.additionalArguments;
    if (additional.find('"') != std::string::npos) {
        return Refused("additional", additional, "options without quotes");
    }
    std::vector<std::string> words;
    CCommandLineUtil::SplitArguments(additional, words);
    std::string problem = EncoderWordCheck::CheckExtraWords(words);
    const bool picture = pictureMuxer || (record.format.empty() &&
                                          OutputFormats::IsPictureExtension(lowerExtension));
    if (problem.empty() && picture) {
        problem = EncoderWordCheck::CheckPictureWords(words);
    }
    if (!problem.empty()) {
        return "key \"additional\" is refused: " + EncoderWordCheck::OneLine(problem);
    }
    return {};
}
