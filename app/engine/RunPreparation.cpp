#include "engine/RunPreparation.h"

#include "contract/SourceFactsLine.h"
#include "engine/EncoderCommand.h"
#include "engine/LevelCap.h"
#include "engine/OutputName.h"
#include "engine/ProgressEstimate.h"
#include "engine/SizePlanner.h"
#include "engine/StartResult.h"
#include "media/MediaInfo.h"
#include "media/MediaProbe.h"
#include "mvutil/CFileUtil.h"
#include "mvutil/CSimpleLogger.h"
#include "mvutil/CStringUtil.h"
#include "profiles/ProfileValueCheck.h"

int RunPreparation::Prepare(const std::string& sourcePath, std::string& outputPath,
                            const ProfileParameters& parameters, std::string& commandLine,
                            double& duration, SizePlan* plan, const MediaInfo* facts,
                            std::string* encoderFacts) {
    // A value the encoder would refuse never reaches it, whatever the source.
    const std::string problem = ProfileValueCheck::Check(parameters);
    if (!problem.empty()) {
        CSimpleLogger::GetInstance()->Logger("Refused the profile: " + problem, LOG_INFO, false,
                                             false);
        return ToCode(StartResult::BadProfile);
    }
    const int place = CheckOutputPlace(outputPath);
    if (place != ToCode(StartResult::Ok)) {
        return place;
    }
    MediaInfo probedInfo;
    if (facts == nullptr) {
        const int probed = MediaProbe::Probe(sourcePath, probedInfo);
        if (probed != 0) {
            return FromProbeResult(probed);
        }
    }
    const MediaInfo& info = facts != nullptr ? *facts : probedInfo;
    const int streams = CheckStreams(info, parameters);
    if (streams != ToCode(StartResult::Ok)) {
        return streams;
    }
    duration = info.GetDuration();
    ProfileParameters fitted = parameters;
    if (parameters.sizeLimit > 0) {
        // The probe's stand-in length is no length to plan a rate by.
        const SizePlan planned = SizePlanner::Plan(SizePlanner::MakeRequest(
            info, ProgressEstimate::IsDurationKnown(duration) ? duration : 0.0, parameters));
        if (plan != nullptr) {
            *plan = planned;
        }
        CSimpleLogger::GetInstance()->Logger("Size plan: " + SizePlanner::Describe(planned),
                                             LOG_INFO, false, false);
        if (planned.result != SizePlan::Result::Ok) {
            return ToCode(StartResult::SizeUnreachable);
        }
        SizePlanner::Apply(planned, fitted);
    }
    LevelCap::Apply(info, fitted);
    outputPath = ChooseOutputPath(outputPath, parameters);
    commandLine = EncoderCommand::BuildCommandLine(info, outputPath, fitted);
    // Files, not spellings: a link, a hard link or another spelling of the source is the source.
    if (CFileUtil::GetIsSameFile(outputPath, sourcePath) == 1) {
        commandLine.clear();
        return ToCode(StartResult::OutputIsSource);
    }
    if (encoderFacts != nullptr) {
        *encoderFacts = EncoderFacts(info);
    }
    return ToCode(StartResult::Ok);
}

std::string RunPreparation::EncoderFacts(const MediaInfo& info) {
    const CFileUtil::FileStamp& stamp = info.GetFileStamp();
    if (stamp.size < 0) {
        return {};
    }
    SourceFactsLine::Facts facts;
    facts.device = stamp.device;
    facts.inode = stamp.inode;
    facts.size = stamp.size;
    facts.modifiedNs = stamp.modifiedNs;
    facts.demuxer = info.GetFormatName();
    facts.duration =
        ProgressEstimate::IsDurationKnown(info.GetDuration()) ? info.GetDuration() : 0.0;
    for (const auto& [number, video] : info.GetVideoStreams()) {
        facts.video.push_back({number, video.decoderPresent, 0, 0, video.codecName});
    }
    for (const auto& [number, audio] : info.GetAudioStreams()) {
        facts.audio.push_back({number, audio.decoderPresent, audio.isDefault, 0, audio.codecName});
    }
    for (const auto& [number, subtitle] : info.GetSubtitleStreams()) {
        facts.subtitles.push_back({number, subtitle.decoderPresent, subtitle.isDefault,
                                   subtitle.kind, subtitle.codecName});
    }
    return SourceFactsLine::Format(facts);
}

int RunPreparation::CheckOutputPlace(const std::string& outputPath) {
    // A link counts as what it leads to: "-y" onto a link to a pipe must not turn it into a file.
    if (!CFileUtil::DescribeOutputProblem(outputPath).empty()) {
        return ToCode(StartResult::OutputNotFile);
    }
    if (!CFileUtil::GetFolderWriteError(CFileUtil::GetParentFolder(outputPath)).empty()) {
        return ToCode(StartResult::OutputFolderUnwritable);
    }
    return ToCode(StartResult::Ok);
}

std::string RunPreparation::ChooseOutputPath(const std::string& outputPath,
                                             const ProfileParameters& parameters) {
    // The file test knows a file only by its canonical spelling; "out//a.mp4", "out/../out/a.mp4"
    // or a linked folder name the same file, which "-y" would otherwise overwrite.
    if (!CStringUtil::EqualsIgnoreCase(parameters.itemTypeName, "picture") &&
        parameters.renameIfExists == 1 &&
        CFileUtil::GetIsNameTaken(CFileUtil::GetFullPath(outputPath)) == 1) {
        return OutputName::MakeUniqueOutputPath(outputPath, parameters.renamePostfix);
    }
    return outputPath;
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
