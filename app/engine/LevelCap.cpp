/*
 * Caps a video stream's rate and buffer to the limits of an H.264 or HEVC level by rewriting the
 * profile's extra arguments. Apply returns early for other codecs and for a frame with no video or
 * no size. Otherwise it reads the encoder profile and level from the extras, takes the named level
 * or the lowest one that holds the frame and its rate, and replaces or adds -maxrate and -bufsize.
 * For H.264 with no named level, it also writes the chosen level into the parameters.
 */
#include "engine/LevelCap.h"

#include <algorithm>
#include <string>
#include <vector>

#include "contract/BitRate.h"
#include "contract/VideoLevels.h"
#include "engine/SizePlanner.h"
#include "mvutil/CCommandLineUtil.h"
#include "profiles/ProfileParameters.h"

namespace {

// The value after `word` among the extra words; empty when the word is not there.
std::string ValueOf(const std::vector<std::string>& extras, const std::string& word) {
    // The first match wins, and a word that ends the list has no value, so it counts as absent.
    for (std::size_t i = 0; i + 1 < extras.size(); ++i) {
        if (extras[i] == word) {
            return extras[i + 1];
        }
    }
    return {};
}

}  // namespace

void LevelCap::Apply(const SourceFacts& source, ProfileParameters& parameters) {
    const VideoLevels::Family family = VideoLevels::FamilyOf(parameters.videoCompression);
    if (family == VideoLevels::Family::None) {
        return;
    }
    const SizePlanner::Request request = SizePlanner::MakeRequest(source, 0.0, parameters);
    // Without video, or without a known width and height, the parameters stay as they are.
    if (!request.hasVideo || request.width <= 0 || request.height <= 0) {
        return;
    }
    std::vector<std::string> extras;
    CCommandLineUtil::SplitArguments(parameters.additionalArguments, extras);
    // -profile:v is looked for before -profile.
    std::string profile = ValueOf(extras, "-profile:v");
    if (profile.empty()) {
        profile = ValueOf(extras, "-profile");
    }
    if (profile.empty()) {
        // What the encoders write for 8-bit 4:2:0 unless told otherwise.
        profile = family == VideoLevels::Family::H264 ? "high" : "main";
    }
    // The level field of the parameters comes first; -level in the extras is read only when that
    // field is empty.
    std::string named = parameters.level.empty() ? ValueOf(extras, "-level") : parameters.level;
    const double frameRate = request.frameRate > 0.0 ? request.frameRate : kUnknownFrameRate;
    const VideoLevels::Level* level =
        !named.empty()
            ? VideoLevels::Find(family, named)
            : VideoLevels::LowestFor(family, request.width, request.height, frameRate,
                                     family == VideoLevels::Family::H264 ? VideoLevels::kFloorH264
                                                                         : VideoLevels::kFloorHevc);
    if (level == nullptr) {
        return;  // a frame beyond every level, or a level the table does not know
    }
    // Index 0 is the rate and 1 the buffer, in the same order as `words` and `given`.
    const long long limits[] = {VideoLevels::MaxRate(*level, family, profile),
                                VideoLevels::MaxBuffer(*level, family, profile)};
    const char* const words[] = {"-maxrate", "-bufsize"};
    std::string kept;
    bool given[] = {false, false};
    for (std::size_t i = 0; i < extras.size(); ++i) {
        std::string word = extras[i];
        for (int cap = 0; cap < 2; ++cap) {
            if (word == words[cap] && i + 1 < extras.size()) {
                double own = 0.0;
                // A value that does not parse, or is not positive, is replaced by the level's
                // limit. A value read as 50000000 against a limit of 20000000 becomes 20000000,
                // and a lower value stays.
                const bool read = BitRate::Parse(extras[i + 1], own) && own > 0.0;
                word +=
                    " " + std::to_string(read ? std::min(static_cast<long long>(own), limits[cap])
                                              : limits[cap]);
                given[cap] = true;
                // Skips the value just consumed; the grown word no longer matches the other cap
                // word.
                ++i;
            }
        }
        // Words are joined again with single spaces, so the extras' original spacing is not kept.
        kept += (kept.empty() ? "" : " ") + word;
    }
    // A cap the extras did not give is appended with the level's limit.
    for (int cap = 0; cap < 2; ++cap) {
        if (!given[cap]) {
            kept += (kept.empty() ? "" : " ") + std::string(words[cap]) + " " +
                    std::to_string(limits[cap]);
        }
    }
    parameters.additionalArguments = kept;
    // Only H.264 gets the chosen level written back, and a level that was named is left as it
    // stands.
    if (family == VideoLevels::Family::H264 && named.empty()) {
        parameters.level = level->name;
    }
}
