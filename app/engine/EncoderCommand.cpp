/*
 * Turns a source's facts and a profile's parameters into one encoder command line, and fits the
 * source's frame into the profile's size by letterboxing, cropping or stretching. BuildCommandLine
 * collects pieces in a fixed order through PieceList, with helpers adding the audio, video, aspect
 * and frame-size pieces. FitFrame does the letterbox and crop arithmetic in 64 bits and gives an
 * empty piece whenever a size cannot be fitted or written. The public parse helpers are shared by
 * the fitting code and the piece builders.
 */
#include "engine/EncoderCommand.h"

#include <climits>
#include <cmath>
#include <limits>
#include <string_view>
#include <utility>

#include "contract/EncoderContract.h"
#include "contract/EncoderWords.h"
#include "mvutil/CAppUtil.h"
#include "mvutil/CCommandLineUtil.h"
#include "mvutil/CStringBuilder.h"
#include "mvutil/CStringUtil.h"

namespace {

using Int64 = long long;
using Words = EncoderWords;

// The profile words being compared are held as string views, so they are copied into strings for
// the comparison.
bool EqualsIgnoreCase(const std::string& a, std::string_view b) {
    return CStringUtil::EqualsIgnoreCase(a, std::string(b));
}

// Collects the pieces of a command line: each piece, empty ones included, is followed by one
// space; the closing piece is not.
class PieceList {
public:
    // An empty piece still adds its space, so a size option that came back empty leaves a doubled
    // space.
    void Add(std::string_view piece) { m_builder.Append(std::string(piece))->Append(" "); }
    void AddOption(std::string_view word, const std::string& value) {
        m_builder.Append(std::string(word))->Append(" ")->Append(value)->Append(" ");
    }
    // The output path closes the line with no trailing space.
    std::string Close(const std::string& lastPiece) {
        m_builder.Append(lastPiece);
        return m_builder.ToCString();
    }

private:
    CStringBuilder m_builder;
};

// The frame-size word followed by W*H, for example 640*360.
std::string SizePiece(Int64 width, Int64 height) {
    return std::string(Words::kFrameSize) + " " + std::to_string(width) + "*" +
           std::to_string(height);
}

// " -word value" for each band.
std::string Bands(std::initializer_list<std::pair<std::string_view, std::string>> bands) {
    // Each band starts with a space so the bands run on from the size piece as one piece.
    std::string piece;
    for (const auto& [word, value] : bands) {
        piece += " " + std::string(word) + " " + value;
    }
    return piece;
}

// Every size and band is checked against int before it is written.
bool FitsInt(Int64 value) {
    return value >= INT_MIN && value <= INT_MAX;
}

// 853 becomes 854; even values stay.
Int64 EvenUp(Int64 value) {
    return value % 2 != 0 ? value + 1 : value;
}

// Bands are kept even: an odd half-difference moves one line from one side to the other.
void SplitBand(Int64 half, Int64& smaller, Int64& larger) {
    // A half-difference of 60 gives 60 and 60; one of 107 gives 106 and 108.
    smaller = half;
    larger = half;
    if (half % 2 != 0) {
        smaller = half - 1;
        larger = half + 1;
    }
}

enum class FitMode { Letterbox, Crop };

// The frame fitting shared by letterbox and crop. The arithmetic runs in 64 bits so that no
// product can overflow; a value that a 32-bit piece cannot carry gives the empty piece.
std::string FitFrame(const SourceFacts& source, const std::string& frameSize,
                     const std::string& aspect, FitMode mode) {
    int targetWidth = 0;
    int targetHeight = 0;
    const bool parsed = EncoderCommand::ParseFrameSize(frameSize, targetWidth, targetHeight);
    Int64 width = source.GetWidth();
    Int64 height = source.GetHeight();
    // A source of unknown size is not fitted: the target size as given, or nothing if it did not
    // parse.
    if (width == 0 || height == 0) {
        return parsed ? SizePiece(targetWidth, targetHeight) : std::string();
    }
    // A target without area has no shape to fit into.
    if (!parsed || targetWidth <= 0 || targetHeight <= 0) {
        return {};
    }
    const int pixelNum = source.GetPixelAspectNum();
    const int pixelDen = source.GetPixelAspectDen();
    // Non-square source pixels change the shape: 720x576 with 16:15 pixels becomes 11520x8640,
    // which is 4:3.
    if (pixelNum > 0 && pixelDen > 0) {
        width *= pixelNum;
        height *= pixelDen;
    }
    if (!EncoderCommand::AspectAgrees(frameSize, aspect)) {
        // The target's pixels are not square: widen or narrow the source to the shape its
        // pixels take in the target. The ratio and the aspect are single precision, the
        // product and quotient double: 640 x 1.5 / 1.7777778 is then 539.99999, truncated
        // to 539, where single precision throughout would round to 540.
        const float ratio = static_cast<float>(targetWidth) / static_cast<float>(targetHeight);
        const float target = EncoderCommand::ParseAspect(aspect);
        if (target == 0.0f) {
            return {};
        }
        const double fitted = static_cast<double>(width) * ratio / target;
        if (!(fitted > static_cast<double>(INT_MIN) - 1.0 &&
              fitted < static_cast<double>(INT_MAX) + 1.0)) {
            return {};
        }
        width = static_cast<Int64>(fitted);
    }
    if (width <= 0 || height <= 0 || width > INT_MAX || height > INT_MAX) {
        return {};
    }

    const Int64 tw = targetWidth;
    const Int64 th = targetHeight;
    // Both sizes are reduced to their shapes. 1280x720 into 640*360 is 16:9 both ways, so the
    // target size goes out as is.
    const int targetGcd = EncoderCommand::GreatestCommonDivisor(targetWidth, targetHeight);
    const int sourceGcd =
        EncoderCommand::GreatestCommonDivisor(static_cast<int>(width), static_cast<int>(height));
    if (tw / targetGcd == width / sourceGcd && th / targetGcd == height / sourceGcd) {
        return SizePiece(tw, th);
    }

    // True when the target is wider in shape than the source.
    const bool targetWider = static_cast<double>(tw) / static_cast<double>(th) >
                             static_cast<double>(width) / static_cast<double>(height);
    Int64 sizeWidth = tw;
    Int64 sizeHeight = th;
    Int64 top = 0;
    Int64 bottom = 0;
    Int64 left = 0;
    Int64 right = 0;
    // Letterbox into a wider target: full height, bars left and right. 1440x1080 into 1920*1080
    // scales to 1440 wide, with bands of 240 on each side.
    if (mode == FitMode::Letterbox && targetWider) {
        const Int64 scaled = th * width / height;
        SplitBand((tw - scaled) / 2, left, right);
        sizeWidth = EvenUp(scaled);
    } else if (mode == FitMode::Letterbox) {
        sizeHeight = EvenUp(tw * height / width);
        SplitBand((th - sizeHeight) / 2, top, bottom);
    } else if (targetWider) {
        // Crop into a wider target: the source is scaled to the target's width and the extra
        // height is cut off top and bottom.
        sizeHeight = EvenUp(tw * height / width);
        SplitBand((sizeHeight - th) / 2, top, bottom);
    } else {
        sizeWidth = EvenUp(th * width / height);
        SplitBand((sizeWidth - tw) / 2, right, left);
    }
    // Shapes a pixel apart would get one 2-pixel band on one side only (a half-difference of
    // 1 splits as 0 and 2), a bar a player shows and a pixel shape off by that much: the
    // picture fills the target instead.
    if (top + bottom + left + right == 2) {
        return SizePiece(tw, th);
    }
    // The 64-bit values are checked here because the pieces are written as int-sized text.
    for (const Int64 value : {sizeWidth, sizeHeight, top, bottom, left, right}) {
        if (!FitsInt(value)) {
            return {};
        }
    }

    using std::to_string;
    // Letterbox bands are padding filled with black.
    if (mode == FitMode::Letterbox) {
        return SizePiece(sizeWidth, sizeHeight) + Bands({{Words::kPadTop, to_string(top)},
                                                         {Words::kPadBottom, to_string(bottom)},
                                                         {Words::kPadLeft, to_string(left)},
                                                         {Words::kPadRight, to_string(right)},
                                                         {Words::kPadColour, "000000"}});
    }
    return SizePiece(sizeWidth, sizeHeight) + Bands({{Words::kCropTop, to_string(top)},
                                                     {Words::kCropBottom, to_string(bottom)},
                                                     {Words::kCropLeft, to_string(left)},
                                                     {Words::kCropRight, to_string(right)}});
}

// The value, or the source's own fact when the value is empty or exactly "original".
std::string ValueOrSource(const std::string& value, const std::string& sourceText) {
    // The check for "original" is case-sensitive here, unlike the frame-size and video checks
    // below.
    return value.empty() || value == Words::kOriginalValue ? sourceText : value;
}

void AddAudioPieces(PieceList& pieces, const SourceFacts& source, const ProfileParameters& p) {
    // A disabled audio track or a source without audio streams gives only the no-audio piece.
    if (p.disableAudio != 0 || source.GetAudioStreamCount() <= 0) {
        pieces.Add(Words::kNoAudio);
        return;
    }
    // An empty bitrate, or the default word, leaves the encoder's own bitrate; the original word
    // takes the first audio stream's, and is skipped if that is unknown.
    if (!p.audioBitrate.empty() && p.audioBitrate != Words::kDefaultValue) {
        const std::string bitrate = p.audioBitrate == Words::kOriginalValue
                                        ? source.GetAudioBitRateText(0)
                                        : p.audioBitrate;
        if (!bitrate.empty()) {
            pieces.AddOption(Words::kAudioBitRate, bitrate);
        }
    }
    // Channels and sample rate default to the first audio stream's facts, and are left out when
    // those are unknown.
    const std::string channels = ValueOrSource(p.audioChannels, source.GetChannelsText(0));
    if (!channels.empty()) {
        pieces.AddOption(Words::kAudioChannels, channels);
    }
    const std::string rate = ValueOrSource(p.audioFrequency, source.GetSampleRateText(0));
    if (!rate.empty()) {
        pieces.AddOption(Words::kSampleRate, rate);
    }
    if (!p.audioFormat.empty()) {
        pieces.AddOption(Words::kAudioCodec, p.audioFormat);
    }
    // The original word for volume means no volume piece at all.
    if (!p.audioVolume.empty() && p.audioVolume != Words::kOriginalValue) {
        pieces.AddOption(Words::kVolume, p.audioVolume);
    }
}

// Any aspect other than the default word (in any case) goes out as given. The default word becomes
// the target's W:H, taken from the source when the frame size is exactly the original word, and
// nothing when no positive size is known.
void AddAspectPiece(PieceList& pieces, const SourceFacts& source, const ProfileParameters& p) {
    if (p.aspect.empty()) {
        return;
    }
    if (!EqualsIgnoreCase(p.aspect, Words::kDefaultValue)) {
        pieces.AddOption(Words::kAspect, p.aspect);
        return;
    }
    int width = 0;
    int height = 0;
    if (p.frameSize == Words::kOriginalValue) {
        width = source.GetWidth();
        height = source.GetHeight();
    } else {
        EncoderCommand::ParseFrameSize(p.frameSize, width, height);
    }
    if (width > 0 && height > 0) {
        pieces.AddOption(Words::kAspect, std::to_string(width) + ":" + std::to_string(height));
    }
}

void AddFrameSizePieces(PieceList& pieces, const SourceFacts& source, const ProfileParameters& p) {
    if (p.frameSize.empty()) {
        return;
    }
    const std::string sourceSize = source.GetFrameSizeText();
    // The original word, in any case, asks for the source's own size as the target.
    const std::string target =
        EqualsIgnoreCase(p.frameSize, Words::kOriginalValue) ? sourceSize : p.frameSize;
    int width = 0;
    int height = 0;
    // A size that is not W*H with both numbers above 0 is no size at all: fitting into it
    // would divide by zero, and no encoder takes it.
    if (!EncoderCommand::ParseFrameSize(target, width, height) || width <= 0 || height <= 0) {
        return;
    }
    // With no known source size nothing is fitted: the target size goes out as is.
    if (sourceSize.empty()) {
        pieces.Add(SizePiece(width, height));
        return;
    }
    std::string aspect = p.aspect;
    // The default aspect becomes the target's own W:H, which AspectAgrees always matches, so the
    // source is not widened or narrowed.
    if (EqualsIgnoreCase(p.aspect, Words::kDefaultValue)) {
        aspect = std::to_string(width) + ":" + std::to_string(height);
    }
    // Resize method "2" or empty letterboxes, "3" crops, and any other value stretches.
    if (p.resizeMethod.empty() || p.resizeMethod == "2") {
        pieces.Add(EncoderCommand::LetterboxSizeOption(source, target, aspect));
    } else if (p.resizeMethod == "3") {
        pieces.Add(EncoderCommand::CropSizeOption(source, target, aspect));
    } else {
        pieces.Add(EncoderCommand::StretchSizeOption(source, target, aspect));
    }
    // The interlace pieces only follow a size piece; a profile without a usable size gets neither.
    if (p.interlace == "1") {
        pieces.Add(Words::kInterlaced);
    } else if (p.interlace == "2") {
        pieces.Add(Words::kDeinterlace);
    }
}

void AddVideoPieces(PieceList& pieces, const SourceFacts& source, const ProfileParameters& p) {
    // A disabled video track or a source without video streams gives only the no-video piece.
    if (p.disableVideo != 0 || source.GetVideoStreamCount() <= 0) {
        pieces.Add(Words::kNoVideo);
        return;
    }
    // The same-quality word asks for same quality; the original word takes the first video
    // stream's bitrate, skipped when unknown or "0"; the default word or an empty value adds
    // nothing.
    if (EqualsIgnoreCase(p.videoBitrate, Words::kSameQualityValue)) {
        pieces.Add(Words::kSameQuality);
    } else if (EqualsIgnoreCase(p.videoBitrate, Words::kOriginalValue)) {
        const std::string bitrate = source.GetVideoBitRateText(0);
        if (!bitrate.empty() && bitrate != "0") {
            pieces.AddOption(Words::kVideoBitRate, bitrate);
        }
    } else if (!p.videoBitrate.empty() && !EqualsIgnoreCase(p.videoBitrate, Words::kDefaultValue)) {
        pieces.AddOption(Words::kVideoBitRate, p.videoBitrate);
    }
    if (!p.videoCompression.empty()) {
        pieces.AddOption(Words::kVideoCodec, p.videoCompression);
    }
    // The original word takes the first video stream's frame rate, left out when unknown.
    if (EqualsIgnoreCase(p.frameRate, Words::kOriginalValue)) {
        const std::string rate = source.GetFrameRateText(0);
        if (!rate.empty()) {
            pieces.AddOption(Words::kFrameRate, rate);
        }
    } else if (!p.frameRate.empty()) {
        pieces.AddOption(Words::kFrameRate, p.frameRate);
    }
    // The aspect piece comes before the size piece, as the aspect is decided on its own.
    AddAspectPiece(pieces, source, p);
    AddFrameSizePieces(pieces, source, p);
}

// An empty value leaves out both the word and the value.
void AddIfSet(PieceList& pieces, std::string_view word, const std::string& value) {
    if (!value.empty()) {
        pieces.AddOption(word, value);
    }
}

}  // namespace

