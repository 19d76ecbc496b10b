#pragma once

#include <string>
#include <string_view>

#include "contract/Containers.h"

// The containers a conversion may write, by the containers table: muxers that write the one
// plain file they are given. Devices, network and streaming muxers, segmenters, tee and image
// sequences are not among them; the picture muxer is, for the picture file names alone, one
// picture per file.
class OutputFormats {
public:
    static bool IsFileMuxer(std::string_view muxer);
    // The muxer that writes single pictures, which takes its file's kind from the name.
    static constexpr std::string_view kPictureMuxer = Containers::kPictureMuxer;
    static bool IsPictureExtension(std::string_view extension);
    // An extension (lower case, without the dot) from which ffmpeg would choose a muxer that is
    // not on the list, or the picture muxer for a file that is no single picture.
    static bool IsRefusedExtension(std::string_view extension);
    // Empty when the output may be written: muxer is the container named with -f, or the one
    // ffmpeg chose from the name (empty when not known, and then the extension decides);
    // extension is the output name's, lower case. Else why not.
    static std::string Check(std::string_view muxer, std::string_view extension);
};
