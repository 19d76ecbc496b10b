#include "engine/SizePlanner.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "contract/BitRate.h"
#include "contract/Codecs.h"
#include "contract/Containers.h"
#include "engine/EncoderCommand.h"
#include "engine/SizeLimitText.h"
#include "media/SourceFacts.h"
#include "mvutil/CCommandLineUtil.h"
#include "mvutil/CStringUtil.h"
#include "profiles/ProfileParameters.h"

namespace {

using Overhead = Containers::Overhead;

const Overhead& FindOverhead(const std::string& container) {
    return Containers::OverheadOf(Containers::FindMuxer(container));
}

// What the plan may ask of a video encoder, in bits per pixel of every frame: below `floor` a
// smaller frame looks better than a coarser one, and under `least` the encoder cannot go at all
// (MPEG-2 and MPEG-4 part 2 refuse a second pass that would need a quantiser beyond their
// coarsest, and ffmpeg aborts). The least figures are the coarsest quantiser's rate on grain
// (0.09 and 0.18 bit a pixel for MPEG-4 and MPEG-2 in its program stream on 320x180 noise), with
// a margin; a floor is never below the least; the floors are bench/README.md's.
struct VideoFigures {
    const char* codec;
    double floorBitsPerPixel;
    double leastBitsPerPixel;
};

constexpr VideoFigures kVideoFigures[] = {
    {"libx264", 0.03, 0.0},    {"libx265", 0.02, 0.0},     {"libvpx-vp9", 0.02, 0.0},
    {"libsvtav1", 0.015, 0.0}, {"libaom-av1", 0.015, 0.0}, {"libvpx", 0.04, 0.0},
    {"mpeg4", 0.12, 0.11},     {"libxvid", 0.12, 0.11},    {"msmpeg4", 0.12, 0.11},
    {"msmpeg4v2", 0.12, 0.11}, {"h263", 0.12, 0.11},       {"flv", 0.12, 0.11},
    {"wmv1", 0.12, 0.11},      {"wmv2", 0.12, 0.11},       {"mpeg1video", 0.2, 0.2},
    {"mpeg2video", 0.2, 0.2},
};

const VideoFigures& FiguresOf(const std::string& codec) {
    static constexpr VideoFigures kOther = {"", SizePlanner::kFloorBitsPerPixel, 0.0};
    for (const VideoFigures& figures : kVideoFigures) {
        if (codec == figures.codec) {
            return figures;
        }
    }
    return kOther;
}

bool IsVpx(const std::string& codec) {
    return codec == "libvpx" || codec == "libvpx-vp9";
}

// The words of a quality setting, and of a rate the plan replaces.
const std::set<std::string>& QualityWords() {
    static const std::set<std::string> words = {"-crf", "-qp", "-q:v", "-qscale:v",
                                                "-global_quality"};
    return words;
}

// The encoder the codecs table names for a codec or alias; else the name in lower case.
std::string CodecName(const std::string& named) {
    const Codecs::Codec* row = Codecs::Find(named);
    return row != nullptr ? std::string(row->encoder) : CStringUtil::ToLower(named);
}

// A rate as the profile writes it (BitRate); 0 when it is none.
long long ParseRate(const std::string& text) {
    double bits = 0;
    return BitRate::Parse(text, bits) ? static_cast<long long>(bits) : 0;
}

double ParseFrameRate(const std::string& text) {
    const auto slash = text.find('/');
    if (slash != std::string::npos) {
        const double den = CStringUtil::ToDouble(text.substr(slash + 1), 0.0);
        return den > 0.0 ? CStringUtil::ToDouble(text.substr(0, slash), 0.0) / den : 0.0;
    }
    return CStringUtil::ToDouble(text, 0.0);
}

std::string TextOr(const std::string& value, const std::string& source) {
    return value.empty() || CStringUtil::EqualsIgnoreCase(value, "original") ||
                   CStringUtil::EqualsIgnoreCase(value, "default")
               ? source
               : value;
}

long long EvenDown(double value) {
    const long long whole = static_cast<long long>(std::floor(value));
    return whole - whole % 2;
}

long long GreatestCommonDivisor(long long a, long long b) {
    while (a != 0) {
        const long long rest = b % a;
        b = a;
        a = rest;
    }
    return b;
}

// The frame of the same shape, with even sides, whose area comes nearest to `area` from
// below, but whose short side stays at least kSmallestSide (or the frame's own, if smaller).
// The shape is kept exactly where even sides allow it (16:9 in steps of 32x18), so that the
// profile's display shape needs no band and its pixels stay square; a shape without such steps
// takes the nearest even sides.
void FitFrame(int width, int height, double area, int& fitWidth, int& fitHeight) {
    const double shortSide = std::min(width, height);
    const double smallest = std::min<double>(shortSide, SizePlanner::kSmallestSide);
    double scale = std::sqrt(area / (static_cast<double>(width) * height));
    scale = std::clamp(scale, smallest / shortSide, 1.0);
    fitWidth = width;
    fitHeight = height;
    if (scale >= 1.0) {
        return;
    }
    const long long divisor = GreatestCommonDivisor(width, height);
    long long stepWidth = width / divisor;
    long long stepHeight = height / divisor;
    if (stepWidth % 2 != 0 || stepHeight % 2 != 0) {
        stepWidth *= 2;
        stepHeight *= 2;
    }
    // Steps of at most an eighth of the frame keep the frame near the area asked for.
    if (stepWidth * 8 <= width) {
        const long long steps = std::max<long long>(
            static_cast<long long>(std::floor(width * scale / static_cast<double>(stepWidth))),
            static_cast<long long>(
                std::ceil(smallest / static_cast<double>(std::min(stepWidth, stepHeight)))));
        fitWidth = static_cast<int>(std::min<long long>(steps * stepWidth, width));
        fitHeight = static_cast<int>(std::min<long long>(steps * stepHeight, height));
        return;
    }
    fitWidth = static_cast<int>(std::max<long long>(2, EvenDown(width * scale)));
    fitHeight = static_cast<int>(std::max<long long>(2, EvenDown(height * scale)));
}

// The rate a sound encoder that knows only some rates is given: its highest rate at or under
// the plan's, as LAME would otherwise take the nearest, which may be above.
long long SoundRateFor(const std::string& codec, long long rate) {
    const Codecs::Codec* row = Codecs::Find(codec);
    if (row == nullptr) {
        return rate;
    }
    for (const long long allowed : row->rateSteps) {
        if (allowed <= rate) {
            return allowed;
        }
    }
    return rate;
}

// A length for a sentence: whole seconds, or tenths under ten seconds.
std::string FormatSeconds(double seconds) {
    if (seconds >= 10.0) {
        return std::to_string(static_cast<long long>(std::llround(seconds)));
    }
    std::string text = std::to_string(std::llround(seconds * 10.0));
    text.insert(text.size() - 1, ".");
    if (text.front() == '.') {
        text.insert(0, "0");
    }
    return text.substr(text.size() - 2) == ".0" ? text.substr(0, text.size() - 2) : text;
}

std::string Kilobits(long long rate) {
    return std::to_string(rate / 1000) + " kbit/s";
}

}  // namespace

