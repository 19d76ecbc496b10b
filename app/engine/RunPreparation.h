#pragma once

#include <string>

#include "engine/SizePlan.h"
#include "profiles/ProfileParameters.h"

class MediaInfo;

// Everything before a run is supervised: probes the source, refuses a profile the source
// cannot serve, and builds the encoder's command line. Shared by EncoderProcess::Start and the
// command line's preview, so both refuse the same sources the same way.
class RunPreparation {
public:
    // 0, StartResult::BadProfile (before anything else), StartResult::OutputNotFile or
    // OutputFolderUnwritable, the probe's failure (FromProbeResult), StartResult::NoAudio or
    // StartResult::NoVideo,
    // StartResult::SizeUnreachable, or StartResult::OutputIsSource once the output's name is
    // known (as int). On success
    // the command line is built (the output path may become a free name) and the source's
    // duration in seconds is set. With a size limit in the parameters the line follows
    // SizePlanner's plan, which is handed out when `plan` is given (also when it was refused).
    // Facts the caller read already (off its own thread, say) stand in for the probe.
    // The facts the encoder needs of the source, handed to it so that it does not probe the
    // source again, are written to encoderFacts when it is given (empty for facts that do not
    // say which state of the file they were read from).
    static int Prepare(const std::string& sourcePath, std::string& outputPath,
                       const ProfileParameters& parameters, std::string& commandLine,
                       double& duration, SizePlan* plan = nullptr, const MediaInfo* facts = nullptr,
                       std::string* encoderFacts = nullptr);
    // The source's facts as the encoder takes them (EncoderContract::SOURCE_FACTS_VARIABLE),
    // for the file as it stood when they were read (MediaInfo::GetFileStamp); empty when that
    // is not known.
    static std::string EncoderFacts(const MediaInfo& info);

    // The output the run writes: a free name (OutputName) in place of an existing file when the
    // profile asks for one (rename-if-exists 1; pictures never), else the path as given.
    static std::string ChooseOutputPath(const std::string& outputPath,
                                        const ProfileParameters& parameters);
    // What stands against writing the output before anything runs: StartResult::Ok,
    // OutputNotFile or OutputFolderUnwritable.
    static int CheckOutputPlace(const std::string& outputPath);
    // Whether the source's streams can serve the profile: 0, StartResult::NoAudio for an
    // audio profile without a decodable sound track, or StartResult::NoVideo for a video,
    // video-only or picture profile without a decodable picture (as int).
    static int CheckStreams(const MediaInfo& source, const ProfileParameters& parameters);
};
