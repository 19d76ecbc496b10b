#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "contract/BitRate.h"
#include "contract/EncoderWordCheck.h"
#include "encoder/SizeFit.h"

// Every suffix in every letter case, read once for the catalogue check and for `convert`'s
// size fitting, so that one profile value is one rate on both sides. A small m or g is no rate:
// ffmpeg would read m as a thousandth.
TEST(BitRateTest, EverySuffixAndCaseMeansOneRateEverywhere) {
    struct Row {
        const char* text;
        double bits;  // negative: no rate
    };
    const Row rows[] = {
        {"128000", 128000}, {"0", 0},          {"1500k", 1500000}, {"1500K", 1500000},
        {"1.5M", 1500000},  {".5M", 500000},   {"2G", 2e9},        {"1e6", 1e6},
        {"1ki", 1024},      {"1Ki", 1024},     {"1Mi", 1048576},   {"1Gi", 1073741824},
        {"16kB", 128000},   {"1MiB", 8388608}, {"2m", -1},         {"2g", -1},
        {"2mi", -1},        {"2MI", -1},       {"2kb", -1},        {"2i", -1},
        {"2MM", -1},        {"M", -1},         {"", -1},           {"-5", -1},
        {"+5", -1},         {" 5", -1},        {"0x10", -1},       {"inf", -1},
        {"nan", -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        double bits = -1;
        const bool read = BitRate::Parse(row.text, bits);
        EXPECT_EQ(read, row.bits >= 0);
        if (read) {
            EXPECT_DOUBLE_EQ(bits, row.bits);
        }
        // The check refuses what is no rate, naming the rule; a word of letters is one of
        // ffmpeg's named values, which it judges itself.
        const std::string problem = EncoderWordCheck::CheckValue("-maxrate", row.text);
        const bool name = std::isalpha(static_cast<unsigned char>(row.text[0])) != 0;
        EXPECT_EQ(problem.empty(), read || name) << problem;
        if (!read && !name && EncoderWordCheck::IsOneWord(row.text) && row.text[0] != '\0') {
            EXPECT_NE(problem.find(BitRate::kUnits), std::string::npos) << problem;
        }
        // The size fitting scales exactly the values read, to whole bits.
        std::vector<std::string> words = {"-i", "a", "-maxrate", row.text, "-y", "out.mp4"};
        const bool scaled = SizeFit::ScaleRates(words, 1.0);
        EXPECT_EQ(scaled, read);
        if (read) {
            EXPECT_EQ(words[3], std::to_string(static_cast<long long>(row.bits)));
        }
    }
}
