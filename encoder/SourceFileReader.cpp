/*
 * Probes only regular files and returns -1 for anything else, leaving pipes and devices unread for
 * ffmpeg.
 */
#include "encoder/SourceFileReader.h"

#include <filesystem>

#include "media/MediaInfo.h"
#include "media/MediaProbe.h"

int SourceFileReader::Read(const std::string& path, MediaInfo& info) {
    std::error_code ignored;
    return std::filesystem::is_regular_file(path, ignored) ? MediaProbe::Probe(path, info) : -1;
}
