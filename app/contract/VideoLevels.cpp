/*
 * Looks up H.264 and HEVC levels in two tables, each ordered from the lowest level to the highest.
 * LowestFor walks the family's table and skips levels below the floor by comparing names turned
 * into tenths. It returns the first level whose frame size, longest side and per-second rate all
 * fit. Find matches a level by the same tenths, and MaxRate and MaxBuffer scale a level's kilobit
 * limits to bits for a profile.
 */
#include "contract/VideoLevels.h"

#include "contract/Codecs.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace {

using Level = VideoLevels::Level;

// H.264's levels (blocks of 16x16); Main and Baseline limits.
constexpr Level kH264[] = {
    {"1", 99, 1485, 64, 175},
    {"1.1", 396, 3000, 192, 500},
    {"1.2", 396, 6000, 384, 1000},
    {"1.3", 396, 11880, 768, 2000},
    {"2", 396, 11880, 2000, 2000},
    {"2.1", 792, 19800, 4000, 4000},
    {"2.2", 1620, 20250, 4000, 4000},
    {"3.0", 1620, 40500, 10000, 10000},
    {"3.1", 3600, 108000, 14000, 14000},
    {"3.2", 5120, 216000, 20000, 20000},
    {"4.0", 8192, 245760, 20000, 25000},
    {"4.1", 8192, 245760, 50000, 62500},
    {"4.2", 8704, 522240, 50000, 62500},
    {"5.0", 22080, 589824, 135000, 135000},
    {"5.1", 36864, 983040, 240000, 240000},
    {"5.2", 36864, 2073600, 240000, 240000},
    {"6.0", 139264, 4177920, 240000, 240000},
    {"6.1", 139264, 8355840, 480000, 480000},
    {"6.2", 139264, 16711680, 800000, 800000},
};

// HEVC's levels (luma samples), Main tier.
constexpr Level kHevc[] = {
    {"1", 36864, 552960, 128, 350},
    {"2", 122880, 3686400, 1500, 1500},
    {"2.1", 245760, 7372800, 3000, 3000},
    {"3", 552960, 16588800, 6000, 6000},
    {"3.1", 983040, 33177600, 10000, 10000},
    {"4", 2228224, 66846720, 12000, 12000},
    {"4.1", 2228224, 133693440, 20000, 20000},
    {"5", 8912896, 267386880, 25000, 25000},
    {"5.1", 8912896, 534773760, 40000, 40000},
    {"5.2", 8912896, 1069547520, 60000, 60000},
    {"6", 35651584, 1069547520, 60000, 60000},
    {"6.1", 35651584, 2139095040, 120000, 120000},
    {"6.2", 35651584, 4278190080, 240000, 240000},
};

// Begin and End turn either fixed-size table into a pointer range, so tables of different lengths
// share one loop.
template <std::size_t N>
const Level* Begin(const Level (&table)[N]) {
    return table;
}
template <std::size_t N>
const Level* End(const Level (&table)[N]) {
    return table + N;
}

std::string Lower(std::string text) {
    // Each byte goes through unsigned char because std::tolower takes only unsigned char values or
    // EOF.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A level's number (3, 3.0 and 30 alike) in tenths.
int Tenths(const std::string& name) {
    // Numbers below 10 count as whole levels: "3.1" gives 31 and "3" gives 30, while "30" stays
    // 30. An empty name, trailing text such as "3x", zero or a negative number all give 0.
    char* end = nullptr;
    const double value = std::strtod(name.c_str(), &end);
    if (end == name.c_str() || *end != '\0' || !(value > 0.0)) {
        return 0;
    }
    return static_cast<int>(std::lround(value >= 10.0 ? value : value * 10.0));
}

// Both sides of a frame stay within the square root of eight times the frame bound.
bool Takes(VideoLevels::Family family, const Level& level, int width, int height,
           double frameRate) {
    // H.264 rounds each side up to 16-pixel blocks. For 1920x1080 that is 120x68 = 8160 blocks,
    // with side 120. Level 4.0 allows 8192 blocks and sqrt(8*8192) = 256 blocks a side, and
    // 8160*30 fps = 244800 is within 245760, so it fits. Level 3.2's 5120 blocks do not.
    long long frame = 0;
    long long side = std::max(width, height);
    if (family == VideoLevels::Family::H264) {
        const long long across = (width + 15) / 16;
        const long long down = (height + 15) / 16;
        frame = across * down;
        side = std::max(across, down);
    } else {
        // HEVC counts luma samples and measures the side in pixels. The product is taken in long
        // long so large frames do not overflow int.
        frame = static_cast<long long>(width) * height;
    }
    const auto widest =
        static_cast<long long>(std::sqrt(8.0 * static_cast<double>(level.maxFrameBlocks)));
    // A frame rate of 0 always passes the per-second test, which leaves the frame size alone to
    // decide.
    return frame <= level.maxFrameBlocks && side <= widest &&
           static_cast<double>(frame) * frameRate <= static_cast<double>(level.maxBlockRate);
}

}  // namespace

VideoLevels::Family VideoLevels::FamilyOf(const std::string& encoder) {
    // Aliases resolve through the codecs table. Only rows whose encoder is exactly libx264 or
    // libx265 get a family, and an unknown name gives None.
    const Codecs::Codec* row = Codecs::Find(encoder);
    const std::string_view name = row != nullptr ? row->encoder : std::string_view();
    return name == "libx264" ? Family::H264 : name == "libx265" ? Family::Hevc : Family::None;
}

const VideoLevels::Level* VideoLevels::LowestFor(Family family, int width, int height,
                                                 double frameRate, const std::string& floorName) {
    if (family == Family::None || width <= 0 || height <= 0) {
        return nullptr;
    }
    const Level* first = family == Family::H264 ? Begin(kH264) : Begin(kHevc);
    const Level* last = family == Family::H264 ? End(kH264) : End(kHevc);
    // An empty or unreadable floor name gives 0, which admits every level.
    const int floor = Tenths(floorName);
    // The tables ascend, so the first level that passes is the lowest. A floor above the table's
    // top level, or a frame too large for every level, ends in nullptr.
    for (const Level* level = first; level != last; ++level) {
        if (Tenths(level->name) >= floor && Takes(family, *level, width, height, frameRate)) {
            return level;
        }
    }
    return nullptr;
}

const VideoLevels::Level* VideoLevels::Find(Family family, const std::string& name) {
    const int tenths = Tenths(name);
    const Level* first = family == Family::H264 ? Begin(kH264) : Begin(kHevc);
    const Level* last = family == Family::H264 ? End(kH264) : End(kHevc);
    // With family None the loop never runs. A name that gives 0 tenths matches nothing, and "3"
    // finds H.264's "3.0" because both give 30.
    for (const Level* level = first; family != Family::None && level != last; ++level) {
        if (tenths != 0 && Tenths(level->name) == tenths) {
            return level;
        }
    }
    return nullptr;
}

long long VideoLevels::MaxRate(const Level& level, Family family, const std::string& profile) {
    // Any profile starting with "high", in any case ("High", "high10"), counts for H.264 only.
    // Level 4.1's 50000 kbit/s becomes 62,500,000 bit/s for it and 50,000,000 bit/s otherwise.
    const bool high = family == Family::H264 && Lower(profile).rfind("high", 0) == 0;
    return level.maxKilobits * (high ? 1250 : 1000);
}

long long VideoLevels::MaxBuffer(const Level& level, Family family, const std::string& profile) {
    const bool high = family == Family::H264 && Lower(profile).rfind("high", 0) == 0;
    return level.maxBufferKilobits * (high ? 1250 : 1000);
}
