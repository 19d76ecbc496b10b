#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "contract/EncoderContract.h"
#include "contract/EncoderWords.h"
#include "encoder/OptionTranslator.h"
#include "mvutil/CChildProcess.h"
#include "mvutil/CCommandLineUtil.h"
#include "support/DangerCases.h"
#include "support/Fixtures.h"
#include "support/Shell.h"
#include "support/TempDir.h"

using testing::HasSubstr;

namespace {

// The option word the command builder writes each catalogue key's value with.
const std::map<std::string, std::string> kKeyWords = {
    {"audioformat", "-acodec"},
    {"audiobitrate", "-ab"},
    {"audiofrequency", "-ar"},
    {"audiochannels", "-ac"},
    {"videocompression", "-vcodec"},
    {"videobitrate", "-b"},
    {"framerate", "-r"},
    {"aspect", "-aspect"},
    {"vtag", "-vtag"},
    {"pass", "-pass"},
    {"format", "-f"},
    {"coder", "-coder"},
    {"level", "-level"},
};

// The words the builder writes for the case, between the source and the output.
std::string CaseLine(const danger::Case& c) {
    if (c.line != nullptr) {
        return c.line;
    }
    if (std::string(c.key) == "additional") {
        return c.value;
    }
    return kKeyWords.at(c.key) + " " + c.value;
}

struct ConvertRun {
    int status = -1;
    std::string output;
};

// Runs convert as the engine does: standard input a pipe held open, both outputs on one pipe.
ConvertRun RunConvert(const std::string& line) {
    std::vector<std::string> arguments = {fixtures::BinDir() + "/convert"};
    CCommandLineUtil::SplitArguments(line, arguments);
    CChildProcess child;
    ConvertRun run;
    EXPECT_EQ(child.Start(arguments), CChildProcess::Result::Ok);
    std::string ignored;
    while (child.Read(run.output, ignored, 120000) != CChildProcess::Result::EndOfOutput) {
    }
    EXPECT_EQ(child.Wait(10000), CChildProcess::Result::Ok);
    run.status = child.GetExitCode();
    return run;
}

std::string LastLine(const std::string& output) {
    const std::vector<std::string> lines = Lines(output);
    return lines.empty() ? std::string() : lines.back();
}

}  // namespace

// Every case, through `convert`'s own check and then a real run of `convert`: a refusal names
// its reason before ffmpeg starts and leaves nothing; every other value runs, and what ffmpeg
// cannot use fails in ffmpeg's own words.
TEST(EncoderWordsTest, EveryCaseThroughTheRunTimeCheckAndARealRun) {
    TempDir dir;
    fixtures::ClipSpec spec;
    spec.width = 160;
    spec.height = 120;
    spec.seconds = 0.4;
    const std::string source = dir.File("source.mp4");
    ASSERT_TRUE(fixtures::MakeClip(source, spec));
    int index = 0;
    for (const danger::Case& c : danger::kCases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        const std::string output = dir.File("out" + std::to_string(++index) + "." + c.extension);
        const std::string line = "-i " + CCommandLineUtil::QuoteArgument(source) + " " +
                                 CaseLine(c) + " -y " + CCommandLineUtil::QuoteArgument(output);
        std::vector<std::string> words;
        CCommandLineUtil::SplitArguments(line, words);
        OptionTranslator::Result translation;
        const int translated = OptionTranslator::Translate(words, "/private/pass", translation);
        const char* reason = c.runReason != nullptr ? c.runReason : c.reason;
        if (c.verdict == danger::Verdict::Refused) {
            EXPECT_EQ(translated, OptionTranslator::kBadUsage);
            EXPECT_THAT(translation.error, HasSubstr(reason));
        } else {
            EXPECT_EQ(translated, OptionTranslator::kOk) << translation.error;
        }
        if (c.verdict == danger::Verdict::Passes) {
            continue;
        }
        const ConvertRun run = RunConvert(line);
        switch (c.verdict) {
            case danger::Verdict::Refused:
                EXPECT_EQ(run.status, EncoderContract::EXIT_USAGE) << run.output;
                EXPECT_THAT(LastLine(run.output), HasSubstr(reason)) << run.output;
                break;
            case danger::Verdict::Converts:
                EXPECT_EQ(run.status, EncoderContract::EXIT_COMPLETE) << run.output;
                EXPECT_GT(std::filesystem::file_size(output), 0u);
                break;
            default:
                EXPECT_EQ(run.status, EncoderContract::EXIT_ENCODER_FAILED) << run.output;
                EXPECT_EQ(LastLine(run.output).rfind(EncoderContract::FAILURE_PREFIX, 0), 0u);
                // ffmpeg's reason, whole: it names what it could not use, and why.
                EXPECT_THAT(LastLine(run.output), HasSubstr(std::string("found: ") + c.value));
                break;
        }
        if (c.verdict != danger::Verdict::Converts) {
            EXPECT_FALSE(std::filesystem::exists(output));
        }
    }
    // Nothing but the outputs asked for was written beside them.
    for (const auto& entry : std::filesystem::directory_iterator(dir.Str())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "source.mp4" || name.rfind("out", 0) == 0) << name;
    }
}

// ffmpeg reads the word after an option as its value unless the option takes none; a walk over
// the extra words must read them the same way, or a bare word could pass as a value and become
// a second output. The installed ffmpeg is asked about every option its help lists:
// "-name -buildconf" prints the build's configuration and succeeds when "-name" took no value
// and left "-buildconf" to be read as an option. Each such option is in the table as one without
// a value, as one of the information options, which end the run whatever follows, or as refused.
TEST(EncoderWordsTest, TheTableKnowsEveryOptionFfmpegTakesWithoutAValue) {
    const ShellRun help = RunShell("ffmpeg -hide_banner -h long 2>/dev/null");
    if (help.status != 0 || help.output.empty()) {
        GTEST_SKIP() << "no ffmpeg to ask";
    }
    std::string names;
    for (const std::string& line : Lines(help.output)) {
        if (line.size() > 1 && line[0] == '-' && line[1] != '-') {
            names += " " + ShellQuote(line.substr(0, line.find(' ')));
        }
    }
    TempDir dir;  // where an option that writes a file of its own would write it
    const ShellRun asked = RunShell(
        "cd " + ShellQuote(dir.Str()) + " && for name in" + names +
        "; do ffmpeg -hide_banner -nostdin \"$name\" -buildconf >/dev/null 2>&1 && echo \"$name\";"
        " done");
    const std::vector<std::string> flags = Lines(asked.output);
    EXPECT_GT(flags.size(), 20u);
    for (const std::string& name : flags) {
        SCOPED_TRACE(name);
        const EncoderWords::Word* row = EncoderWords::Find(name);
        ASSERT_NE(row, nullptr) << "ffmpeg takes " << name << " without a value";
        EXPECT_TRUE(!row->takesValue || row->kind == EncoderWords::Kind::Text ||
                    EncoderWords::IsRefused(row->kind));
    }
}