long long SizePlanner::OverheadBytes(const std::string& container, double durationSeconds,
                                     long long payloadBytes) {
    const Overhead& overhead = FindOverhead(container);
    return overhead.fixedBytes +
           static_cast<long long>(std::ceil(overhead.bytesPerSecond * durationSeconds +
                                            overhead.payloadShare * payloadBytes));
}

bool SizePlanner::CanMakeTwoPasses(const std::string& videoCodec) {
    const Codecs::Codec* row = Codecs::Find(videoCodec);
    return row != nullptr && row->twoPass;
}

bool SizePlanner::HonoursCap(const std::string& videoCodec) {
    const Codecs::Codec* row = Codecs::Find(videoCodec);
    return row != nullptr && row->honoursCap;
}

SizePlan SizePlanner::Plan(const Request& request) {
    SizePlan plan;
    plan.limitBytes = request.limitBytes;
    plan.audioOnly = request.audioOnly || !request.hasVideo;
    const std::string limit = SizeLimitText::Format(request.limitBytes);
    if (request.picture) {
        plan.result = SizePlan::Result::Picture;
        plan.refusal = "A size limit applies to videos and sounds; this profile makes pictures.";
        return plan;
    }
    const double duration = request.durationSeconds;
    if (!(duration > 0.0)) {
        plan.result = SizePlan::Result::UnknownDuration;
        plan.refusal =
            "The source's length is not known, so no rate can be planned for " + limit + ".";
        return plan;
    }
    const Overhead& overhead = FindOverhead(request.container);
    // What is left for the streams: the share of the limit aimed at, less the container's
    // fixed and per-second bytes, less its share of the payload itself.
    const double room =
        (static_cast<double>(request.limitBytes) * kFill -
         static_cast<double>(overhead.fixedBytes) - overhead.bytesPerSecond * duration) /
        (1.0 + overhead.payloadShare);
    const double totalRate = room > 0.0 ? room * 8.0 / duration : 0.0;
    const int streams = std::max(request.audioStreams, 0);
    plan.audioStreams = streams;
    long long audio = request.audioRate > 0 ? request.audioRate : kDefaultAudioRate;
    const std::string seconds = FormatSeconds(duration);
    // The refusal names what the smallest output would hold and what that comes to, so that
    // the arithmetic can be checked.
    const auto tooSmall = [&](const std::string& smallest, double bitsPerSecond) {
        const auto payload = static_cast<long long>(std::ceil(bitsPerSecond * duration / 8.0));
        plan.result = SizePlan::Result::TooSmall;
        plan.refusal =
            "A limit of " + limit + " cannot be reached: " + seconds + " s of " + smallest +
            " come to " +
            SizeLimitText::Format(payload + OverheadBytes(request.container, duration, payload)) +
            " with the container.";
        return plan;
    };
    const auto soundWords = [&](long long soundRate) {
        return "sound at " + Kilobits(soundRate) +
               (streams > 1 ? " for each of " + std::to_string(streams) + " streams" : "");
    };

    if (plan.audioOnly) {
        if (streams == 0) {
            return tooSmall("nothing at all", 0.0);
        }
        const double perStream = totalRate / streams;
        if (request.audioRateFixed) {
            if (static_cast<double>(audio) > perStream) {
                plan.result = SizePlan::Result::FixedSound;
                plan.refusal = "This profile keeps every sample, at " + Kilobits(audio) +
                               ", which does not fit in " + limit +
                               "; choose a profile that compresses the sound.";
                return plan;
            }
            plan.audioRate = audio;
        } else {
            const long long fitted =
                SoundRateFor(request.audioCodec, static_cast<long long>(perStream) / 1000 * 1000);
            plan.audioRate = request.audioRate > 0 ? std::min(request.audioRate, fitted) : fitted;
            if (plan.audioRate < kMinAudioRate) {
                return tooSmall(soundWords(kMinAudioRate) + " (the least this plan gives sound)",
                                static_cast<double>(kMinAudioRate) * streams);
            }
            plan.audioLowered = request.audioRate > 0 && plan.audioRate < request.audioRate;
        }
        const long long payload = static_cast<long long>(plan.audioRate * streams * duration / 8.0);
        plan.expectedBytes = payload + OverheadBytes(request.container, duration, payload);
        return plan;
    }

    const double frameRate = request.frameRate > 0.0 ? request.frameRate : kDefaultFrameRate;
    const bool knownFrame = request.width > 0 && request.height > 0;
    const VideoFigures& figures = FiguresOf(CodecName(request.videoCodec));
    const auto floorRate = [&](int width, int height) {
        return figures.floorBitsPerPixel * width * height * frameRate;
    };
    // The least the encoder makes of a frame; of an unknown frame, what any encoder needs.
    const auto leastRate = [&](int width, int height) {
        return std::max(static_cast<double>(kMinVideoRate),
                        figures.leastBitsPerPixel * width * height * frameRate);
    };
    // A quality setting under a cap falls short of a limit that binds by the share the cap holds
    // back (a fifth for x265, a quarter to a third for VP9, measured), so below a generous rate,
    // where the limit rather than the quality decides, it gives way to a bit rate (in two passes
    // where the encoder makes them), which fills the limit.
    const bool generous =
        !knownFrame || (totalRate - static_cast<double>(audio) * streams) /
                               (static_cast<double>(request.width) * request.height * frameRate) >=
                           kQualityBitsPerPixel;
    const bool capped = request.constantQuality && HonoursCap(request.videoCodec) && generous;
    // A cap lets the encoder run one buffer ahead of it.
    const double capShare = capped ? duration / (duration + kCapBufferSeconds) : 1.0;
    const auto videoLeft = [&](long long soundRate) {
        return (totalRate - static_cast<double>(soundRate) * streams) * capShare;
    };
    int smallestWidth = request.width;
    int smallestHeight = request.height;
    if (knownFrame) {
        FitFrame(request.width, request.height, 0.0, smallestWidth, smallestHeight);
    }
    // The sound gives way, down to kLastFloorAudioStep, when even the smallest frame would get
    // too few bits or the sound would take more than the picture; below that only when the
    // encoder could not make the smallest frame at all.
    if (streams > 0 && !request.audioRateFixed) {
        for (const long long step : kAudioSteps) {
            const double left = videoLeft(audio);
            const bool belowLeast = left < leastRate(smallestWidth, smallestHeight);
            const bool belowFloor = knownFrame && left < floorRate(smallestWidth, smallestHeight);
            const bool soundFirst = static_cast<double>(audio) * streams > left;
            if (!belowLeast && !((belowFloor || soundFirst) && step >= kLastFloorAudioStep)) {
                break;
            }
            if (audio > step) {
                audio = step;
                plan.audioLowered = true;
            }
        }
    }
    plan.audioRate = streams > 0 ? audio : 0;
    double video = videoLeft(plan.audioRate);
    const double least = leastRate(smallestWidth, smallestHeight);
    if (video < least) {
        std::string smallest = "video at " + Kilobits(static_cast<long long>(least));
        if (knownFrame) {
            smallest += ", the least its encoder makes of a " + std::to_string(smallestWidth) +
                        "x" + std::to_string(smallestHeight) + " frame,";
        }
        if (streams > 0) {
            smallest += " and " + soundWords(plan.audioRate);
        }
        return tooSmall(smallest, least / capShare + static_cast<double>(plan.audioRate) * streams);
    }
    if (request.videoRate > 0 && !request.constantQuality && request.videoRate <= video) {
        // The profile's own rate fits: the file is no bigger than it needs to be.
        video = static_cast<double>(request.videoRate);
        plan.profileRateKept = true;
    }
    plan.videoRate = static_cast<long long>(video) / 1000 * 1000;
    plan.width = request.width;
    plan.height = request.height;
    plan.fromWidth = request.width;
    plan.fromHeight = request.height;
    if (knownFrame && video < floorRate(request.width, request.height)) {
        FitFrame(request.width, request.height, video / (figures.floorBitsPerPixel * frameRate),
                 plan.width, plan.height);
        plan.frameReduced = plan.width != request.width || plan.height != request.height;
        plan.belowFloor = video < floorRate(plan.width, plan.height);
    }
    plan.capped = capped;
    // VP8 and VP9 make their constrained quality in two passes too.
    plan.twoPass =
        (!capped || IsVpx(CodecName(request.videoCodec))) && CanMakeTwoPasses(request.videoCodec);
    const long long payload = static_cast<long long>(
        (static_cast<double>(plan.videoRate) / capShare + plan.audioRate * streams) * duration /
        8.0);
    plan.expectedBytes = payload + OverheadBytes(request.container, duration, payload);
    return plan;
}

