#pragma once

#include <cstdint>
#include <string>

#include "engine/RunPresenter.h"

// One source to convert in a batch: what it is made into, where it stands and why. The batch
// owns its jobs; the window's rows and the command line's lines are views of them.
struct ConversionJob {
    enum class State {
        Waiting,     // to run (also while its facts are read)
        Converting,  // running, with its percent
        Done,
        Failed,   // with its reason
        Stopped,  // stopped or skipped by the user, with the part it kept (if any)
    };

    // The same work: a source made into the same output with the same profile is one job.
    bool IsSameWork(const std::string& otherSource, const std::string& otherOutput,
                    const std::string& otherProfile) const {
        return source == otherSource && output == otherOutput && profile == otherProfile;
    }

    std::uint64_t id = 0;
    std::string source;
    std::string output;       // the output the job writes; a taken name gives way at its start
    std::string profile;      // a catalogue title
    long long sizeLimit = 0;  // the most bytes the output may hold; 0 for no limit
    State state = State::Waiting;
    int percent = 0;
    RunPresenter::Text reason;  // Failed: why
    std::string part;           // Stopped: the part kept, empty when none was
    bool read = false;          // its facts are in
};
