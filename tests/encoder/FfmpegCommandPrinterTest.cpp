#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "encoder/FfmpegCommandPrinter.h"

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
    EXPECT_NE(line.find(" -i 'file:in put.avi' "), std::string::npos) << line;
    const std::string cleanUp = "; rm -rf \"$passlog\"";
    EXPECT_EQ(line.substr(line.size() - cleanUp.size()), cleanUp) << line;

    EXPECT_EQ(FfmpegCommandPrinter::Format({"-i", "a.avi", "-pass", "3", "out.avi"}, "ffmpeg", line,
                                           error),
              -1);
    EXPECT_NE(error.find("-pass"), std::string::npos) << error;
}
