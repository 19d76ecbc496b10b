#pragma once

#include <string>

class MediaInfo;

// How a run of `convert` reads the facts of its source for the stream mapping, shared by the run
// and by the printed ffmpeg command, so that both choose the same streams.
class SourceFileReader {
public:
    // Probes a regular file (0 with the facts, as MediaProbe::Probe); -1 for anything else: from
    // a pipe or a device the probe would take what ffmpeg must read.
    static int Read(const std::string& path, MediaInfo& info);
};
