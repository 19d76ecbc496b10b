#pragma once

#include <string>
#include <vector>

#include "profiles/ProfileParameters.h"

class ProfileCatalogue;

// One conversion as the command line asks for it: a profile title, a source and an optional
// output, checked and completed as the window does before it calls Convert.
class ConversionRequest {
public:
    // Results of Prepare.
    enum {
        OK = 0,
        NO_SOURCE = -1,        // the source is not an existing file
        UNKNOWN_PROFILE = -2,  // the catalogue holds no profile of that title
    };

    explicit ConversionRequest(const ProfileCatalogue& catalogue);

    // Paths are made absolute. Without an output, or with an existing folder as the output,
    // the output is the window's proposal for the source and the profile (in that folder).
    int Prepare(const std::string& profileTitle, const std::string& sourcePath,
                const std::string& outputPath);

    const std::string& GetProfileTitle() const { return m_profileTitle; }
    const std::string& GetSourcePath() const { return m_sourcePath; }
    const std::string& GetOutputPath() const { return m_outputPath; }

    // The profile's parameters, completed as the conversion controller completes them.
    ProfileParameters MakeParameters() const;
    // The encoder command line a conversion of this request would run, with the output path
    // replaced by the free name it would use. 0, or the code the encoder runner's start would
    // give instead of running: -13 (a bad profile value), the probe's code, -11 or -12.
    int BuildCommandLine(std::string& commandLine);

    // The catalogue's titles nearest to the requested one.
    std::vector<std::string> SuggestTitles(std::size_t count) const;

private:
    const ProfileCatalogue& m_catalogue;
    std::string m_profileTitle;
    std::string m_sourcePath;
    std::string m_outputPath;
};