// Pieces go in a fixed order: quoted encoder path, input, audio, extra arguments, tag, pass,
// video, format, coder, level, size limit, then overwrite, and the quoted output path last.
std::string EncoderCommand::BuildCommandLine(const SourceFacts& source,
                                             const std::string& outputPath,
                                             const ProfileParameters& parameters) {
    PieceList pieces;
    pieces.Add(CCommandLineUtil::QuoteArgument(GetEncoderPath()));
    pieces.AddOption(Words::kInput, CCommandLineUtil::QuoteArgument(source.GetPath()));
    AddAudioPieces(pieces, source, parameters);
    // Extra arguments are passed as written, unquoted.
    if (!parameters.additionalArguments.empty()) {
        pieces.Add(parameters.additionalArguments);
    }
    AddIfSet(pieces, Words::kVideoTag, parameters.videoTag);
    AddIfSet(pieces, Words::kPass, parameters.pass);
    AddVideoPieces(pieces, source, parameters);
    AddIfSet(pieces, Words::kFormat, parameters.format);
    AddIfSet(pieces, Words::kCoder, parameters.coder);
    AddIfSet(pieces, Words::kLevel, parameters.level);
    // A size limit of 0 or less means no limit piece.
    if (parameters.sizeLimit > 0) {
        pieces.AddOption(Words::kSizeLimit, std::to_string(parameters.sizeLimit));
    }
    pieces.Add(Words::kOverwrite);
    return pieces.Close(CCommandLineUtil::QuoteArgument(outputPath));
}

