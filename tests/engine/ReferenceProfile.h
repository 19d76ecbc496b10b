#pragma once

#include "profiles/ProfileParameters.h"

// An everyday video profile: mp3 audio and mpeg4 video in a 640*480 frame shown 4:3,
// letterboxed when the source's shape differs.
inline ProfileParameters ReferenceProfile() {
    ProfileParameters p;
    p.itemTypeName = "video";
    p.audioBitrate = "128000";
    p.audioChannels = "2";
    p.audioFrequency = "44100";
    p.audioFormat = "mp3";
    p.videoBitrate = "1000000";
    p.videoCompression = "mpeg4";
    p.frameRate = "25";
    p.aspect = "4:3";
    p.frameSize = "640*480";
    p.format = "avi";
    return p;
}
