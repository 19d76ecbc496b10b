#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "cli/CliVerbs.h"
#include "cli/ConversionRequest.h"

class CliMessages;
class ProfileCatalogue;

// The convert verb: one or more conversions through conversion controllers, as the window runs
// one, with their progress on standard error until every encoder has ended.
class ConvertVerb {
public:
    // Asked several times a second while runs go on: true once the user wants them stopped.
    using StopRequested = std::function<bool()>;

    struct Options {
        std::string profile;  // a title, a short id or the unique beginning of either
        std::vector<std::string> sources;
        // For one source a file or a folder; for several, a folder. Empty: beside each source.
        std::string output;
        ConversionRequest::OutputRule rule = ConversionRequest::PROFILE_RULE;
        int jobs = 0;             // runs at once; 0 for ConversionBatch::DefaultJobs
        long long sizeLimit = 0;  // the most bytes each output may hold; 0 for no limit
    };

    // Every source is checked before anything runs; a bad one ends the verb with exit status 2
    // and nothing converted. Then up to `jobs` encoders run at once. On a terminal the progress
    // is a bar redrawn in place; otherwise one plain line a second; with several sources a line
    // for each file as it ends, and a summary naming those that failed. A stop request goes to
    // every run, no new one starts, and every encoder is waited for. Each finished output path
    // goes to `out`. Under a size limit each finished file's line (and a single run's closing
    // note) gives its size against the limit, and a limit that no plan reaches fails the
    // source with the planner's sentence. Returns the exit status: 0 all done, 1 any failed (the
    // encoder's last error line is shown), 130 stopped, 2 bad input.
    static CliVerbs::ExitStatus Run(const ProfileCatalogue& catalogue, const Options& options,
                                    const StopRequested& stopRequested, std::ostream& out,
                                    CliMessages& messages);
};
