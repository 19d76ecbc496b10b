#pragma once

#include <string>
#include <string_view>

#include "profiles/ProfileItemType.h"
#include "profiles/ProfileParameter.h"
#include "profiles/SourceFilterType.h"

// The typed encoder settings of one profile. Text fields hold the catalogue's value verbatim
// (empty when the item lacks the key); the command builder gives them their meaning.
struct ProfileParameters {
    std::string itemTypeName;  // "video", "audio", "picture", "videoonly"
    ProfileItemType itemType = PROFILE_ITEM_VIDEO;
    std::string extension;
    std::string audioFormat;
    std::string audioBitrate;
    std::string audioFrequency;
    std::string audioChannels;
    std::string audioVolume;
    std::string videoCompression;
    std::string videoBitrate;
    std::string frameRate;
    std::string aspect;
    std::string frameSize;
    std::string resizeMethod;
    std::string level;
    std::string coder;
    std::string format;
    int disableAudio = 0;
    int disableVideo = 0;
    int sameQuality = 0;
    std::string interlace;
    std::string videoTag;
    std::string pass;
    std::string additionalArguments;
    // Set by the conversion controller, never by the filling rule.
    std::string renamePostfix;
    SourceFilterType sourceFilter = SOURCE_FILTER_OTHER;
    int frameRateConversion = 0;
    std::string scriptFrameRate;
    // Set by the conversion controller: 1 asks for a free output name when the name is taken, 0
    // replaces what has it, kKeepExisting replaces nothing and fails the run instead.
    int renameIfExists = 0;
    static constexpr int kKeepExisting = 2;
    // Set by the caller: the most bytes the output may hold, 0 for no limit. The engine's
    // size plan fills the rates and the frame size in before the command line is built.
    long long sizeLimit = 0;
};

// The value of the first parameter whose name equals the key ignoring case, or empty.
std::string LookupProfileParameter(const ProfileParameterList& parameters, const std::string& key);

// Fills every field read from the catalogue (all but renamePostfix and renameIfExists) from one
// item's type name, type code and parameters.
void FillProfileParameters(const std::string& itemTypeName, ProfileItemType itemType,
                           const ProfileParameterList& parameters, ProfileParameters& record);

// The text field read from the catalogue key (lower case), or null for a key of no text field.
const std::string* FindProfileText(const ProfileParameters& record, std::string_view key);
