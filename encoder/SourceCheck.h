#pragma once

#include <string>
#include <vector>

#include "encoder/OptionTranslator.h"
#include "media/MediaInfo.h"

// What `convert` learns of its source before ffmpeg runs: one bounded probe of a regular file
// (a pipe or a device is never read twice, as ffmpeg must have all of it), whose facts serve
// the stream mapping, the input policy's options on ffmpeg's line and the check of the output's
// length afterwards. Facts the engine handed over from its own probe stand in for the probe
// when they are of this very file as it stands and name a demuxer the input policy allows.
class SourceCheck {
public:
    // handedFacts: SourceFactsLine::Format's line, or empty.
    explicit SourceCheck(int probeDeadlineMs, std::string handedFacts = {});
    // The facts the engine handed over in the environment; empty when none.
    static std::string HandedFacts();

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
    // Whether the handed facts were taken instead of a probe.
    bool IsHanded() const { return m_handed; }

    // Puts the input policy's options before the "-i" of ffmpeg's arguments.
    void AddInputOptions(std::vector<std::string>& arguments) const;

private:
    // Takes the handed facts for the file at path; false when they do not speak for it.
    bool TakeHandedFacts(const std::string& path);

    int m_deadlineMs;
    std::string m_handedFacts;
    bool m_handed = false;
    bool m_read = false;
    int m_result = -1;
    std::string m_path;
    MediaInfo m_info;
};
