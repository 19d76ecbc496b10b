/*
 * Holds the probe's facts and renders them as text. It is filled in the header's order: Reset
 * clears every field, then SetContainer, then each stream. Each stream's number is its map's size
 * at insertion, so each kind counts 0, 1, 2 in the order added. The text getters look a stream up
 * by that number and give an empty string when it is absent.
 */
#include "media/MediaInfo.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "mvutil/CStringBuilder.h"

namespace {

// A value beyond int saturates: 3,000,000,000 becomes INT_MAX.
int ClampToInt(int64_t value) {
    return static_cast<int>(std::clamp<int64_t>(value, INT_MIN, INT_MAX));
}

int AbsoluteSize(int value) {
    // std::abs(INT_MIN) has no int result, so INT_MIN maps to INT_MAX.
    return value == INT_MIN ? INT_MAX : std::abs(value);
}

// "%.*f" of the value, but always with "." as the decimal mark: printf follows the process's
// locale, which a window toolkit switches to the user's.
std::string FixedText(double value, int decimals) {
    // Room for every digit of the largest double and the decimals.
    std::array<char, 400> buffer{};
    // to_chars ignores the locale. On failure the result is an empty string.
    const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                       std::chars_format::fixed, decimals);
    return written.ec == std::errc() ? std::string(buffer.data(), written.ptr) : std::string();
}

// The whole part of a bit rate; a 64-bit rate from a damaged header would not fit "%d".
std::string WholeNumberText(double value) {
    // Adding 0.0 turns the -0.0 that trunc gives for values like -0.5 into 0.0, so the result is
    // "0", not "-0". For example, 128000.9 gives "128000".
    return FixedText(std::trunc(value) + 0.0, 0);
}

std::string IntText(int value) {
    // "%d" prints no decimal mark, so the locale cannot change it.
    return CStringBuilder().AppendEx("%d", value)->ToCString();
}

template <typename Info>
const Info* Find(const std::map<int, Info>& streams, int stream) {
    // The pointer stays valid only while the map is unchanged.
    const auto found = streams.find(stream);
    return found == streams.end() ? nullptr : &found->second;
}

}  // namespace

std::string MediaInfo::GetFrameSizeText() const {
    if (m_width <= 0 || m_height <= 0) {
        return {};
    }
    // For example, "1920*1080".
    return CStringBuilder().AppendEx("%d*%d", m_width, m_height)->ToCString();
}

std::string MediaInfo::GetVideoBitRateText(int stream) const {
    const VideoStreamInfo* info = Find(m_videoStreams, stream);
    return info ? WholeNumberText(info->bitRate) : std::string();
}

std::string MediaInfo::GetFrameRateText(int stream) const {
    const VideoStreamInfo* info = Find(m_videoStreams, stream);
    if (!info || info->GetFrameRate() <= 0.0) {
        return {};
    }
    // For example, 29.97 gives "29.970".
    return FixedText(info->GetFrameRate(), 3);
}

std::string MediaInfo::GetAudioBitRateText(int stream) const {
    const AudioStreamInfo* info = Find(m_audioStreams, stream);
    return info ? WholeNumberText(info->bitRate) : std::string();
}

std::string MediaInfo::GetChannelsText(int stream) const {
    const AudioStreamInfo* info = Find(m_audioStreams, stream);
    return info ? IntText(info->channels) : std::string();
}

std::string MediaInfo::GetSampleRateText(int stream) const {
    const AudioStreamInfo* info = Find(m_audioStreams, stream);
    return info ? IntText(info->sampleRate) : std::string();
}

int MediaInfo::HasVideoDecoder(int stream) const {
    const VideoStreamInfo* info = Find(m_videoStreams, stream);
    return info ? info->decoderPresent : 0;
}

int MediaInfo::HasAudioDecoder(int stream) const {
    const AudioStreamInfo* info = Find(m_audioStreams, stream);
    return info ? info->decoderPresent : 0;
}

void MediaInfo::Reset(const std::string& path) {
    m_path = path;
    // The empty stamp, until SetFileStamp gives one.
    m_stamp = CFileUtil::FileStamp();
    m_fileSize = 0;
    m_duration = kFallbackDuration;
    m_durationKnown = false;
    m_bitRate = 0;
    m_width = 0;
    m_height = 0;
    m_pixelAspectNum = 0;
    m_pixelAspectDen = 0;
    m_formatName.clear();
    m_formatLongName.clear();
    m_videoStreams.clear();
    m_audioStreams.clear();
    m_subtitleStreams.clear();
}

void MediaInfo::SetContainer(int64_t fileSizeBytes, int64_t bitRate, int64_t durationMicroseconds) {
    // Bytes to KiB, remainder dropped: 1,500,000 bytes gives 1464.
    m_fileSize = fileSizeBytes > 0 ? ClampToInt(fileSizeBytes / 1024) : 0;
    m_bitRate = ClampToInt(bitRate);
    // An unknown duration arrives as the library's most negative timestamp.
    m_durationKnown = durationMicroseconds > 0;
    m_duration =
        m_durationKnown ? static_cast<double>(durationMicroseconds) * 1e-6 : kFallbackDuration;
}

void MediaInfo::AddVideoStream(int decoderPresent, int64_t bitRate, int frameRateNum,
                               int frameRateDen, const std::string& codecName) {
    VideoStreamInfo info;
    // The count before insertion, so the first video stream is 0.
    info.streamNumber = GetVideoStreamCount();
    info.decoderPresent = decoderPresent;
    // The container's rate goes through uint32_t, so a negative clamped value reads as its
    // unsigned 32-bit value.
    info.bitRate = bitRate > 1 ? static_cast<double>(bitRate)
                               : static_cast<double>(static_cast<uint32_t>(m_bitRate));
    info.frameRateNum = frameRateNum;
    info.frameRateDen = frameRateDen;
    info.codecName = codecName;
    m_videoStreams.emplace(info.streamNumber, info);
}

void MediaInfo::SetPicture(int width, int height, int pixelAspectNum, int pixelAspectDen) {
    // A negative size from the library is kept positive: -1080 gives 1080.
    m_width = AbsoluteSize(width);
    m_height = AbsoluteSize(height);
    m_pixelAspectNum = pixelAspectNum;
    m_pixelAspectDen = pixelAspectDen;
}

void MediaInfo::AddAudioStream(int decoderPresent, int64_t bitRate, int sampleRate, int channels,
                               const std::string& language, int isDefault,
                               const std::string& codecName) {
    AudioStreamInfo info;
    info.streamNumber = GetAudioStreamCount();
    info.decoderPresent = decoderPresent;
    info.bitRate = static_cast<double>(bitRate);
    info.sampleRate = sampleRate;
    info.channels = channels;
    info.language = language;
    info.isDefault = isDefault;
    info.codecName = codecName;
    m_audioStreams.emplace(info.streamNumber, info);
}

void MediaInfo::SetFormatNames(const std::string& name, const std::string& longName) {
    m_formatName = name;
    m_formatLongName = longName;
}

void MediaInfo::AddSubtitleStream(const SubtitleStreamInfo& stream) {
    SubtitleStreamInfo info = stream;
    // Replaces whatever number the given info carried.
    info.streamNumber = static_cast<int>(m_subtitleStreams.size());
    m_subtitleStreams.emplace(info.streamNumber, info);
}
