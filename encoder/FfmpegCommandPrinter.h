#pragma once

#include <string>
#include <vector>

// The ffmpeg command a run of `convert` would execute for its words, as one line for a POSIX
// shell, so that a user can paste it and get the same file: built by the run's own translation
// with the run's own source reader (the same streams, tags and subtitles), without the progress
// pipe the run reads and with the output's real name. A two-pass run is both passes, joined by
// "&&", with the pass log in a private folder made by mktemp.
class FfmpegCommandPrinter {
public:
    // 0 with the line in `line` (no line end), or -1 with the reason in `error` when the words
    // are refused as a run would refuse them. ffmpeg is the program's path as a run finds it.
    static int Format(const std::vector<std::string>& words, const std::string& ffmpeg,
                      std::string& line, std::string& error);
    // The word as the shell reads it back: bare when it holds only safe characters, else in
    // single quotes.
    static std::string Quote(const std::string& word);
};
