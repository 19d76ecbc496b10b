#pragma once

#include <string>

#include "engine/SizePlan.h"

class SourceFacts;
struct ProfileParameters;

// Works out the rates that fill a size limit: from the source's length, the container's own
// bytes and the sound's rate, the video rate that is left. Pure: the same request always gives
// the same plan.
//
// A video gets at least its encoder's floor of bits for every pixel of every frame (0.03 for
// x264; kFloorBitsPerPixel for an encoder the planner has no figure for); below that the frame is
// made smaller (keeping its shape, to even sides), down to kSmallestSide on its short side. Only
// when even that frame would fall under the floor, or the sound would take more than the
// picture, is the sound lowered, to 96 and then 64 kbit/s; and to 48 and 32 kbit/s when the
// encoder could not make that frame at all (the least rate of MPEG-2 and MPEG-4 part 2), before
// the limit is refused. A profile whose rate control is a quality setting keeps it, with the
// planned rate as a cap, where its encoder honours one, at kQualityBitsPerPixel and above (where
// the quality rather than the limit decides); otherwise the
// video gets a bit rate, in two passes where the encoder can make them.
class SizePlanner {
public:
    // What the plan starts from.
    struct Request {
        long long limitBytes = 0;
        double durationSeconds = 0.0;  // 0 or less: unknown
        bool picture = false;
        bool audioOnly = false;
        bool hasVideo = false;
        int audioStreams = 0;   // sound streams written
        std::string container;  // the muxer, or the output's extension, in lower case
        int width = 0;          // the frame the profile writes, in square pixels; 0 when unknown
        int height = 0;
        double frameRate = 0.0;       // 0 when unknown
        long long audioRate = 0;      // the profile's sound rate per stream; 0 when it names none
        bool audioRateFixed = false;  // PCM or lossless: audioRate is what it takes, at most
        std::string audioCodec;
        long long videoRate = 0;  // the profile's own video rate; 0 when it sets none
        std::string videoCodec;
        bool constantQuality = false;  // the profile's rate control is a quality setting
    };

    static constexpr double kFill = 0.97;  // the share of the limit aimed at
    static constexpr double kFloorBitsPerPixel = 0.06;
    static constexpr int kSmallestSide = 144;
    // From this many bits per pixel up, a quality setting rather than the limit decides.
    static constexpr double kQualityBitsPerPixel = 0.25;
    static constexpr long long kAudioSteps[] = {96000, 64000, 48000, 32000};
    // The last step the sound takes for the picture's floor alone.
    static constexpr long long kLastFloorAudioStep = 64000;
    static constexpr long long kMinAudioRate = 32000;
    static constexpr long long kMinVideoRate = 20000;
    static constexpr long long kDefaultAudioRate = 128000;
    static constexpr double kDefaultFrameRate = 25.0;
    // A capped encoder may run this far ahead of its cap (the cap's buffer), in seconds.
    static constexpr double kCapBufferSeconds = 1.0;

    static SizePlan Plan(const Request& request);

    // The request for a source and a profile whose sizeLimit is set.
    static Request MakeRequest(const SourceFacts& source, double durationSeconds,
                               const ProfileParameters& parameters);
    // Writes an Ok plan into the profile: rates, passes, cap and frame size.
    static void Apply(const SizePlan& plan, ProfileParameters& parameters);

    // The container's own bytes around a payload of that many bytes over that many seconds.
    static long long OverheadBytes(const std::string& container, double durationSeconds,
                                   long long payloadBytes);
    static bool CanMakeTwoPasses(const std::string& videoCodec);
    // Encoders that keep a quality setting under a rate cap.
    static bool HonoursCap(const std::string& videoCodec);
    // "video 1200 kbit/s in two passes, sound 128 kbit/s, frame 854x480 (reduced from
    // 1280x720), about 9.7 MB of 10 MB", or the refusal.
    static std::string Describe(const SizePlan& plan);
};