SizePlanner::Request SizePlanner::MakeRequest(const SourceFacts& source, double durationSeconds,
                                              const ProfileParameters& parameters) {
    Request request;
    request.limitBytes = parameters.sizeLimit;
    request.durationSeconds = durationSeconds;
    request.picture = parameters.itemType == PROFILE_ITEM_PICTURE;
    request.audioOnly = parameters.itemType == PROFILE_ITEM_AUDIO;
    request.hasVideo =
        !request.audioOnly && parameters.disableVideo == 0 && source.GetVideoStreamCount() > 0;
    // Every sound stream may be written, in the containers that hold several.
    const int sources = std::max(source.GetAudioStreamCount(), 0);
    request.audioStreams = parameters.disableAudio != 0 ? 0
                           : request.hasVideo           ? sources
                                                        : std::min(sources, 1);
    // The muxer the output is written with, as the encoder will find it.
    const std::string format = CStringUtil::ToLower(parameters.format);
    const std::string extension = CStringUtil::ToLower(parameters.extension);
    const Containers::Container* row = Containers::ForOutput(format, extension);
    request.container = row != nullptr   ? std::string(row->muxer)
                        : format.empty() ? extension
                                         : format;
    const std::string audioCodec = CStringUtil::ToLower(parameters.audioFormat);
    request.audioCodec = audioCodec;
    const long long sampleRate =
        ParseRate(TextOr(parameters.audioFrequency, source.GetSampleRateText(0)));
    const long long channels =
        ParseRate(TextOr(parameters.audioChannels, source.GetChannelsText(0)));
    const long long fixed = Codecs::FixedSoundRate(audioCodec, sampleRate > 0 ? sampleRate : 48000,
                                                   channels > 0 ? channels : 2);
    request.audioRateFixed = fixed > 0;
    request.audioRate = fixed > 0 ? fixed
                        : CStringUtil::EqualsIgnoreCase(parameters.audioBitrate, "original")
                            ? ParseRate(source.GetAudioBitRateText(0))
                            : ParseRate(parameters.audioBitrate);
    if (!request.hasVideo) {
        return request;
    }
    int width = 0;
    int height = 0;
    if (!EncoderCommand::ParseFrameSize(parameters.frameSize, width, height) || width <= 0 ||
        height <= 0) {
        // The source's own frame, in the shape a player shows it.
        width = source.GetWidth();
        height = source.GetHeight();
        const int num = source.GetPixelAspectNum();
        const int den = source.GetPixelAspectDen();
        if (num > 0 && den > 0 && num != den) {
            width = static_cast<int>(EvenDown(static_cast<double>(width) * num / den));
        }
    }
    request.width = std::max(width, 0);
    request.height = std::max(height, 0);
    request.frameRate = ParseFrameRate(TextOr(parameters.frameRate, source.GetFrameRateText(0)));
    request.videoCodec = CodecName(parameters.videoCompression);
    request.videoRate = CStringUtil::EqualsIgnoreCase(parameters.videoBitrate, "original")
                            ? ParseRate(source.GetVideoBitRateText(0))
                            : ParseRate(parameters.videoBitrate);
    std::vector<std::string> extras;
    CCommandLineUtil::SplitArguments(parameters.additionalArguments, extras);
    request.constantQuality =
        CStringUtil::EqualsIgnoreCase(parameters.videoBitrate, "sameq") ||
        std::any_of(extras.begin(), extras.end(),
                    [](const std::string& word) { return QualityWords().count(word) != 0; });
    return request;
}