std::string EncoderCommand::GetEncoderPath() {
    // The encoder is expected beside the application.
    return CAppUtil::GetAppPath() + "/" + std::string(EncoderContract::PROGRAM_NAME);
}

// Succeeds whenever a star follows at least one character, even if a number does not parse and
// stays 0, so callers check for sizes above 0 themselves.
bool EncoderCommand::ParseFrameSize(const std::string& text, int& width, int& height) {
    width = 0;
    height = 0;
    const auto star = text.find('*');
    if (star == std::string::npos || star == 0) {
        return false;
    }
    width = CStringUtil::ToInt(text.substr(0, star), 0);
    height = CStringUtil::ToInt(text.substr(star + 1), 0);
    return true;
}

// "16:9" gives 1.7778 and "4:0" gives 0. Other text is read as a decimal; a value that is not
// finite or too big for a float also gives 0, which FitFrame takes as no aspect.
float EncoderCommand::ParseAspect(const std::string& text) {
    const auto colon = text.find(':');
    if (colon != std::string::npos && colon > 0) {
        const int left = CStringUtil::ToInt(text.substr(0, colon), 0);
        const int right = CStringUtil::ToInt(text.substr(colon + 1), 0);
        return right == 0 ? 0.0f : static_cast<float>(left) / static_cast<float>(right);
    }
    const double value = CStringUtil::ToDouble(text, 0.0);
    if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max()) {
        return 0.0f;
    }
    return static_cast<float>(value);
}

