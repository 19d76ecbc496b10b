/*
 * Turns one catalogue item's loose name/value pairs into the typed ProfileParameters record and
 * answers lookups of its text fields by catalogue key. The kTextFields table pairs each lower-case
 * key with a member pointer. Filling the record and finding a field by key both follow that one
 * list, so a key added there is filled and findable at once.
 */
#include "profiles/ProfileParameters.h"

#include "mvutil/CStringUtil.h"

namespace {

SourceFilterType ToSourceFilter(const std::string& text) {
    // Matching ignores case, and any other text, the empty one included, gives
    // SOURCE_FILTER_OTHER.
    if (CStringUtil::EqualsIgnoreCase(text, "default")) {
        return SOURCE_FILTER_DEFAULT;
    }
    if (CStringUtil::EqualsIgnoreCase(text, "directshowsource")) {
        return SOURCE_FILTER_DIRECTSHOWSOURCE;
    }
    if (CStringUtil::EqualsIgnoreCase(text, "ffmpegsource")) {
        return SOURCE_FILTER_FFMPEGSOURCE;
    }
    return SOURCE_FILTER_OTHER;
}

// The text fields read from the catalogue, by key; both the filling rule and the catalogue's
// value check go by it.
struct TextField {
    const char* key;
    std::string ProfileParameters::*field;
};
constexpr TextField kTextFields[] = {
    {"extension", &ProfileParameters::extension},
    {"audioformat", &ProfileParameters::audioFormat},
    {"audiobitrate", &ProfileParameters::audioBitrate},
    {"audiofrequency", &ProfileParameters::audioFrequency},
    {"audiochannels", &ProfileParameters::audioChannels},
    {"audiovolume", &ProfileParameters::audioVolume},
    {"videocompression", &ProfileParameters::videoCompression},
    {"videobitrate", &ProfileParameters::videoBitrate},
    {"framerate", &ProfileParameters::frameRate},
    {"aspect", &ProfileParameters::aspect},
    {"framesize", &ProfileParameters::frameSize},
    {"resizemethod", &ProfileParameters::resizeMethod},
    {"level", &ProfileParameters::level},
    {"coder", &ProfileParameters::coder},
    {"format", &ProfileParameters::format},
    {"interlace", &ProfileParameters::interlace},
    {"vtag", &ProfileParameters::videoTag},
    {"pass", &ProfileParameters::pass},
    {"additional", &ProfileParameters::additionalArguments},
    {"avisynth_fps", &ProfileParameters::scriptFrameRate},
};

}  // namespace

// The first name equal to the key ignoring case wins, so with "Pass"=1 then "pass"=2 the result is
// "1". A missing key and an empty value both give the empty text.
std::string LookupProfileParameter(const ProfileParameterList& parameters, const std::string& key) {
    for (const ProfileParameter& parameter : parameters) {
        if (CStringUtil::EqualsIgnoreCase(parameter.name, key)) {
            return parameter.value;
        }
    }
    return {};
}

void FillProfileParameters(const std::string& itemTypeName, ProfileItemType itemType,
                           const ProfileParameterList& parameters, ProfileParameters& record) {
    for (const TextField& text : kTextFields) {
        // Every text field is assigned, so a key the item lacks empties a field that a previous
        // fill had set.
        record.*(text.field) = LookupProfileParameter(parameters, text.key);
    }
    const auto text = [&](const char* key) { return LookupProfileParameter(parameters, key); };
    // A flag whose key is missing goes to ToBOOL as the empty text with default 0.
    const auto flag = [&](const char* key) { return CStringUtil::ToBOOL(text(key), 0); };

    record.disableAudio = flag("isdisableaudio");
    record.sameQuality = flag("isameq");
    record.frameRateConversion = flag("avisynth_convertfps");
    // An audio item never carries a picture, whatever its parameters say.
    record.disableVideo =
        CStringUtil::EqualsIgnoreCase(itemTypeName, "audio") ? 1 : flag("isdisablevideo");
    record.sourceFilter = ToSourceFilter(text("useavisynth"));

    // renamePostfix, renameIfExists and sizeLimit are not touched and keep the caller's values.
    record.itemTypeName = itemTypeName;
    record.itemType = itemType;
}

const std::string* FindProfileText(const ProfileParameters& record, std::string_view key) {
    for (const TextField& text : kTextFields) {
        // The key is compared exactly, so only lower-case keys such as "vtag" find a field. The
        // returned pointer refers into record and is valid only as long as record is.
        if (key == text.key) {
            return &(record.*(text.field));
        }
    }
    return nullptr;
}
