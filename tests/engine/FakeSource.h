/*
 * Gives engine tests a fixed SourceFacts implementation. Each public field holds a default that a
 * test can overwrite before it hands the object to the code under test, and each getter returns
 * its field as it stands. The two private helpers decide the per-stream text queries from the
 * stream index and the count of streams of that kind.
 */
#pragma once

#include <string>

#include "media/SourceFacts.h"

// A plain record of source facts. Text queries answer for stream 0 of a kind the source has,
// and give empty text otherwise, as the media probe does.
struct FakeSource : SourceFacts {
    std::string path = "/clips/a.dat";
    int width = 640;
    int height = 480;
    int pixelAspectNum = 0;
    int pixelAspectDen = 0;
    int videoStreams = 1;
    int audioStreams = 1;
    std::string videoBitRate = "1500000";
    std::string frameRate = "25.000";
    std::string audioBitRate = "192000";
    std::string channels = "2";
    std::string sampleRate = "48000";

    std::string GetPath() const override { return path; }
    int GetWidth() const override { return width; }
    int GetHeight() const override { return height; }
    int GetPixelAspectNum() const override { return pixelAspectNum; }
    int GetPixelAspectDen() const override { return pixelAspectDen; }
    int GetVideoStreamCount() const override { return videoStreams; }
    int GetAudioStreamCount() const override { return audioStreams; }
    // Joins the sides with "*", so the defaults give 640*480; a side of zero or less gives empty
    // text instead.
    std::string GetFrameSizeText() const override {
        return width > 0 && height > 0 ? std::to_string(width) + "*" + std::to_string(height)
                                       : std::string();
    }
    std::string GetVideoBitRateText(int stream) const override {
        return Video(stream, videoBitRate);
    }
    std::string GetFrameRateText(int stream) const override { return Video(stream, frameRate); }
    std::string GetAudioBitRateText(int stream) const override {
        return Audio(stream, audioBitRate);
    }
    std::string GetChannelsText(int stream) const override { return Audio(stream, channels); }
    std::string GetSampleRateText(int stream) const override { return Audio(stream, sampleRate); }

private:
    // Any stream index other than 0, or a videoStreams count of zero or less, yields empty text,
    // so setting videoStreams to 0 blanks every video text query at once.
    std::string Video(int stream, const std::string& text) const {
        return stream == 0 && videoStreams > 0 ? text : std::string();
    }
    std::string Audio(int stream, const std::string& text) const {
        return stream == 0 && audioStreams > 0 ? text : std::string();
    }
};
