#pragma once

#include <string>
#include <vector>

// The container ffmpeg chooses for an output name when none is named: the media library's own
// choice, so that an output's container is judged before ffmpeg is started.
class MuxerGuess {
public:
    // The muxer's name for the file name ("mp4" for "a.mp4", "image2" for "a.png"); empty
    // when the name's ending is none the library knows.
    static std::string ForFileName(const std::string& name);
    // The video codec the library chooses for the name with that muxer when none is named
    // ("png" for "a.png" with "image2", which goes by the name's ending), empty when none.
    static std::string VideoCodecFor(const std::string& muxer, const std::string& name);
    // Every ending (lower case) that a muxer of the library names as its own.
    static std::vector<std::string> ListExtensions();
};
