#include "engine/RunPreparation.h"

#include "engine/EncoderCommand.h"
#include "engine/ProgressEstimate.h"
#include "engine/SizePlanner.h"
#include "engine/StartResult.h"
#include "media/MediaInfo.h"
#include "media/MediaProbe.h"
#include "mvutil/CSimpleLogger.h"
#include "profiles/ProfileValueCheck.h"

int RunPreparation::Prepare(const std::string& sourcePath, std::string& outputPath,
                            const ProfileParameters& parameters, std::string& commandLine,
                            double& duration, SizePlan* plan) {
    // A value the encoder would refuse never reaches it, whatever the source.
    const std::string problem = ProfileValueCheck::Check(parameters);
    if (!problem.empty()) {
        CSimpleLogger::GetInstance()->Logger("Refused the profile: " + problem, LOG_INFO, false,
                                             false);
        return ToCode(StartResult::BadProfile);
    }
    MediaInfo info;
    const int probed = MediaProbe::Probe(sourcePath, info);
    if (probed != 0) {
        return probed;
    }
    const int streams = CheckStreams(info, parameters);
    if (streams != ToCode(StartResult::Ok)) {
        return streams;
    }
    duration = info.GetDuration();
    if (parameters.sizeLimit <= 0) {
        commandLine = EncoderCommand::BuildCommandLine(info, outputPath, parameters);
        return ToCode(StartResult::Ok);
    }
    // The probe's stand-in length is no length to plan a rate by.
    const SizePlan planned = SizePlanner::Plan(SizePlanner::MakeRequest(
        info, ProgressEstimate::IsDurationKnown(duration) ? duration : 0.0, parameters));
    if (plan != nullptr) {
        *plan = planned;
    }
    CSimpleLogger::GetInstance()->Logger("Size plan: " + SizePlanner::Describe(planned), LOG_INFO,
                                         false, false);
    if (planned.result != SizePlan::Result::Ok) {
        return ToCode(StartResult::SizeUnreachable);
    }
    ProfileParameters fitted = parameters;
    SizePlanner::Apply(planned, fitted);
    commandLine = EncoderCommand::BuildCommandLine(info, outputPath, fitted);
    return ToCode(StartResult::Ok);
}

int RunPreparation::CheckStreams(const MediaInfo& source, const ProfileParameters& parameters) {
    if (parameters.itemType == PROFILE_ITEM_AUDIO && !source.HasAudioDecoder(0)) {
        return ToCode(StartResult::NoAudio);
    }
    // Every kind but sound makes pictures, and ffmpeg cannot make them from a sound track.
    if (parameters.itemType != PROFILE_ITEM_AUDIO && !source.HasVideoDecoder(0)) {
        return ToCode(StartResult::NoVideo);
    }
    return ToCode(StartResult::Ok);
}
