#pragma once

#include <span>
#include <string_view>

// Every encoder Morvane knows by more than its name, one row each: the older and codec names
// that mean it, its setting for the source's quality, whether ffmpeg's two passes drive it and
// whether its quality setting keeps to a rate cap, and the rates it can make. The option
// translator, the size planner and the catalogue's tests read this one table: a new encoder is
// one row.
class Codecs {
public:
    enum class Kind { Video, Audio };
    // The least rate the encoder makes for frames of up to that many pixels; below it ffmpeg
    // refuses to start or overshoots.
    struct LeastRate {
        long long largestArea;
        long long bitsPerSecond;
    };
    // The most a stream marked with that level may carry (its rate and its buffer).
    struct LevelCap {
        std::string_view level;  // as the profile's "level" key writes it ("4.0", "31")
        long long maxBitsPerSecond;
        long long bufferBits;
    };
    struct Codec {
        std::string_view encoder;  // ffmpeg's encoder name
        Kind kind;
        std::string_view aliases;      // names that mean it (lower case, space-separated)
        std::string_view sameQuality;  // its words for "the source's quality", on its own
                                       // scale; empty for a lossless encoder
        bool lossless;
        bool twoPass;     // ffmpeg's -pass drives it
        bool honoursCap;  // its quality setting keeps to a rate cap (VBV, or VP8/9's -b:v)
        int soundBits;    // lossless sound: bits a sample at most; 0 otherwise
        std::span<const long long> rateSteps;  // the only rates it makes, highest first
        std::span<const LeastRate> leastRates;
        std::span<const LevelCap> levels;
    };

    // The words an encoder in no row gets for "the source's quality".
    static constexpr std::string_view kDefaultSameQuality = "-q:v 2";

    static std::span<const Codec> All();
    // The row of an encoder or alias, in any letter case; null for a name in no row.
    static const Codec* Find(std::string_view name);
    // Bits per second of the sound at most, for uncompressed or lossless sound (a pcm_ codec by
    // its sample width, or a row's soundBits); 0 for a codec whose rate can be chosen.
    static long long FixedSoundRate(std::string_view codec, long long sampleRate,
                                    long long channels);
};
