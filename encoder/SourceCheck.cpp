/*
 * Learns the source's facts once per run and caches the result code and MediaInfo. When facts
 * handed over in the environment match the file's stamp, they are used; otherwise a bounded
 * MediaProbe reads the file. Read must come first. Reader, GetRefusal, GetKnownDuration and
 * AddInputOptions all consult the cached m_result and m_info, so calling them earlier sees -1 and
 * an empty info.
 */
#include "encoder/SourceCheck.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>

#include "contract/EncoderContract.h"
#include "contract/SourceFactsLine.h"
#include "media/InputPolicy.h"
#include "media/MediaProbe.h"
#include "mvutil/CFileUtil.h"

SourceCheck::SourceCheck(int probeDeadlineMs, std::string handedFacts)
    : m_deadlineMs(probeDeadlineMs), m_handedFacts(std::move(handedFacts)) {}

std::string SourceCheck::HandedFacts() {
    const char* handed = std::getenv(EncoderContract::SOURCE_FACTS_VARIABLE.data());
    return handed != nullptr ? std::string(handed) : std::string();
}

bool SourceCheck::TakeHandedFacts(const std::string& path) {
    SourceFactsLine::Facts facts;
    if (m_handedFacts.empty() || !SourceFactsLine::Parse(m_handedFacts, facts)) {
        return false;
    }
    // Facts of another file, or of this one before it changed, are no facts of the source; a
    // demuxer outside the policy is not taken from anyone.
    const CFileUtil::FileStamp stamp = CFileUtil::GetFileStamp(path);
    // A negative stamp size is refused, and so is any difference in device, inode, size or
    // modification time, so facts of a replaced or edited file fall back to the probe.
    if (stamp.size < 0 || stamp.device != facts.device || stamp.inode != facts.inode ||
        stamp.size != facts.size || stamp.modifiedNs != facts.modifiedNs ||
        !InputPolicy::IsAllowed(facts.demuxer)) {
        return false;
    }
    m_info.Reset(path);
    m_info.SetFormatNames(facts.demuxer, std::string());
    // Seconds become microseconds, so 12.5 s is stored as 12500000. The rates and dimensions the
    // facts lack are given as 0.
    m_info.SetContainer(facts.size, 0, static_cast<std::int64_t>(facts.duration * 1e6));
    for (const SourceFactsLine::Facts::Stream& video : facts.video) {
        m_info.AddVideoStream(video.decodable, 0, 0, 0, video.codec);
    }
    for (const SourceFactsLine::Facts::Stream& audio : facts.audio) {
        m_info.AddAudioStream(audio.decodable, 0, 0, 0, std::string(), audio.isDefault,
                              audio.codec);
    }
    for (const SourceFactsLine::Facts::Stream& subtitle : facts.subtitles) {
        SubtitleStreamInfo stream;
        stream.streamNumber = subtitle.number;
        stream.decoderPresent = subtitle.decodable;
        stream.codecName = subtitle.codec;
        stream.kind = subtitle.kind;
        stream.isDefault = subtitle.isDefault;
        m_info.AddSubtitleStream(stream);
    }
    return true;
}

int SourceCheck::Read(const std::string& path) {
    // A second call returns the first result whatever path it is given, which is why the Reader
    // lambda compares the path with m_path.
    if (m_read) {
        return m_result;
    }
    m_read = true;
    m_path = path;
    std::error_code ignored;
    // Anything but a regular file keeps m_result at -1, so a pipe or a device is never consumed
    // before ffmpeg reads it.
    if (!std::filesystem::is_regular_file(path, ignored)) {
        return m_result;
    }
    if (TakeHandedFacts(path)) {
        m_handed = true;
        m_result = 0;
        return m_result;
    }
    MediaProbe::Limits limits;
    limits.deadlineMs = m_deadlineMs;
    m_result = MediaProbe::Probe(path, m_info, limits);
    return m_result;
}

OptionTranslator::SourceReader SourceCheck::Reader() {
    return [this](const std::string& path, MediaInfo& info) {
        const int result = Read(path);
        // Facts are copied only for the path that was read. An earlier failure passes its own code
        // through, and a success for another path turns into -1.
        if (result == 0 && path == m_path) {
            info = m_info;
            return 0;
        }
        return result == 0 ? -1 : result;
    };
}

std::string SourceCheck::GetRefusal() const {
    switch (m_result) {
        case MediaProbe::kRefusedPlaylist:
        case MediaProbe::kRefusedDevice:
        case MediaProbe::kRefusedNetwork:
        case MediaProbe::kRefusedKind:
        case MediaProbe::kTimedOut:
        case MediaProbe::kTooLarge:
        case MediaProbe::kPictureTooLarge:
            // Only these codes stop the run. Other failures, such as -1, give an empty string, so
            // ffmpeg may still try the source.
            return m_path + ": " + MediaProbe::DescribeResult(m_result);
        default:
            return {};
    }
}

double SourceCheck::GetKnownDuration() const {
    // A duration equal to kFallbackDuration is not a measured length, so it also gives 0.
    return m_result == 0 && m_info.GetDuration() != MediaInfo::kFallbackDuration
               ? m_info.GetDuration()
               : 0.0;
}

void SourceCheck::AddInputOptions(std::vector<std::string>& arguments) const {
    const auto input = std::find(arguments.begin(), arguments.end(), std::string("-i"));
    if (input == arguments.end()) {
        return;
    }
    const std::vector<std::string> options =
        InputPolicy::FfmpegInputOptions(m_result == 0 ? m_info.GetFormatName() : std::string());
    // Inserting before the iterator puts the options ahead of "-i", where ffmpeg takes them as
    // input options.
    arguments.insert(input, options.begin(), options.end());
}
