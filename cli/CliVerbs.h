#pragma once

#include <iosfwd>
#include <string>

#include "cli/ConversionRequest.h"

class CliMessages;
class ProfileCatalogue;

// The verbs of morvane-cli that run no conversion. Results go to `out` and nothing else does;
// messages go through `messages`. Each returns the program's exit status.
class CliVerbs {
public:
    // The program's exit statuses, with their fixed values.
    enum class ExitStatus : int {
        Ok = 0,
        Failed = 1,
        Usage = 2,  // bad usage or input: missing source, unknown profile, unusable source
        Stopped = 130,
    };
    // The status in a few words.
    static const char* Describe(ExitStatus status);
    // How `profiles` shows the catalogue.
    enum ProfilesFormat {
        PROFILES_TITLES,  // one title a line
        PROFILES_LONG,    // each title with its id, type, extension and description
        PROFILES_JSON,    // an array of objects with those keys
    };

    // Every profile, sorted by title as the window lists them.
    static ExitStatus Profiles(const ProfileCatalogue& catalogue, ProfilesFormat format,
                               std::ostream& out, CliMessages& messages);
    // The probe's facts as JSON. A source that is missing, a folder, unreadable or no media
    // file is bad input.
    static ExitStatus Probe(const std::string& sourcePath, std::ostream& out,
                            CliMessages& messages);
    // The encoder command line a conversion would run, on one line; with `ffmpeg`, the ffmpeg
    // command the encoder would run for it, quoted for a POSIX shell. With a size limit the
    // plan comes first, on a line of its own that a shell reads as a comment ("# size plan: ").
    static ExitStatus Command(const ProfileCatalogue& catalogue, const std::string& profileName,
                              const std::string& sourcePath, const std::string& outputPath,
                              ConversionRequest::OutputRule rule, bool ffmpeg, std::ostream& out,
                              CliMessages& messages, long long sizeLimit = 0);
    // The plain XML of a scrambled catalogue.
    static ExitStatus CatalogueDecode(const std::string& scrambledPath, std::ostream& out,
                                      CliMessages& messages);
    // Checks and scrambles a plain catalogue.
    static ExitStatus CatalogueEncode(const std::string& xmlPath, const std::string& scrambledPath,
                                      CliMessages& messages);

    // Checks a conversion's arguments and explains a refusal (with the nearest titles for an
    // unknown profile), and warns of an output whose extension is not the profile's:
    // ExitStatus::Ok, or ExitStatus::Usage.
    static ExitStatus PrepareRequest(ConversionRequest& request, const std::string& profileName,
                                     const std::string& sourcePath, const std::string& outputPath,
                                     ConversionRequest::OutputRule rule, CliMessages& messages);
    // What keeps a source from being read as a media file, in a sentence (missing, a folder, a
    // pipe that a probe would wait on for ever, a device, unreadable); empty for a readable file.
    static std::string DescribeSource(const std::string& path);
    // Why a start result that is not 0 (the probe's code, -11, -12, -13, -14) refused the
    // source.
    static std::string DescribeStartFailure(int result, const ConversionRequest& request);
    // Shows DescribeStartFailure as an error: ExitStatus::Usage, since the source is unusable.
    static ExitStatus ReportStartFailure(int result, const ConversionRequest& request,
                                         CliMessages& messages);
};
