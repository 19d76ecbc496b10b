// The option translator on any command line of `convert`: whatever the words, ffmpeg is only ever
// told to open the source, the output and the private pass log. Every argument it gets is one of
// the options the translator writes or an allowed extra option, every value that could name a
// file is the one expected, and every filter chain is built from numbers alone.
#include <set>
#include <string_view>

#include "FuzzSupport.h"
#include "contract/EncoderWordCheck.h"
#include "contract/OutputFormats.h"
#include "encoder/OptionTranslator.h"

namespace {

const char* const kPassLog = "/private/pass";

// Options the translator itself writes, and the value each takes (or none).
const std::set<std::string_view> kFlags = {"-hide_banner", "-nostats", "-y",  "-n",       "-an",
                                           "-vn",          "-sn",      "-dn", "-shortest"};
const std::set<std::string_view> kValued = {"-progress",
                                            "-i",
                                            "-b:a",
                                            "-ac",
                                            "-ar",
                                            "-c:a",
                                            "-af",
                                            "-b:v",
                                            "-crf",
                                            "-q:v",
                                            "-c:v",
                                            "-r",
                                            "-aspect",
                                            "-vf",
                                            "-pix_fmt",
                                            "-flags",
                                            "-top",
                                            "-tag:v",
                                            "-pass",
                                            "-passlogfile",
                                            "-coder",
                                            "-level",
                                            "-f",
                                            "-update",
                                            "-map",
                                            "-map_metadata",
                                            "-map_chapters",
                                            "-metadata"};

// Per-stream words of the stream choice ("-c:s:0 mov_text", "-disposition:s:0 default").
bool IsStreamWord(const std::string& word) {
    return word.rfind("-c:s:", 0) == 0 || word.rfind("-disposition:", 0) == 0;
}

bool IsFilterChain(const std::string& chain) {
    // Named steps of ours with numbers, "iw"/"ih" and colours: no step reads or writes a file.
    static const char* const steps[] = {"scale=", "crop=", "pad=", "setsar=", "yadif", "volume="};
    std::size_t start = 0;
    while (start <= chain.size()) {
        const auto comma = chain.find(',', start);
        const std::string step = chain.substr(start, comma - start);
        bool known = false;
        for (const char* name : steps) {
            known = known || step.rfind(name, 0) == 0;
        }
        if (!known || step.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                             "0123456789=:+-.") != std::string::npos) {
            return false;
        }
        if (comma == std::string::npos) {
            return true;
        }
        start = comma + 1;
    }
    return true;
}

void CheckArguments(const std::vector<std::string>& arguments, const std::string& input,
                    const std::string& output, bool isFirstPass) {
    const std::string expectedOutput = isFirstPass ? "file:/dev/null" : "file:" + output;
    if (arguments.empty() || arguments.back() != expectedOutput) {
        fuzz::Fail("the last argument is not the output");
    }
    int inputs = 0;
    for (std::size_t i = 0; i + 1 < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        // Our flags, and ffmpeg's options without a value that the extra words may hold.
        if (kFlags.count(word) != 0 ||
            (word.size() > 1 && word[0] == '-' && !EncoderWordCheck::TakesValue(word) &&
             EncoderWordCheck::CheckExtraWords({word}).empty())) {
            continue;
        }
        const bool ours = kValued.count(word) != 0 || IsStreamWord(word);
        const std::string next = i + 2 < arguments.size() ? arguments[i + 1] : std::string();
        const bool extra = EncoderWordCheck::CheckExtraWords({word, next}).empty();
        if (!ours && !extra) {
            fuzz::Fail("ffmpeg is given the word " + word);
        }
        if (i + 2 >= arguments.size()) {
            fuzz::Fail("option " + word + " has no value before the output");
        }
        const std::string& value = arguments[++i];
        if (word == "-i") {
            ++inputs;
            if (value != "file:" + input) {
                fuzz::Fail("ffmpeg reads " + value);
            }
        } else if (word == "-passlogfile" && value != kPassLog) {
            fuzz::Fail("the pass log is " + value);
        } else if (word == "-progress" && value != "pipe:1") {
            fuzz::Fail("progress goes to " + value);
        } else if ((word == "-vf" || word == "-af") && !IsFilterChain(value)) {
            fuzz::Fail("a filter chain holds " + value);
        } else if (word == "-f" && !OutputFormats::IsFileMuxer(value) && value != "null") {
            fuzz::Fail("the container is " + value);
        }
    }
    if (inputs != 1) {
        fuzz::Fail("ffmpeg reads " + std::to_string(inputs) + " inputs");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> words = fuzz::Words(fuzz::Text(data, size));
    OptionTranslator::Result result;
    if (OptionTranslator::Translate(words, kPassLog, result) != OptionTranslator::kOk) {
        if (result.error.empty() || result.error.find('\n') != std::string::npos) {
            fuzz::Fail("a refusal without its one line");
        }
        return 0;
    }
    std::string input;
    for (std::size_t i = 0; i + 1 < words.size(); ++i) {
        if (words[i] == "-i") {
            input = words[i + 1];
            break;
        }
    }
    CheckArguments(result.arguments, input, result.outputPath, false);
    if (!result.firstPass.empty()) {
        CheckArguments(result.firstPass, input, result.outputPath, true);
    }
    return 0;
}
