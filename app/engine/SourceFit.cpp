#include "engine/SourceFit.h"

#include "media/MediaInfo.h"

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
    if (type == PROFILE_ITEM_AUDIO) {
        return info.HasAudioDecoder(0) ? Result::Fits : Result::NoSound;
    }
    return info.HasVideoDecoder(0) ? Result::Fits : Result::NoPicture;
}
