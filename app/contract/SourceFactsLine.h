#pragma once

#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

// The engine's probe of the source as one line, handed to the encoder in its environment
// (EncoderContract::SOURCE_FACTS_VARIABLE) so that one run probes its source once.
class SourceFactsLine {
public:
    struct Facts {
        struct Stream {
            int number = 0;     // among the streams of its kind, 0 for the first
            int decodable = 0;  // 1 when the media libraries can decode it
            int isDefault = 0;  // 1 when the container marks it to be played or shown
            int kind = 0;       // subtitles: 1 text, 2 pictures, 0 unknown
            std::string codec;  // the media libraries' short name; empty when unknown
        };
        unsigned long long device = 0;
        unsigned long long inode = 0;
        long long size = -1;
        long long modifiedNs = 0;
        std::string demuxer;    // the probe's demuxer names ("mov,mp4,m4a,3gp,3g2,mj2")
        double duration = 0.0;  // seconds; 0 when the container does not know it
        std::vector<Stream> video, audio, subtitles;
    };
    // One line of space-separated words, "facts1 file=D:I:S:M demuxer=... duration=2.5
    // video=N:DEC:DEF:K:codec audio=... subtitle=..." (one word per stream, in stream order),
    // read and written in the C locale. Names with a space or a colon never occur in it.
    static std::string Format(const Facts& facts) {
        std::string line = "facts1 file=" + std::to_string(facts.device) + ":" +
                           std::to_string(facts.inode) + ":" + std::to_string(facts.size) + ":" +
                           std::to_string(facts.modifiedNs) + " demuxer=" + facts.demuxer;
        char number[64];
        const auto written = std::to_chars(number, number + sizeof number, facts.duration);
        line += " duration=" + std::string(number, written.ptr);
        const auto streams = [&line](const char* key, const std::vector<Facts::Stream>& all) {
            for (const Facts::Stream& stream : all) {
                line += std::string(" ") + key + "=" + std::to_string(stream.number) + ":" +
                        std::to_string(stream.decodable) + ":" + std::to_string(stream.isDefault) +
                        ":" + std::to_string(stream.kind) + ":" + stream.codec;
            }
        };
        streams("video", facts.video);
        streams("audio", facts.audio);
        streams("subtitle", facts.subtitles);
        return line;
    }
    // False, with facts in no defined state, for anything but a line Format writes.
    static bool Parse(std::string_view line, Facts& facts) {
        facts = Facts();
        const auto words = Split(line, ' ');
        if (words.empty() || words.front() != "facts1") {
            return false;
        }
        bool haveFile = false;
        bool haveDemuxer = false;
        for (std::size_t i = 1; i < words.size(); ++i) {
            const std::size_t equals = words[i].find('=');
            if (equals == std::string_view::npos) {
                return false;
            }
            const std::string_view key = words[i].substr(0, equals);
            const std::string_view value = words[i].substr(equals + 1);
            const auto parts = Split(value, ':');
            if (key == "file") {
                haveFile = parts.size() == 4 && Number(parts[0], facts.device) &&
                           Number(parts[1], facts.inode) && Number(parts[2], facts.size) &&
                           Number(parts[3], facts.modifiedNs);
                if (!haveFile) {
                    return false;
                }
            } else if (key == "demuxer") {
                facts.demuxer = std::string(value);
                haveDemuxer = !value.empty() && value.find(':') == std::string_view::npos;
                if (!haveDemuxer) {
                    return false;
                }
            } else if (key == "duration") {
                if (!Number(value, facts.duration) || !(facts.duration >= 0.0)) {
                    return false;
                }
            } else if (key == "video" || key == "audio" || key == "subtitle") {
                Facts::Stream stream;
                if (parts.size() != 5 || !Number(parts[0], stream.number) ||
                    !Number(parts[1], stream.decodable) || !Number(parts[2], stream.isDefault) ||
                    !Number(parts[3], stream.kind)) {
                    return false;
                }
                stream.codec = std::string(parts[4]);
                (key == "video"   ? facts.video
                 : key == "audio" ? facts.audio
                                  : facts.subtitles)
                    .push_back(stream);
            } else {
                return false;
            }
        }
        return haveFile && haveDemuxer;
    }

private:
    static std::vector<std::string_view> Split(std::string_view text, char separator) {
        std::vector<std::string_view> parts;
        std::size_t start = 0;
        while (true) {
            const std::size_t end = text.find(separator, start);
            parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
            if (end == std::string_view::npos) {
                return parts;
            }
            start = end + 1;
        }
    }
    template <typename T>
    static bool Number(std::string_view text, T& value) {
        const char* end = text.data() + text.size();
        const auto read = std::from_chars(text.data(), end, value);
        return !text.empty() && read.ec == std::errc() && read.ptr == end;
    }
};
