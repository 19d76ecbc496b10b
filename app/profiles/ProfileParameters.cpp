#include "profiles/ProfileParameters.h"

#include "mvutil/CStringUtil.h"

namespace {

SourceFilterType ToSourceFilter(const std::string& text) {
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

}  // namespace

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
    const auto text = [&](const char* key) { return LookupProfileParameter(parameters, key); };
    const auto flag = [&](const char* key) { return CStringUtil::ToBOOL(text(key), 0); };

    record.extension = text("extension");
    record.audioFormat = text("audioformat");
    record.audioBitrate = text("audiobitrate");
    record.audioFrequency = text("audiofrequency");
    record.audioChannels = text("audiochannels");
    record.audioVolume = text("audiovolume");
    record.videoCompression = text("videocompression");
    record.videoBitrate = text("videobitrate");
    record.frameRate = text("framerate");
    record.aspect = text("aspect");
    record.frameSize = text("framesize");
    record.resizeMethod = text("resizemethod");
    record.level = text("level");
    record.coder = text("coder");
    record.format = text("format");
    record.interlace = text("interlace");
    record.videoTag = text("vtag");
    record.pass = text("pass");
    record.additionalArguments = text("additional");
    record.scriptFrameRate = text("avisynth_fps");

    record.disableAudio = flag("isdisableaudio");
    record.sameQuality = flag("isameq");
    record.frameRateConversion = flag("avisynth_convertfps");
    // An audio item never carries a picture, whatever its parameters say.
    record.disableVideo =
        CStringUtil::EqualsIgnoreCase(itemTypeName, "audio") ? 1 : flag("isdisablevideo");
    record.sourceFilter = ToSourceFilter(text("useavisynth"));

    record.itemTypeName = itemTypeName;
    record.itemType = itemType;
}
