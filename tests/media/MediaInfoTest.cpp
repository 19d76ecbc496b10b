/*
 * Tests MediaInfo's record of container and stream facts without any media files, filling it
 * through its setters and reading its getters and text forms. The cases cover the file size
 * floored to KiB and clamped, and the 300-s fallback for a zero or negative duration. They also
 * cover stream bit rates that fall back to the container's, and frame-rate text only for positive
 * rationals. Picture sizes are absolute and come from the last video stream, stream numbers
 * outside the range give empty text, and number texts keep a "." decimal mark under a comma
 * locale.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "media/MediaInfo.h"
#include "support/CommaLocale.h"

// Bytes are floored to KiB and clamped to int: 2047 gives 1, INT64_MAX gives INT_MAX, -1 gives 0.
// Microseconds become seconds (1500000 gives 1.5, 1 gives 1e-6), and zero or negative durations
// give 300.0.
TEST(MediaInfoTest, ContainerFacts) {
    struct Case {
        int64_t fileSizeBytes;
        int64_t durationMicroseconds;
        int expectedKiB;
        double expectedDuration;
    };
    for (const Case& c :
         {Case{2047, 1500000, 1, 1.5}, Case{0, 0, 0, 300.0}, Case{-1, INT64_MIN, 0, 300.0},
          Case{1024, -5, 1, 300.0}, Case{INT64_MAX, 1, INT_MAX, 1e-6}}) {
        SCOPED_TRACE(c.fileSizeBytes);
        MediaInfo info;
        // The middle argument, 64000, is the container bit rate, read back unchanged.
        info.Reset("a.mkv");
        info.SetContainer(c.fileSizeBytes, 64000, c.durationMicroseconds);
        EXPECT_EQ(info.GetFileSize(), c.expectedKiB);
        EXPECT_DOUBLE_EQ(info.GetDuration(), c.expectedDuration);
        EXPECT_EQ(info.GetBitRate(), 64000);
    }
}

// A stream rate of 0 or 1 counts as missing and takes the container's 900000; 2 and above are
// kept, and 5000000000 shows the text is not cut to 32 bits.
TEST(MediaInfoTest, VideoBitRateOfZeroOrOneIsTheContainers) {
    struct Case {
        int64_t streamBitRate;
        const char* expected;
    };
    for (const Case& c : {Case{0, "900000"}, Case{1, "900000"}, Case{2, "2"},
                          Case{500000, "500000"}, Case{5000000000LL, "5000000000"}}) {
        SCOPED_TRACE(c.streamBitRate);
        MediaInfo info;
        info.SetContainer(0, 900000, 0);
        info.AddVideoStream(1, c.streamBitRate, 25, 1);
        EXPECT_EQ(info.GetVideoBitRateText(0), c.expected);
    }
}

// 30000/1001 is 29.97002..., shown with three decimals as 29.970; a zero or negative part gives
// empty text rather than a division.
TEST(MediaInfoTest, FrameRateTextOnlyWhenBothPartsAreAboveZero) {
    struct Case {
        int num;
        int den;
        const char* expected;
    };
    for (const Case& c :
         {Case{30000, 1001, "29.970"}, Case{25, 1, "25.000"}, Case{24000, 1001, "23.976"},
          Case{0, 1, ""}, Case{25, 0, ""}, Case{-25, 1, ""}, Case{25, -1, ""}}) {
        SCOPED_TRACE(std::to_string(c.num) + "/" + std::to_string(c.den));
        MediaInfo info;
        info.AddVideoStream(1, 0, c.num, c.den);
        EXPECT_EQ(info.GetFrameRateText(0), c.expected);
    }
}

// The second SetPicture wins: its negative height reads as 288, and its 0/0 aspect replaces 16/15.
// The first argument of AddVideoStream is what HasVideoDecoder reports, and streams are numbered
// in the order they are added.
TEST(MediaInfoTest, PictureSizesAreAbsoluteAndTheLatestStreamsWin) {
    MediaInfo info;
    info.AddVideoStream(1, 800000, 25, 1);
    info.SetPicture(720, 576, 16, 15);
    info.AddVideoStream(0, 100000, 10, 1);
    info.SetPicture(352, -288, 0, 0);
    EXPECT_EQ(info.GetWidth(), 352);
    EXPECT_EQ(info.GetHeight(), 288);
    EXPECT_EQ(info.GetFrameSizeText(), "352*288");
    EXPECT_EQ(info.GetPixelAspectNum(), 0);
    EXPECT_EQ(info.GetVideoBitRateText(0), "800000");
    EXPECT_EQ(info.HasVideoDecoder(0), 1);
    EXPECT_EQ(info.HasVideoDecoder(1), 0);
    EXPECT_EQ(info.GetVideoStreams().at(1).streamNumber, 1);

    // INT_MIN has no positive int, so its absolute value clamps to INT_MAX; with height 0 the
    // frame size text is empty.
    info.SetPicture(INT_MIN, 0, 1, 1);
    EXPECT_EQ(info.GetWidth(), INT_MAX);
    EXPECT_EQ(info.GetFrameSizeText(), "");
}

// Numbers -1 and 1 miss the single audio stream and give empty text and no decoder, as does asking
// for video when only audio was added.
TEST(MediaInfoTest, MissingStreamsGiveEmptyTextAndNoDecoder) {
    MediaInfo info;
    info.AddAudioStream(1, 192000, 48000, 2);
    EXPECT_EQ(info.GetAudioBitRateText(0), "192000");
    EXPECT_EQ(info.GetChannelsText(0), "2");
    EXPECT_EQ(info.GetSampleRateText(0), "48000");
    for (int stream : {-1, 1}) {
        SCOPED_TRACE(stream);
        EXPECT_EQ(info.GetAudioBitRateText(stream), "");
        EXPECT_EQ(info.GetChannelsText(stream), "");
        EXPECT_EQ(info.GetSampleRateText(stream), "");
        EXPECT_EQ(info.HasAudioDecoder(stream), 0);
    }
    EXPECT_EQ(info.GetVideoBitRateText(0), "");
    EXPECT_EQ(info.GetFrameRateText(0), "");
    EXPECT_EQ(info.HasVideoDecoder(0), 0);
}

// The window's toolkit switches the process to the user's locale; the encoder still needs "."
// as the decimal mark ("-r 29,970" is no frame rate to it).
TEST(MediaInfoTest, NumberTextsKeepTheirFormUnderADecimalCommaLocale) {
    // Active() confirms the locale really switched, so the checks below test something.
    const ScopedCommaLocale comma;
    ASSERT_TRUE(comma.Active());
    MediaInfo info;
    info.SetContainer(4096, 1500000, 2000000);
    info.AddVideoStream(1, 0, 30000, 1001);
    info.AddAudioStream(1, 128000, 44100, 2);
    EXPECT_EQ(info.GetFrameRateText(0), "29.970");
    EXPECT_EQ(info.GetVideoBitRateText(0), "1500000");
    EXPECT_EQ(info.GetAudioBitRateText(0), "128000");
}
