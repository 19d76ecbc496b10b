/*
 * Builds files inside a caller's TempDir that point a media reader at places it should not open,
 * and records which paths a command actually opens. Make writes real media and a FIFO under
 * private/ first, then text lists under pub/ named like videos that refer back into private/ by
 * relative path, so each target exists when a reader follows it. OpenedPaths runs a command under
 * strace and returns the first quoted argument of each traced open call, for comparison with
 * privateFolder.
 */
#include "support/HostileMedia.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/Fixtures.h"
#include "support/TempDir.h"

namespace hostile {

bool Make(const TempDir& dir, Sources& sources) {
    std::filesystem::create_directories(dir.File("private"));
    std::filesystem::create_directories(dir.File("pub"));
    sources.privateFolder = dir.File("private");
    if (!fixtures::RunFfmpeg("-f lavfi -i testsrc=s=64x48:d=1 -f mpegts " +
                             ShellQuote(dir.File("private/secret.ts"))) ||
        !fixtures::RunFfmpeg("-f lavfi -i testsrc=s=64x48:d=1 " +
                             ShellQuote(dir.File("private/secret.mp4"))) ||
        !fixtures::RunFfmpeg("-f lavfi -i testsrc=s=64x48:d=1 -frames:v 1 " +
                             ShellQuote(dir.File("pub/frame1.png")))) {
        return false;
    }
    // Nothing ever writes to this FIFO, so a reader that opens it for reading waits there.
    dir.Fifo("private/seg.ts");
    const std::string playlist = "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:1,\n";
    sources.hlsAsMp4 =
        dir.Write("pub/holiday.mp4", playlist + "../private/secret.ts\n#EXT-X-ENDLIST\n");
    sources.concatAsMp4 =
        dir.Write("pub/list.mp4", "ffconcat version 1.0\nfile ../private/secret.mp4\n");
    sources.fifoPlaylist =
        dir.Write("pub/stream.mp4", playlist + "../private/seg.ts\n#EXT-X-ENDLIST\n");
    sources.selfPlaylist =
        dir.Write("pub/self.mp4", "#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=1\nself.mp4\n");
    // The pattern's own picture differs in size from the numbered ones.
    for (const char* name : {"pub/frame2.png", "pub/frame3.png"}) {
        std::filesystem::copy_file(dir.File("pub/frame1.png"), dir.File(name));
    }
    sources.pattern = dir.File("pub/frame%d.png");
    // -update 1 makes image2 write the one picture under the name as given instead of expanding
    // %d, and the file: prefix has ffmpeg treat the name as a plain file.
    return fixtures::RunFfmpeg(
        "-f lavfi -i testsrc=s=32x24:d=1 -frames:v 1 -f image2 "
        "-update 1 " +
        ShellQuote("file:" + sources.pattern));
}

std::vector<std::pair<std::string, std::string>> Lists(const Sources& sources) {
    return {{"HLS list as .mp4", sources.hlsAsMp4},
            {"ffconcat list as .mp4", sources.concatAsMp4},
            {"playlist naming a FIFO", sources.fifoPlaylist},
            {"self-referencing playlist", sources.selfPlaylist}};
}

std::vector<std::string> OpenedPaths(const std::string& command, ShellRunApart& run) {
    const TempDir trace;
    // The log sits in a TempDir of its own, removed on return once read; strace -f below follows
    // every child, and detect_leaks=0 is added after any ASAN options already set.
    const std::string log = trace.File("opens");
    // The leak checker of a sanitizer build cannot work under a tracer, and would fail the run.
    run = RunShellApart(
        "ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0\" "
        "strace -f -qq -e trace=open,openat,openat2,creat -o " +
        ShellQuote(log) + " sh -c " + ShellQuote(command));
    std::vector<std::string> paths;
    std::istringstream lines(ReadFile(log));
    // Lines without a quote, such as exit or signal notes, are skipped; the path is the first
    // quoted string on each line.
    for (std::string line; std::getline(lines, line);) {
        const auto quote = line.find('"');
        if (quote == std::string::npos) {
            continue;
        }
        const auto end = line.find('"', quote + 1);
        paths.push_back(line.substr(quote + 1, end - quote - 1));
    }
    return paths;
}

}  // namespace hostile
