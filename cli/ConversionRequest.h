#pragma once

#include <string>
#include <vector>

#include "engine/SizePlan.h"
#include "profiles/ProfileParameters.h"

class ProfileCatalogue;

// One conversion as the command line asks for it: a profile, a source and an optional output,
// checked and completed as the window does before it calls Convert.
class ConversionRequest {
public:
    // Results of Prepare.
    enum class Result : int {
        Ok = 0,
        NoSource = -1,          // the source does not exist
        UnknownProfile = -2,    // no profile has that title, id or beginning
        AmbiguousProfile = -3,  // several profiles begin so; GetProfileMatches lists them
        SourceIsFolder = -4,
        OutputExists = -5,            // with NO_CLOBBER, the output is taken
        OutputIsSource = -6,          // the output would replace the source
        NoOutputFolder = -7,          // the output ends in "/" but names no existing folder
        OutputFolderUnwritable = -8,  // the output folder given cannot take a new file
    };
    // The result in a few words; the command line's messages add the paths and titles.
    static const char* Describe(Result result);
    // What happens to an output file that exists already.
    enum OutputRule {
        PROFILE_RULE,  // the profile's own rule: a free name, except for picture sequences
        OVERWRITE,
        NO_CLOBBER,  // refused with Result::OutputExists
    };

    explicit ConversionRequest(const ProfileCatalogue& catalogue);

    // The profile is named by its title, its short id or the unique beginning of either, in
    // any letter case. Paths are made absolute. Without an output, or with an existing folder
    // as the output, the output is the window's proposal for the source and the profile (in
    // that folder).
    Result Prepare(const std::string& profileName, const std::string& sourcePath,
                   const std::string& outputPath, OutputRule rule = PROFILE_RULE);

    // The catalogue's title, once the profile is found.
    const std::string& GetProfileTitle() const { return m_profileTitle; }
    // The profile name as the user gave it.
    const std::string& GetProfileName() const { return m_profileName; }
    const std::string& GetSourcePath() const { return m_sourcePath; }
    const std::string& GetOutputPath() const { return m_outputPath; }
    // The titles an ambiguous name could mean.
    const std::vector<std::string>& GetProfileMatches() const { return m_matches; }
    // 1 when an existing output is to get a free name, 0 when it is replaced,
    // ProfileParameters::kKeepExisting when nothing may be replaced.
    int GetRenameIfExists() const { return m_renameIfExists; }
    // Why the output folder given cannot take a new file, in the system's words (with
    // Result::OutputFolderUnwritable).
    const std::string& GetFolderProblem() const { return m_folderProblem; }
    // The profile's extension when the output's differs from it (letter case ignored), else
    // empty.
    std::string GetForeignExtension() const;

    // The profile's parameters, completed as the conversion controller completes them.
    ProfileParameters MakeParameters() const;
    // The most bytes the output may hold; 0 (the default) for no limit.
    void SetSizeLimit(long long bytes) { m_sizeLimit = bytes; }
    long long GetSizeLimit() const { return m_sizeLimit; }
    // The plan for the size limit, from BuildCommandLine or the run's record.
    const SizePlan& GetSizePlan() const { return m_sizePlan; }
    void SetSizePlan(const SizePlan& plan) { m_sizePlan = plan; }
    // The encoder command line a conversion of this request would run, with the output path
    // replaced by the free name it would use. 0, or the code the encoder runner's start would
    // give instead of running: StartResult::BadProfile, a probe's failure (FromProbeResult),
    // -11 or -12, or StartResult::SizeUnreachable (no plan fits the size limit; GetSizePlan
    // says why).
    int BuildCommandLine(std::string& commandLine);

    // The catalogue's titles nearest to the requested one.
    std::vector<std::string> SuggestTitles(std::size_t count) const;

private:
    Result FindProfile();

    const ProfileCatalogue& m_catalogue;
    std::string m_profileName;
    std::string m_profileTitle;
    std::string m_sourcePath;
    std::string m_outputPath;
    std::vector<std::string> m_matches;
    int m_renameIfExists = 1;
    long long m_sizeLimit = 0;
    SizePlan m_sizePlan;
    std::string m_folderProblem;
};
