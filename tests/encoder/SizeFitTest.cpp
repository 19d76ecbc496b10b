#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "encoder/SizeFit.h"
#include "mvutil/CCommandLineUtil.h"

namespace {

std::string Scaled(const std::string& line, double factor, bool& scaled) {
    std::vector<std::string> words;
    CCommandLineUtil::SplitArguments(line, words);
    scaled = SizeFit::ScaleRates(words, factor);
    std::string joined;
    for (const std::string& word : words) {
        joined += (joined.empty() ? "" : " ") + word;
    }
    return joined;
}

}  // namespace

// The video's rates are lowered, the sound's only when there is no video rate; values that
// merely look like rates, and the output path, are left alone.
TEST(SizeFit, ScalesTheRatesThatDecideTheSize) {
    struct Row {
        const char* words;
        const char* expected;
        bool scaled;
    };
    const Row rows[] = {
        {"-i a -ab 128000 -b 1000000 -vcodec mpeg4 -pass 2 out.avi",
         "-i a -ab 128000 -b 500000 -vcodec mpeg4 -pass 2 out.avi", true},
        {"-i a -crf 23 -maxrate 800k -bufsize 1.6M -y out.mp4",
         "-i a -crf 23 -maxrate 400000 -bufsize 800000 -y out.mp4", true},
        {"-i a -crf 32 -b:v 0 -b 600000 out.webm", "-i a -crf 32 -b:v 0 -b 300000 out.webm", true},
        {"-i a -ab 192000 -vn out.mp3", "-i a -ab 96000 -vn out.mp3", true},
        {"-i a -b:a 64k -vn out.ogg", "-i a -b:a 32000 -vn out.ogg", true},
        // "-b" as the input's name, and an output named like a rate word.
        {"-i -b -vtag xvid -q:v 3 -maxrate", "-i -b -vtag xvid -q:v 3 -maxrate", false},
        {"-i a -vcodec mpeg4 -qscale:v 2 out.avi", "-i a -vcodec mpeg4 -qscale:v 2 out.avi", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.words);
        bool scaled = false;
        EXPECT_EQ(Scaled(row.words, 0.5, scaled), row.expected);
        EXPECT_EQ(scaled, row.scaled);
    }
}

TEST(SizeFit, RetriesAimUnderTheLimitAndTheBarOnlyMovesOn) {
    EXPECT_DOUBLE_EQ(SizeFit::RetryFactor(1000, 1250), 0.8 * SizeFit::kRetryMargin);
    EXPECT_DOUBLE_EQ(SizeFit::RetryFactor(1000, 0), 1.0);
    double last = 0.0;
    for (int attempt = 0; attempt <= SizeFit::kMaxRetries; ++attempt) {
        EXPECT_GT(SizeFit::SpanEnd(attempt), last);
        last = SizeFit::SpanEnd(attempt);
    }
    EXPECT_DOUBLE_EQ(last, 1.0);
}

// An output short of the limit is raised towards it, but its caps stay (they may be a level's),
// and a size its quality setting decided is no shortfall.
TEST(SizeFit, ShortOutputsAreRaisedWithinTheirCaps) {
    EXPECT_DOUBLE_EQ(SizeFit::FillFactor(1000, 800), 1000 * SizeFit::kFillAim / 800);
    EXPECT_DOUBLE_EQ(SizeFit::FillFactor(1000, 950), 1.0);
    EXPECT_DOUBLE_EQ(SizeFit::FillFactor(1000, 0), 1.0);
    bool scaled = false;
    EXPECT_EQ(Scaled("-i a -b 100000 -maxrate 25000000 -bufsize 31250000 out.mp4", 1.5, scaled),
              "-i a -b 150000 -maxrate 25000000 -bufsize 31250000 out.mp4");
    EXPECT_TRUE(scaled);
    EXPECT_EQ(Scaled("-i a -b:a 96000 -vn out.m4a", 1.25, scaled), "-i a -b:a 120000 -vn out.m4a");
    EXPECT_EQ(Scaled("-i a -crf 23 -maxrate 800k -bufsize 1.6M out.mp4", 1.5, scaled),
              "-i a -crf 23 -maxrate 800k -bufsize 1.6M out.mp4");
    EXPECT_FALSE(scaled);
    // An output far short of its plan (an encoder that cannot spend the rate on a tiny picture)
    // is not raised past a rate the encoder's word check lets through; nothing changes.
    EXPECT_EQ(Scaled("-i a -b 7900000 -ab 64000 out.mp4", 540, scaled),
              "-i a -b 7900000 -ab 64000 out.mp4");
    EXPECT_FALSE(scaled);
    EXPECT_EQ(Scaled("-i a -b 2000000000 out.mp4", 1.07, scaled), "-i a -b 2140000000 out.mp4");
    EXPECT_TRUE(scaled);

    const auto keeps = [](const std::string& line) {
        std::vector<std::string> words;
        CCommandLineUtil::SplitArguments(line, words);
        return SizeFit::KeepsQuality(words);
    };
    EXPECT_TRUE(keeps("-i a -crf 26 -maxrate 900000 out.mp4"));
    EXPECT_TRUE(keeps("-i a -q:a 5 -vn out.ogg"));
    EXPECT_FALSE(keeps("-i a -b 900000 -pass 2 out.mp4"));
}
