#pragma once

#include <string>
#include <vector>

#include "encoder/OptionTranslator.h"
#include "media/MediaInfo.h"

// What `convert` learns of its source before ffmpeg runs: one bounded probe of a regular file
// (a pipe or a device is never read twice, as ffmpeg must have all of it), whose facts serve
// the stream mapping, the input policy's options on ffmpeg's line and the check of the output's
// length afterwards.
class SourceCheck {
public:
    explicit SourceCheck(int probeDeadlineMs);

    // Probes the source the first time it is asked for; later calls give the same result.
    // Returns 0 when its facts are known.
    int Read(const std::string& path);
    // The reader the translator takes: the same facts, probed once.
    OptionTranslator::SourceReader Reader();

    // Why the source must not reach ffmpeg at all (a kind the input policy refuses, a probe
    // that ran out of time or room), in a sentence naming it; empty when it may.
    std::string GetRefusal() const;
    // The source's length in seconds when the probe knew it, else 0.
    double GetKnownDuration() const;

    // Puts the input policy's options before the "-i" of ffmpeg's arguments.
    void AddInputOptions(std::vector<std::string>& arguments) const;

private:
    int m_deadlineMs;
    bool m_read = false;
    int m_result = -1;
    std::string m_path;
    MediaInfo m_info;
};
