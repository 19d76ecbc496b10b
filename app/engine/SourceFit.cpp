/*
 * Answers whether a source's streams suit a profile type by running the run preparation's stream
 * check on a profile that carries only that type, and turns its start codes into one of three
 * results, each with a sentence of text.
 */
#include "engine/SourceFit.h"

#include "engine/RunPreparation.h"
#include "engine/StartResult.h"
#include "media/MediaInfo.h"
#include "profiles/ProfileParameters.h"

const char* SourceFit::Describe(Result result) {
    switch (result) {
        case Result::Fits:
            return "the source fits the profile";
        case Result::NoPicture:
            return "the profile makes a picture and the source has none";
        case Result::NoSound:
            return "the profile makes sound and the source has none";
    }
    return "unknown result";
}

SourceFit::Result SourceFit::Check(ProfileItemType type, const MediaInfo& info) {
    // The run's own rule, so the window marks exactly the profiles a run would refuse.
    ProfileParameters profile;
    profile.itemType = type;
    // Only NoAudio and NoVideo are told apart; every other code this check gives is read as Fits.
    const int streams = RunPreparation::CheckStreams(info, profile);
    if (streams == ToCode(StartResult::NoAudio)) {
        return Result::NoSound;
    }
    return streams == ToCode(StartResult::NoVideo) ? Result::NoPicture : Result::Fits;
}
