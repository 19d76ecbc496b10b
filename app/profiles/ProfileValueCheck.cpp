#include "profiles/ProfileValueCheck.h"

#include <vector>

#include "contract/EncoderContract.h"
#include "mvutil/CCommandLineUtil.h"
#include "mvutil/CStringUtil.h"

namespace {

// One catalogue key written as the value of one option word.
struct ValueRule {
    const char* key;
    std::string ProfileParameters::*field;
    const char* word;
    // The builder's own words for the key, which it replaces before writing anything.
    std::vector<const char*> exactWords;
    std::vector<const char*> anyCaseWords;
};

const std::vector<ValueRule>& Rules() {
    static const std::vector<ValueRule> rules = {
        {"audioformat", &ProfileParameters::audioFormat, "-acodec", {}, {}},
        {"audiobitrate", &ProfileParameters::audioBitrate, "-ab", {"default", "original"}, {}},
        {"audiofrequency", &ProfileParameters::audioFrequency, "-ar", {"original"}, {}},
        {"audiochannels", &ProfileParameters::audioChannels, "-ac", {"original"}, {}},
        {"audiovolume", &ProfileParameters::audioVolume, "-vol", {"original"}, {}},
        {"videocompression", &ProfileParameters::videoCompression, "-vcodec", {}, {}},
        {"videobitrate",
         &ProfileParameters::videoBitrate,
         "-b",
         {},
         {"default", "original", "sameq"}},
        {"framerate", &ProfileParameters::frameRate, "-r", {}, {"original"}},
        {"aspect", &ProfileParameters::aspect, "-aspect", {}, {"default"}},
        {"vtag", &ProfileParameters::videoTag, "-vtag", {}, {}},
        {"pass", &ProfileParameters::pass, "-pass", {}, {}},
        {"format", &ProfileParameters::format, "-f", {}, {}},
        {"coder", &ProfileParameters::coder, "-coder", {}, {}},
        {"level", &ProfileParameters::level, "-level", {}, {}},
    };
    return rules;
}

bool IsBuilderWord(const ValueRule& rule, const std::string& value) {
    for (const char* word : rule.exactWords) {
        if (value == word) {
            return true;
        }
    }
    for (const char* word : rule.anyCaseWords) {
        if (CStringUtil::EqualsIgnoreCase(value, word)) {
            return true;
        }
    }
    return false;
}

std::string BadValue(const char* key, const std::string& value, const std::string& expected) {
    return "key \"" + std::string(key) + "\" has the bad value \"" +
           EncoderContract::OneLine(value) + "\" (expected " + expected + ")";
}

bool IsDigits(const std::string& text) {
    return !text.empty() && text.size() <= 5 &&
           text.find_first_not_of("0123456789") == std::string::npos;
}

// The builder parses the size into two numbers, so only "W*H" of plain digits stands for them.
bool IsFrameSize(const std::string& value) {
    const auto star = value.find('*');
    return star != std::string::npos && IsDigits(value.substr(0, star)) &&
           IsDigits(value.substr(star + 1));
}

}  // namespace

std::string ProfileValueCheck::Check(const ProfileParameters& record) {
    for (const ValueRule& rule : Rules()) {
        const std::string& value = record.*(rule.field);
        if (!value.empty() && !IsBuilderWord(rule, value) &&
            !EncoderContract::IsOptionValue(rule.word, value)) {
            return BadValue(rule.key, value,
                            std::string(EncoderContract::DescribeOptionValue(rule.word)));
        }
    }
    const std::string& size = record.frameSize;
    if (!size.empty() && !CStringUtil::EqualsIgnoreCase(size, "original") && !IsFrameSize(size)) {
        return BadValue("framesize", size, "a frame size such as 640*480, or original");
    }
    const std::string& extension = record.extension;
    const bool plainExtension =
        extension.size() <= 16 &&
        extension.find_first_not_of(
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789") == std::string::npos;
    if (!plainExtension) {
        return BadValue("extension", extension, "letters and digits");
    }
    // The extra words reach the encoder split as the runner splits the whole line; a quote
    // would join them with the pieces after them.
    const std::string& additional = record.additionalArguments;
    if (additional.find('"') != std::string::npos) {
        return BadValue("additional", additional, "options without quotes");
    }
    std::vector<std::string> words;
    CCommandLineUtil::SplitArguments(additional, words);
    const std::string problem = EncoderContract::CheckExtraWords(words);
    if (!problem.empty()) {
        return "key \"additional\" is refused: " + EncoderContract::OneLine(problem);
    }
    return {};
}