void SizePlanner::Apply(const SizePlan& plan, ProfileParameters& parameters) {
    if (plan.result != SizePlan::Result::Ok) {
        return;
    }
    if (plan.audioStreams > 0 && plan.audioRate > 0 &&
        Codecs::FixedSoundRate(CStringUtil::ToLower(parameters.audioFormat), 1, 1) == 0) {
        parameters.audioBitrate = std::to_string(plan.audioRate);
    }
    if (plan.audioOnly) {
        return;
    }
    if (plan.frameReduced) {
        int width = 0;
        int height = 0;
        const bool ownFrame = EncoderCommand::ParseFrameSize(parameters.frameSize, width, height) &&
                              width > 0 && height > 0;
        parameters.frameSize = std::to_string(plan.width) + "*" + std::to_string(plan.height);
        // The source's own frame was measured in the shape a player shows, so the smaller
        // frame has that shape exactly: stretching fills it without bands.
        if (!ownFrame) {
            parameters.resizeMethod = "1";
        }
    }
    const bool vpx = IsVpx(CodecName(parameters.videoCompression));
    // The words the plan decides are taken out of the profile's extra words: its quality
    // setting unless it is kept, its bit rate, and its cap when the plan sets one.
    std::vector<std::string> extras;
    CCommandLineUtil::SplitArguments(parameters.additionalArguments, extras);
    std::string kept;
    for (std::size_t i = 0; i < extras.size(); ++i) {
        const std::string& word = extras[i];
        const bool replaced = word == "-b:v" || (!plan.capped && QualityWords().count(word) != 0) ||
                              (plan.capped && !vpx && (word == "-maxrate" || word == "-bufsize"));
        if (replaced && i + 1 < extras.size()) {
            ++i;
            continue;
        }
        kept += (kept.empty() ? "" : " ") + word;
    }
    const std::string rate = std::to_string(plan.videoRate);
    if (plan.capped && !vpx) {
        const long long buffer = static_cast<long long>(plan.videoRate * kCapBufferSeconds);
        kept += (kept.empty() ? "" : " ") + std::string("-maxrate ") + rate + " -bufsize " +
                std::to_string(buffer);
    } else {
        // VP8 and VP9 take a bit rate beside their quality setting as its cap.
        parameters.videoBitrate = rate;
    }
    parameters.additionalArguments = kept;
    if (plan.twoPass) {
        parameters.pass = "2";
    }
}

