#pragma once

#include <iosfwd>
#include <string>

class ConversionRequest;
class ProfileCatalogue;

// The verbs of morvane-cli that run nothing. Results go to `out` and nothing else does;
// messages go to `err`. Each returns the program's exit status.
class CliVerbs {
public:
    enum ExitStatus {
        EXIT_OK = 0,
        EXIT_FAILED = 1,
        EXIT_USAGE = 2,  // bad usage or input: missing source, unknown profile, unusable source
        EXIT_STOPPED = 130,
    };

    // Every title of the catalogue, one a line, in the catalogue's order.
    static int Profiles(const ProfileCatalogue& catalogue, std::ostream& out, std::ostream& err);
    // The probe's facts as JSON.
    static int Probe(const std::string& sourcePath, std::ostream& out, std::ostream& err);
    // The encoder command line a conversion would run, on one line.
    static int Command(const ProfileCatalogue& catalogue, const std::string& profileTitle,
                       const std::string& sourcePath, const std::string& outputPath,
                       std::ostream& out, std::ostream& err);
    // The plain XML of a scrambled catalogue.
    static int CatalogueDecode(const std::string& scrambledPath, std::ostream& out,
                               std::ostream& err);
    // Checks and scrambles a plain catalogue.
    static int CatalogueEncode(const std::string& xmlPath, const std::string& scrambledPath,
                               std::ostream& err);

    // Checks a conversion's arguments and explains a refusal, with the nearest titles for an
    // unknown profile: EXIT_OK, or EXIT_USAGE.
    static int PrepareRequest(ConversionRequest& request, const std::string& profileTitle,
                              const std::string& sourcePath, const std::string& outputPath,
                              std::ostream& err);
    // The message and exit status for a start result that is not 0 (the probe's code, -11,
    // -12).
    static int ReportStartFailure(int result, const ConversionRequest& request, std::ostream& err);
};
