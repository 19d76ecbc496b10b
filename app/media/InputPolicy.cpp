/*
 * Derives the libraries' input lists from the containers table. FormatWhitelist joins the demuxer
 * names of every row marked Read, in table order. AnyNameOf matches libavformat's comma-separated
 * names against rows of one input kind; IsAllowed uses it, and Classify uses it to say why a
 * demuxer is refused. FfmpegInputOptions hands the same lists to ffmpeg.
 */
#include "media/InputPolicy.h"

#include <string_view>

#include "contract/Containers.h"

namespace {

using Input = Containers::Input;

// Whether any of libavformat's comma-separated names for one demuxer is among the containers
// table's demuxers of that input kind.
bool AnyNameOf(const std::string& names, Input input) {
    // Each comma-separated name is tried in turn and one match suffices: "mov,mp4,m4a" is allowed
    // if any of the three is in the table. When no comma is left, substr with npos takes the rest.
    std::string_view rest = names;
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::string_view name = rest.substr(0, comma);
        for (const Containers::Container& row : Containers::All()) {
            if (row.input == input && Containers::ListHolds(row.demuxers, name)) {
                return true;
            }
        }
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return false;
}

// The demuxers of files people convert, in the table's order: containers of video and sound,
// raw streams of the common codecs, and single pictures.
std::string Join(bool withImageDemuxer) {
    std::string joined;
    for (const Containers::Container& row : Containers::All()) {
        // The table lists names separated by spaces; rows of other input kinds contribute nothing.
        std::string_view rest = row.input == Input::Read ? row.demuxers : std::string_view();
        while (!rest.empty()) {
            const std::size_t space = rest.find(' ');
            const std::string_view name = rest.substr(0, space);
            if (withImageDemuxer || name != InputPolicy::kImageDemuxer) {
                // A row "a b" followed by a row "c" gives "a,b,c".
                joined += (joined.empty() ? "" : ",") + std::string(name);
            }
            rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
        }
    }
    return joined;
}

}  // namespace

const std::string& InputPolicy::ProtocolWhitelist() {
    static const std::string protocols = "file";
    return protocols;
}

const std::string& InputPolicy::FormatWhitelist() {
    // Built once, on first use.
    static const std::string formats = Join(true);
    return formats;
}

bool InputPolicy::IsAllowed(const std::string& demuxerNames) {
    return AnyNameOf(demuxerNames, Input::Read);
}

// Tried in order, so a name found in several kinds takes the first: playlist, then device, then
// network.
InputPolicy::Refusal InputPolicy::Classify(const std::string& demuxerNames) {
    if (IsAllowed(demuxerNames)) {
        return Refusal::None;
    }
    if (AnyNameOf(demuxerNames, Input::Playlist)) {
        return Refusal::Playlist;
    }
    if (AnyNameOf(demuxerNames, Input::Device)) {
        return Refusal::Device;
    }
    return AnyNameOf(demuxerNames, Input::Network) ? Refusal::Network : Refusal::Unknown;
}

std::string InputPolicy::Describe(Refusal refusal) {
    switch (refusal) {
        case Refusal::None:
            return "a media file Morvane reads";
        case Refusal::Playlist:
            return "a playlist that names other files; Morvane converts only the file itself";
        case Refusal::Device:
            return "a device or a generated source, not a media file; Morvane converts only files";
        case Refusal::Network:
            return "a network stream, not a media file; Morvane converts only local files";
        case Refusal::Unknown:
            return "of a kind Morvane does not convert (not an everyday audio, video or "
                   "picture file)";
    }
    // Reached only for a value outside the enumerators.
    return "cannot be read";
}

std::vector<std::string> InputPolicy::FfmpegInputOptions(const std::string& probedDemuxer) {
    std::vector<std::string> options = {"-protocol_whitelist", ProtocolWhitelist()};
    if (probedDemuxer.empty()) {
        // Without a probed demuxer, the list is rebuilt on each call without kImageDemuxer.
        options.insert(options.end(), {"-format_whitelist", Join(false)});
        return options;
    }
    options.insert(options.end(), {"-format_whitelist", FormatWhitelist()});
    // ffmpeg takes the demuxer by any of its names; the first is its own.
    const std::string name = probedDemuxer.substr(0, probedDemuxer.find(','));
    options.insert(options.end(), {"-f", name});
    if (name == kImageDemuxer) {
        // Passed as "-pattern_type none", so ffmpeg's image demuxer also reads only the named
        // file.
        options.insert(options.end(), {std::string("-") + kPatternOption, kPatternNone});
    }
    return options;
}
