/*
 * Checks how FfmpegCommandPrinter turns encoder words into a line a shell can run. Quote leaves
 * plain words bare and single-quotes the rest. Format prefixes the ffmpeg path, expands a two-pass
 * request into two runs sharing a temporary log folder, and refuses a pass number it cannot use.
 * The last test runs the printed line through a real shell. The words the shell reads back must
 * equal the ffmpeg path, the input policy options and OptionTranslator's arguments, in that order.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "encoder/FfmpegCommandPrinter.h"
#include "encoder/OptionTranslator.h"
#include "media/InputPolicy.h"
#include "support/Shell.h"

// An empty word becomes '' so it still counts as one argument. A single quote inside is written as
// '\'' (close, escaped quote, reopen). Non-ASCII text is quoted too.
TEST(FfmpegCommandPrinterTest, QuotesOnlyWhatTheShellWouldRead) {
    const struct {
        std::string word;
        std::string quoted;
    } cases[] = {
        {"/usr/bin/ffmpeg", "/usr/bin/ffmpeg"},
        {"-b:a", "-b:a"},
        {"out%03d.png", "out%03d.png"},
        {"", "''"},
        {"two words", "'two words'"},
        {"it's", "'it'\\''s'"},
        {"$(x) `y` *;&|<>~#!", "'$(x) `y` *;&|<>~#!'"},
        {"back\\slash", "'back\\slash'"},
        {"vidéo", "'vidéo'"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FfmpegCommandPrinter::Quote(c.word), c.quoted) << c.word;
    }
}

// "-pass 2" prints pass 1 and pass 2 joined by &&, both logging into a mktemp -d folder. The rm
// after ";" runs whether or not a pass failed.
TEST(FfmpegCommandPrinterTest, TwoPassesShareAPrivateLogFolder) {
    std::string line;
    std::string error;
    ASSERT_EQ(FfmpegCommandPrinter::Format(
                  {"-i", "in put.avi", "-vcodec", "mpeg4", "-pass", "2", "-y", "out.avi"},
                  "/usr/bin/ffmpeg", line, error),
              0)
        << error;
    EXPECT_EQ(line.rfind("passlog=$(mktemp -d) && /usr/bin/ffmpeg ", 0), 0u) << line;
    EXPECT_NE(line.find(" -pass 1 -passlogfile \"$passlog\"/pass "), std::string::npos) << line;
    EXPECT_NE(line.find(" && /usr/bin/ffmpeg "), std::string::npos) << line;
    EXPECT_NE(line.find(" -pass 2 -passlogfile \"$passlog\"/pass "), std::string::npos) << line;
    // The input is written with a file: prefix and quoted as one word.
    EXPECT_NE(line.find(" -i 'file:in put.avi' "), std::string::npos) << line;
    const std::string cleanUp = "; rm -rf \"$passlog\"";
    EXPECT_EQ(line.substr(line.size() - cleanUp.size()), cleanUp) << line;

    // Only "-pass 2" is expanded; "-pass 3" makes Format return -1 with an error naming the
    // option.
    EXPECT_EQ(FfmpegCommandPrinter::Format({"-i", "a.avi", "-pass", "3", "out.avi"}, "ffmpeg", line,
                                           error),
              -1);
    EXPECT_NE(error.find("-pass"), std::string::npos) << error;
}

// What a shell reads back from the line is the translation, word for word, whatever the words
// hold.
TEST(FfmpegCommandPrinterTest, TheShellReadsBackTheTranslation) {
    // The input holds quotes, $( ), backticks, globs and separators, and the output holds a tab
    // and non-ASCII text; all must come back as literal words.
    const std::vector<std::string> words = {
        "-i",      "in 'it''s' \"x\" $(touch no) `y` *;&|\\.wav",
        "-ab",     "192k",
        "-acodec", "libmp3lame",
        "-y",      "out vidéo\tmp3.mp3"};
    std::string line;
    std::string error;
    ASSERT_EQ(FfmpegCommandPrinter::Format(words, "/opt/my ffmpeg/ffmpeg", line, error), 0)
        << error;
    OptionTranslator::Result translation;
    ASSERT_EQ(OptionTranslator::Translate(words, "", translation), OptionTranslator::kOk);
    std::vector<std::string> expected = {"/opt/my ffmpeg/ffmpeg"};
    expected.insert(expected.end(), translation.arguments.begin(), translation.arguments.end());
    // The input policy stands before the input; a source that was not read names no demuxer.
    const std::vector<std::string> policy = InputPolicy::FfmpegInputOptions("");
    // The policy options go just before the first "-i"; an empty source gives the options for an
    // unread file.
    expected.insert(std::find(expected.begin(), expected.end(), "-i"), policy.begin(),
                    policy.end());

    // printf writes each word it receives followed by a NUL, so splitting on NUL recovers the
    // words exactly, spaces and tabs included.
    const std::string out = RunShellApart("printf '%s\\0' " + line).out;
    std::vector<std::string> parsed;
    for (std::size_t at = 0; at < out.size();) {
        const std::size_t end = out.find('\0', at);
        parsed.push_back(out.substr(at, end - at));
        at = end + 1;
    }
    EXPECT_EQ(parsed, expected) << line;
}
