#pragma once

#include "profiles/ProfileItemType.h"

class MediaInfo;

// Whether a source can give a profile what it makes: sound for an audio profile, a picture for
// a video, video-only or picture profile. The same streams the run itself asks for: the first
// of their kind, decodable.
class SourceFit {
public:
    enum class Result : int {
        Fits = 0,
        NoPicture = 1,
        NoSound = 2,
    };
    static const char* Describe(Result result);

    static Result Check(ProfileItemType type, const MediaInfo& info);
};
