/*
 * Decides whether a conversion may write its output by looking muxers and extensions up in the
 * containers table, where a muxer counts when its row writes a file or a picture. Check tests the
 * muxer named with -f first, then the picture muxer's own extensions, and, when no muxer is known,
 * the row the extension itself leads to.
 */
#include "contract/OutputFormats.h"

#include "contract/Containers.h"

bool OutputFormats::IsFileMuxer(std::string_view muxer) {
    const Containers::Container* row = Containers::FindMuxer(muxer);
    return row != nullptr &&
           (row->output == Containers::Output::File || row->output == Containers::Output::Picture);
}

bool OutputFormats::IsPictureExtension(std::string_view extension) {
    const Containers::Container* pictures = Containers::FindMuxer(kPictureMuxer);
    return !extension.empty() && Containers::ListHolds(pictures->extensions, extension);
}

bool OutputFormats::IsRefusedExtension(std::string_view extension) {
    const Containers::Container* row = Containers::FindExtension(extension);
    return row != nullptr && row->output == Containers::Output::Refused;
}

std::string OutputFormats::Check(std::string_view muxer, std::string_view extension) {
    if (!muxer.empty() && !IsFileMuxer(muxer)) {
        return "the container " + std::string(muxer) + " does not write one plain file";
    }
    if (muxer == kPictureMuxer && !IsPictureExtension(extension)) {
        return "a ." + std::string(extension) + " name is no single picture for the " +
               std::string(kPictureMuxer) + " container";
    }
    // Reached only with no muxer. An extension missing from the table has no row and is allowed.
    if (muxer.empty() && IsRefusedExtension(extension)) {
        return "ffmpeg would write a ." + std::string(extension) +
               " name with a container that does not write one plain file";
    }
    return {};
}
