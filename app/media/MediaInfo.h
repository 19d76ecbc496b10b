#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "media/AudioStreamInfo.h"
#include "media/SourceFacts.h"
#include "media/SubtitleStreamInfo.h"
#include "media/VideoStreamInfo.h"
#include "mvutil/CFileUtil.h"

// The probe's facts about one source file. MediaProbe::Probe fills it once; afterwards it is
// only read. Text queries address a stream by its number among the streams of its kind.
class MediaInfo : public SourceFacts {
public:
    // The duration reported when the container knows none and after every failed probe, so
    // that progress still has a scale.
    static constexpr double kFallbackDuration = 300.0;

    std::string GetPath() const override { return m_path; }
    int GetWidth() const override { return m_width; }
    int GetHeight() const override { return m_height; }
    int GetPixelAspectNum() const override { return m_pixelAspectNum; }
    int GetPixelAspectDen() const override { return m_pixelAspectDen; }
    int GetVideoStreamCount() const override { return static_cast<int>(m_videoStreams.size()); }
    int GetAudioStreamCount() const override { return static_cast<int>(m_audioStreams.size()); }

    std::string GetFrameSizeText() const override;
    std::string GetVideoBitRateText(int stream) const override;
    std::string GetFrameRateText(int stream) const override;
    std::string GetAudioBitRateText(int stream) const override;
    std::string GetChannelsText(int stream) const override;
    std::string GetSampleRateText(int stream) const override;
    // 1 when the stream exists and can be decoded, else 0.
    int HasVideoDecoder(int stream) const;
    int HasAudioDecoder(int stream) const;

    // KiB, remainder dropped; 0 when the container does not know its size.
    int GetFileSize() const { return m_fileSize; }
    // Seconds; never below or at 0 (kFallbackDuration stands in).
    double GetDuration() const { return m_duration; }
    // Whether the container stated the duration (false where kFallbackDuration stands in).
    bool IsDurationKnown() const { return m_durationKnown; }
    // The container's bits per second; 0 when unknown.
    int GetBitRate() const { return m_bitRate; }
    const std::map<int, VideoStreamInfo>& GetVideoStreams() const { return m_videoStreams; }
    const std::map<int, AudioStreamInfo>& GetAudioStreams() const { return m_audioStreams; }
    const std::string& GetFormatName() const { return m_formatName; }
    const std::string& GetFormatLongName() const { return m_formatLongName; }
    const std::map<int, SubtitleStreamInfo>& GetSubtitleStreams() const {
        return m_subtitleStreams;
    }

    // Filling, in this order: Reset, the container, then each stream in container order.
    void Reset(const std::string& path);
    void SetContainer(int64_t fileSizeBytes, int64_t bitRate, int64_t durationMicroseconds);
    // A video stream whose own bit rate is 0 or 1 (unknown) takes the container's.
    void AddVideoStream(int decoderPresent, int64_t bitRate, int frameRateNum, int frameRateDen,
                        const std::string& codecName = {});
    // The picture of the latest video stream wins; sizes are kept as absolute values.
    void SetPicture(int width, int height, int pixelAspectNum, int pixelAspectDen);
    void AddAudioStream(int decoderPresent, int64_t bitRate, int sampleRate, int channels,
                        const std::string& language = {}, int isDefault = 0,
                        const std::string& codecName = {});
    // The container format's short names ("mov,mp4,m4a,3gp,3g2,mj2") and its long name.
    void SetFormatNames(const std::string& name, const std::string& longName);
    // The stream number is given here; the rest is kept as it stands.
    void AddSubtitleStream(const SubtitleStreamInfo& stream);
    void SetFallbackDuration() {
        m_duration = kFallbackDuration;
        m_durationKnown = false;
    }
    // The file as it stood when the probe began (the empty stamp when the facts come from
    // elsewhere): whoever takes the facts later can tell whether they still speak for it.
    const CFileUtil::FileStamp& GetFileStamp() const { return m_stamp; }
    void SetFileStamp(const CFileUtil::FileStamp& stamp) { m_stamp = stamp; }

private:
    std::string m_path;
    CFileUtil::FileStamp m_stamp;
    int m_fileSize = 0;
    double m_duration = kFallbackDuration;
    bool m_durationKnown = false;
    int m_bitRate = 0;
    int m_width = 0;
    int m_height = 0;
    int m_pixelAspectNum = 0;
    int m_pixelAspectDen = 0;
    std::string m_formatName;
    std::string m_formatLongName;
    std::map<int, VideoStreamInfo> m_videoStreams;
    std::map<int, AudioStreamInfo> m_audioStreams;
    std::map<int, SubtitleStreamInfo> m_subtitleStreams;
};
