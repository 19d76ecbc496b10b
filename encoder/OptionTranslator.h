#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

class MediaInfo;

// Turns the option words of `convert` (the encoder command-line words of 2009, the profile's
// extra words and the output path last) into the arguments of today's ffmpeg. Nothing here
// touches a file or a process: the source's streams, where the mapping needs them, come from
// the reader the caller hands in.
class OptionTranslator {
public:
    // Fills the record with the facts of the source at path, as MediaProbe::Probe does; 0 when
    // it could.
    using SourceReader = std::function<int(const std::string& path, MediaInfo& info)>;

    struct Result {
        std::vector<std::string> arguments;  // ffmpeg's arguments after its program path
        // For "-pass 2": the first pass, to run before `arguments`, which writes the log the
        // second pass reads and no output file. Empty otherwise.
        std::vector<std::string> firstPass;
        std::string outputPath;   // the output path as given
        std::string sourcePath;   // the first input as given
        bool overwrite = false;   // "-y": an existing output may be replaced
        long long sizeLimit = 0;  // "-sizelimit": the most bytes the output may hold, 0 none
        std::string error;        // why the words were refused
    };
    enum { kOk = 0, kBadUsage = -1 };

    // passLogPrefix is where "-pass" keeps its statistics (a path prefix inside a private
    // folder). Without a reader, or when it fails, streams that depend on the source are left
    // to ffmpeg's own choice. Returns kOk, or kBadUsage with one line of explanation in
    // result.error.
    static int Translate(const std::vector<std::string>& words, const std::string& passLogPrefix,
                         Result& result, const SourceReader& readSource = {});
    // The words near the start of every pass's arguments that send ffmpeg's progress to the
    // runner's pipe; a command for a person to run goes without them.
    static constexpr std::array<const char*, 3> kProgressWords = {"-nostats", "-progress",
                                                                  "pipe:1"};
    static void RemoveProgressWords(std::vector<std::string>& arguments);
    // The word that asks for a two-pass log, so that a caller makes the folder only when needed.
    static bool UsesPassLog(const std::vector<std::string>& words);
};