std::string SizePlanner::Describe(const SizePlan& plan) {
    if (plan.result != SizePlan::Result::Ok) {
        return plan.refusal;
    }
    std::string text;
    if (!plan.audioOnly) {
        text = "video " + Kilobits(plan.videoRate) +
               (plan.capped ? " at most, keeping the profile's quality" : "") +
               (plan.twoPass ? " in two passes" : "");
    }
    if (plan.audioStreams > 0) {
        text += std::string(text.empty() ? "" : ", ") + "sound " + Kilobits(plan.audioRate) +
                (plan.audioStreams > 1
                     ? " for each of " + std::to_string(plan.audioStreams) + " streams"
                     : "") +
                (plan.audioLowered ? " (lowered to make room)" : "");
    }
    if (plan.width > 0 && plan.height > 0) {
        text += ", frame " + std::to_string(plan.width) + "x" + std::to_string(plan.height);
        if (plan.frameReduced) {
            text += " (reduced from " + std::to_string(plan.fromWidth) + "x" +
                    std::to_string(plan.fromHeight) + " to keep the picture sharp)";
        }
    }
    text += ", about " + SizeLimitText::Format(plan.expectedBytes) + " of " +
            SizeLimitText::Format(plan.limitBytes);
    if (plan.belowFloor) {
        text += "; the limit is tight for this length, so the picture will be coarse";
    }
    return text;
}
