#pragma once

#include <string>
#include <vector>

#include "support/Shell.h"

class TempDir;

// Sources that try to make a reader open something else: lists disguised as videos that name a
// private file, a FIFO or themselves, and a picture whose name is a sequence pattern beside
// numbered pictures. Made at test time inside a folder of the test's own.
namespace hostile {

struct Sources {
    std::string privateFolder;  // what must never be opened: <folder>/private
    std::string hlsAsMp4;       // an HLS playlist named .mp4 that names private/secret.ts
    std::string concatAsMp4;    // an ffconcat list named .mp4 that names private/secret.mp4
    std::string fifoPlaylist;   // an HLS playlist that names the FIFO private/seg.ts
    std::string selfPlaylist;   // an HLS master list that names itself
    std::string pattern;        // "frame%d.png", beside frame1.png ... frame3.png
};

// Makes them under dir; false when ffmpeg could not make the media they name.
bool Make(const TempDir& dir, Sources& sources);
// The disguised lists, by a name for traces.
std::vector<std::pair<std::string, std::string>> Lists(const Sources& sources);

// Runs a shell command under strace and gives every path it (or a child) tried to open.
std::vector<std::string> OpenedPaths(const std::string& command, ShellRunApart& run);

}  // namespace hostile
