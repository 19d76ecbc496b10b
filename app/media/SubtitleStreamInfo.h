#pragma once

#include <string>

// The facts of one subtitle stream of a probed file.
struct SubtitleStreamInfo {
    // What a subtitle is made of: text can be rewritten in another subtitle format, pictures
    // only carried as they are.
    enum Kind { kUnknown = 0, kText = 1, kPicture = 2 };

    int streamNumber = 0;    // among the file's subtitle streams, 0 for the first
    int decoderPresent = 0;  // 1 when the media libraries can decode the stream's codec
    std::string codecName;   // the media libraries' name of the codec ("subrip", "dvd_subtitle")
    int kind = kUnknown;
    std::string language;  // the container's language tag, empty when it has none
    int isDefault = 0;     // 1 when the container marks the stream to be shown unasked
};