// A missing or unparsable size or aspect counts as agreeing. 720*576 is 1.25, so "5:4" agrees and
// "16:9" (1.778) does not; the tolerance is 0.05.
bool EncoderCommand::AspectAgrees(const std::string& frameSize, const std::string& aspect) {
    int width = 0;
    int height = 0;
    if (frameSize.empty() || aspect.empty() || !ParseFrameSize(frameSize, width, height) ||
        height == 0) {
        return true;
    }
    const float shape = static_cast<float>(width) / static_cast<float>(height);
    return std::fabs(ParseAspect(aspect) - shape) < 0.05;
}

// Euclid's method. For 1920 and 1080 the remainders run 1080, 840, 240, 120, 0, giving 120; with a
// 0 the other value comes back.
int EncoderCommand::GreatestCommonDivisor(int a, int b) {
    // 64 bits: INT_MIN % -1 would overflow in 32. Every value met is an input or a remainder
    // smaller than one, so the result fits back.
    Int64 x = a;
    Int64 y = b;
    while (x != 0) {
        const Int64 remainder = y % x;
        y = x;
        x = remainder;
    }
    return static_cast<int>(y);
}

// Stretching ignores the source and the aspect: the target size as is, or an empty piece if it
// does not parse.
std::string EncoderCommand::StretchSizeOption(const SourceFacts&, const std::string& frameSize,
                                              const std::string&) {
    int width = 0;
    int height = 0;
    return ParseFrameSize(frameSize, width, height) ? SizePiece(width, height) : std::string();
}

std::string EncoderCommand::LetterboxSizeOption(const SourceFacts& source,
                                                const std::string& frameSize,
                                                const std::string& aspect) {
    // The bands are padding.
    return FitFrame(source, frameSize, aspect, FitMode::Letterbox);
}

std::string EncoderCommand::CropSizeOption(const SourceFacts& source, const std::string& frameSize,
                                           const std::string& aspect) {
    // The bands are cuts.
    return FitFrame(source, frameSize, aspect, FitMode::Crop);
}
