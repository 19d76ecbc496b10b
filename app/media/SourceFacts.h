#pragma once

#include <string>

// What the command builder needs to know about a source file. The media probe's MediaInfo
// answers it for real files; tests answer it with a plain record. Text queries address a
// stream by its number among the streams of its kind (0 is the first) and give empty text
// when there is no such stream or the fact is unknown.
class SourceFacts {
public:
    virtual ~SourceFacts() = default;

    virtual std::string GetPath() const = 0;
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    // The sample (pixel) aspect ratio; 0 when unknown.
    virtual int GetPixelAspectNum() const = 0;
    virtual int GetPixelAspectDen() const = 0;
    virtual int GetVideoStreamCount() const = 0;
    virtual int GetAudioStreamCount() const = 0;

    // "W*H" when both are above 0.
    virtual std::string GetFrameSizeText() const = 0;
    // Bits per second as a whole number.
    virtual std::string GetVideoBitRateText(int stream) const = 0;
    // "%.3f" frames per second, only when above 0.
    virtual std::string GetFrameRateText(int stream) const = 0;
    virtual std::string GetAudioBitRateText(int stream) const = 0;
    virtual std::string GetChannelsText(int stream) const = 0;
    virtual std::string GetSampleRateText(int stream) const = 0;
};
