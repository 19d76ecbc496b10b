#include "media/MediaProbe.h"

#include <cerrno>
#include <exception>
#include <memory>
#include <mutex>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include "media/MediaInfo.h"

namespace {

std::mutex g_instanceLock;
std::unique_ptr<MediaProbe> g_instance;

// Process-wide; it outlives the support object, so a second start-up prepares nothing.
std::once_flag g_libraryPrepared;

// Formats and codecs register themselves in this generation of the libraries; what is left to
// prepare is their log. Every outcome a caller acts on is in the probe's result code, and the
// library's notes about damaged or unknown files would otherwise land on the standard error of
// a desktop program, once per probe.
void PrepareLibrary() {
    std::call_once(g_libraryPrepared, [] { av_log_set_level(AV_LOG_QUIET); });
}

struct FormatContextCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
using FormatContext = std::unique_ptr<AVFormatContext, FormatContextCloser>;

// Options for one open; the library hands back the ones it did not use.
class OpenOptions {
public:
    OpenOptions() = default;
    ~OpenOptions() { av_dict_free(&m_dictionary); }
    OpenOptions(const OpenOptions&) = delete;
    OpenOptions& operator=(const OpenOptions&) = delete;

    AVDictionary** Get() { return &m_dictionary; }

private:
    AVDictionary* m_dictionary = nullptr;
};

// The path is always a local file: a name with a colon is no protocol, and neither the
// file nor a playlist inside it can lead the library to the network or another protocol.
int OpenLocalFile(const std::string& path, FormatContext& context) {
    OpenOptions options;
    av_dict_set(options.Get(), "protocol_whitelist", "file", 0);
    const std::string url = "file:" + path;
    AVFormatContext* opened = nullptr;
    const int result = avformat_open_input(&opened, url.c_str(), nullptr, options.Get());
    context.reset(opened);  // the library leaves it null when the open fails
    return result;
}

int DecoderPresent(const AVCodecParameters& codec) {
    return avcodec_find_decoder(codec.codec_id) != nullptr ? 1 : 0;
}

std::string Language(const AVStream& stream) {
    const AVDictionaryEntry* tag = av_dict_get(stream.metadata, "language", nullptr, 0);
    return tag != nullptr && tag->value != nullptr ? tag->value : "";
}

int IsDefault(const AVStream& stream) {
    return (stream.disposition & AV_DISPOSITION_DEFAULT) != 0 ? 1 : 0;
}

// A codec that is said to be both (teletext can be shown either way) counts as pictures, since
// it cannot be relied on to become text.
int SubtitleKind(AVCodecID codec) {
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(codec);
    if (descriptor == nullptr) {
        return SubtitleStreamInfo::kUnknown;
    }
    if ((descriptor->props & AV_CODEC_PROP_BITMAP_SUB) != 0) {
        return SubtitleStreamInfo::kPicture;
    }
    return (descriptor->props & AV_CODEC_PROP_TEXT_SUB) != 0 ? SubtitleStreamInfo::kText
                                                             : SubtitleStreamInfo::kUnknown;
}

int ReadFacts(AVFormatContext& context, MediaInfo& info) {
    info.SetContainer(context.pb ? avio_size(context.pb) : 0, context.bit_rate, context.duration);
    if (context.iformat != nullptr) {
        info.SetFormatNames(context.iformat->name ? context.iformat->name : "",
                            context.iformat->long_name ? context.iformat->long_name : "");
    }
    for (unsigned i = 0; i < context.nb_streams; ++i) {
        AVStream* stream = context.streams[i];
        if (!stream || !stream->codecpar) {
            return MediaProbe::kReadFault;
        }
        const AVCodecParameters& codec = *stream->codecpar;
        if (codec.codec_type == AVMEDIA_TYPE_VIDEO) {
            info.AddVideoStream(DecoderPresent(codec), codec.bit_rate, stream->r_frame_rate.num,
                                stream->r_frame_rate.den, avcodec_get_name(codec.codec_id));
            // The pixel shape a player shows: the container's (an MP4 "pasp" box, a Matroska
            // display size) where it states one, else the picture's own.
            const AVRational pixelAspect = av_guess_sample_aspect_ratio(&context, stream, nullptr);
            info.SetPicture(codec.width, codec.height, pixelAspect.num, pixelAspect.den);
        } else if (codec.codec_type == AVMEDIA_TYPE_AUDIO) {
            info.AddAudioStream(DecoderPresent(codec), codec.bit_rate, codec.sample_rate,
                                codec.ch_layout.nb_channels, Language(*stream), IsDefault(*stream),
                                avcodec_get_name(codec.codec_id));
        } else if (codec.codec_type == AVMEDIA_TYPE_SUBTITLE) {
            SubtitleStreamInfo subtitle;
            subtitle.decoderPresent = DecoderPresent(codec);
            subtitle.codecName = avcodec_get_name(codec.codec_id);
            subtitle.kind = SubtitleKind(codec.codec_id);
            subtitle.language = Language(*stream);
            subtitle.isDefault = IsDefault(*stream);
            info.AddSubtitleStream(subtitle);
        }
    }
    return 0;
}

}  // namespace

MediaProbe* MediaProbe::GetInstance() {
    const std::lock_guard<std::mutex> lock(g_instanceLock);
    if (!g_instance) {
        g_instance.reset(new MediaProbe());
    }
    return g_instance.get();
}

void MediaProbe::Release() {
    const std::lock_guard<std::mutex> lock(g_instanceLock);
    g_instance.reset();
}

void MediaProbe::Initialise() {
    PrepareLibrary();
}

int MediaProbe::Probe(const std::string& path, MediaInfo& info) {
    try {
        PrepareLibrary();
        info.Reset(path);
        FormatContext context;
        const int opened = OpenLocalFile(path, context);
        if (opened < 0) {
            return opened;
        }
        if (avformat_find_stream_info(context.get(), nullptr) < 0) {
            return kNoStreamInfo;
        }
        if (ReadFacts(*context, info) != 0) {
            info.SetFallbackDuration();
            return kReadFault;
        }
        return 0;
    } catch (const std::exception&) {
        info.SetFallbackDuration();
        return kReadFault;
    }
}

std::string MediaProbe::DescribeResult(int result) {
    switch (result) {
        case 0:
            return "read";
        // The probe's own codes are -errno values too: -2 is also a missing file, -1 a refusal.
        case kNoStreamInfo:
            return "missing, or its streams cannot be read";
        case kReadFault:
            return "damaged, or not permitted to be read";
        case AVERROR_INVALIDDATA:
            return "not a media file, or a kind the media libraries do not know";
        case AVERROR(EACCES):
            return "not readable: permission denied";
        case AVERROR(EISDIR):
            return "a folder, not a file";
        case AVERROR_EOF:
            return "empty, or cut short";
        default: {
            char text[AV_ERROR_MAX_STRING_SIZE] = {};
            av_strerror(result, text, sizeof text);
            return std::string("cannot be read: ") + text;
        }
    }
}
