#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "media/FrameGrabber.h"
#include "media/MediaInfo.h"
#include "media/MediaProbe.h"
#include "support/Fixtures.h"
#include "support/TempDir.h"

namespace {

std::string BigEndian32(std::uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
            static_cast<char>(value >> 8), static_cast<char>(value)};
}

std::uint32_t Crc32(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= static_cast<unsigned char>(byte);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

std::string Chunk(const std::string& type, const std::string& data) {
    return BigEndian32(static_cast<std::uint32_t>(data.size())) + type + data +
           BigEndian32(Crc32(type + data));
}

// A PNG that declares its size and holds almost nothing: a header, and a zlib stream of 16 zero
// bytes in one stored block. A reader that believes the header allocates the whole picture.
std::string Png(int width, int height, int bitDepth, int colourType) {
    const std::string header = BigEndian32(width) + BigEndian32(height) +
                               static_cast<char>(bitDepth) + static_cast<char>(colourType) +
                               std::string(3, '\0');
    const std::string zeros(16, '\0');
    const std::string zlib = std::string("\x78\x01\x01\x10\x00\xEF\xFF", 7) + zeros +
                             BigEndian32((16u << 16) | 1u);  // Adler-32 of the zeros
    return std::string("\x89PNG\r\n\x1A\n", 8) + Chunk("IHDR", header) + Chunk("IDAT", zlib) +
           Chunk("IEND", "");
}

std::string Y4m(int width, int height) {
    return "YUV4MPEG2 W" + std::to_string(width) + " H" + std::to_string(height) +
           " F25:1 Ip A1:1 C420jpeg\nFRAME\n" + std::string(1024, '\0');
}

}  // namespace

// Pictures that declare more than a reader may allocate are refused from the declaration,
// by the probe and by the frame grabber, with the size in the record; a picture within the
// bounds is still read. The bench measures the time and memory a refusal takes.
TEST(PictureBoundsTest, PicturesBeyondTheBoundsAreRefusedFromTheirHeader) {
    const TempDir dir;
    struct Case {
        const char* name;
        std::string content;
        int width;
        int height;
    };
    const Case cases[] = {
        // Within the sides and the area, but 2 GB as 16-bit RGBA: over the memory budget.
        {"rgba64.png", Png(16000, 16000, 16, 6), 16000, 16000},
        // Beyond what the decoder itself takes (it says so before allocating).
        {"huge.png", Png(40000, 40000, 8, 2), 40000, 40000},
        // Beyond what the demuxer takes.
        {"huge.y4m", Y4m(65535, 65535), 65535, 65535},
        // A side over the bound with a small area, stated by the container.
        {"wide.y4m", Y4m(16400, 16), 16400, 16},
    };
    for (const Case& bomb : cases) {
        SCOPED_TRACE(bomb.name);
        const std::string path = dir.Write(bomb.name, bomb.content);
        MediaInfo info;
        EXPECT_EQ(MediaProbe::Probe(path, info), MediaProbe::kPictureTooLarge);
        EXPECT_EQ(info.GetWidth(), bomb.width);
        EXPECT_EQ(info.GetHeight(), bomb.height);
        FrameGrabber::Picture picture;
        EXPECT_EQ(FrameGrabber::Grab(path, 0.1, 160, 90, picture), FrameGrabber::Result::TooLarge);
        EXPECT_TRUE(picture.rgb.empty());
    }
    EXPECT_EQ(MediaProbe::DescribeResult(MediaProbe::kPictureTooLarge),
              "a picture too large to read: more than 16384 pixels a side, 268435456 pixels in "
              "all, or 512 MiB a frame");

    const std::string fits = dir.File("fits.png");
    ASSERT_TRUE(fixtures::RunFfmpeg(
        "-f lavfi -i color=c=red:s=64x48 -frames:v 1 -pix_fmt rgba64be '" + fits + "'"));
    MediaInfo info;
    ASSERT_EQ(MediaProbe::Probe(fits, info), 0);
    EXPECT_EQ(info.GetFrameSizeText(), "64*48");
    FrameGrabber::Picture picture;
    EXPECT_EQ(FrameGrabber::Grab(fits, 0.1, 160, 90, picture), FrameGrabber::Result::Ok);
    EXPECT_EQ(picture.width, 64);
}
