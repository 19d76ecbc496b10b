#pragma once

#include <cstdint>
#include <string>

#include "media/FrameGrabber.h"
#include "media/MediaInfo.h"
#include "mvutil/CFileUtil.h"

// What one reading of a source found: the probe's facts and a picture from about a tenth into
// the file. Made on a reading thread and only read once handed over.
struct SourceReading {
    // The reading's number; a later reading of the same reader has a larger one.
    std::uint64_t ticket = 0;
    std::string path;
    // The file as it stood when the reading began: a file changed since has another stamp, and
    // the reading no longer speaks for it.
    CFileUtil::FileStamp stamp;
    // MediaProbe::Probe's result: 0 when the facts were read.
    int probeResult = 0;
    MediaInfo info;
    FrameGrabber::Result pictureResult = FrameGrabber::Result::NoPicture;
    FrameGrabber::Picture picture;

    bool IsReadable() const { return probeResult == 0; }
};
