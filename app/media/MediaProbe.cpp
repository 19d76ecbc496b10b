#include "media/MediaProbe.h"

#include <cerrno>
#include <chrono>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include "media/FrameLimits.h"
#include "media/InputPolicy.h"
#include "media/MediaInfo.h"
#include "mvutil/CFileUtil.h"
#include "mvutil/ProcessSingleton.h"

namespace {

ProcessSingleton<MediaProbe>& Instance() {
    static ProcessSingleton<MediaProbe> instance;
    return instance;
}

std::atomic<int> g_defaultDeadlineMs{MediaProbe::kDefaultDeadlineMs};

// Formats and codecs register themselves in this generation of the libraries; what is left to
// prepare is their log (process-wide, so a second start-up prepares nothing). Every outcome a
// caller acts on is in the probe's result code, and the library's notes about damaged or
// unknown files would otherwise land on the standard error of a desktop program, once per
// probe.
void PrepareLibrary() {
    FrameLimits::PrepareLibraryLog();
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

// What ends a probe early. The libraries ask it between reads and analysis steps.
class Interrupt {
public:
    Interrupt(int deadlineMs, const std::atomic<bool>* cancel)
        : m_deadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs)),
          m_cancel(cancel) {}

    AVIOInterruptCB Callback() { return AVIOInterruptCB{&Interrupt::Check, this}; }
    // The probe's result when the interrupt ended it, else 0.
    int GetResult() const { return m_result; }

private:
    static int Check(void* opaque) {
        auto* self = static_cast<Interrupt*>(opaque);
        if (self->m_result == 0 && self->m_cancel != nullptr && self->m_cancel->load()) {
            self->m_result = MediaProbe::kCancelled;
        } else if (self->m_result == 0 && std::chrono::steady_clock::now() >= self->m_deadline) {
            self->m_result = MediaProbe::kTimedOut;
        }
        return self->m_result != 0 ? 1 : 0;
    }

    std::chrono::steady_clock::time_point m_deadline;
    const std::atomic<bool>* m_cancel;
    int m_result = 0;
};

struct IoCloser {
    void operator()(AVIOContext* io) const { avio_closep(&io); }
};
using IoContext = std::unique_ptr<AVIOContext, IoCloser>;

int RefusalCode(InputPolicy::Refusal refusal) {
    switch (refusal) {
        case InputPolicy::Refusal::None:
            return 0;
        case InputPolicy::Refusal::Playlist:
            return MediaProbe::kRefusedPlaylist;
        case InputPolicy::Refusal::Device:
            return MediaProbe::kRefusedDevice;
        case InputPolicy::Refusal::Network:
            return MediaProbe::kRefusedNetwork;
        case InputPolicy::Refusal::Unknown:
            return MediaProbe::kRefusedKind;
    }
    return MediaProbe::kRefusedKind;
}

// Finds which demuxer the file's content asks for, before any demuxer runs, so that one the
// policy refuses never gets to open what the file names. 0 with the demuxer, or a negative
// code.
int DetectDemuxer(const std::string& url, Interrupt& interrupt, const AVInputFormat*& demuxer) {
    OpenOptions options;
    av_dict_set(options.Get(), "protocol_whitelist", InputPolicy::ProtocolWhitelist().c_str(), 0);
    AVIOInterruptCB callback = interrupt.Callback();
    AVIOContext* opened = nullptr;
    const int result = avio_open2(&opened, url.c_str(), AVIO_FLAG_READ, &callback, options.Get());
    IoContext io(opened);
    if (result < 0) {
        return result;
    }
    return av_probe_input_buffer2(io.get(), &demuxer, url.c_str(), nullptr, 0, 0);
}

int OpenLocalFile(const std::string& path, Interrupt& interrupt, MediaInfo& info,
                  FormatContext& context) {
    const std::string url = "file:" + path;
    const AVInputFormat* demuxer = nullptr;
    const int detected = DetectDemuxer(url, interrupt, demuxer);
    if (detected < 0 || demuxer == nullptr) {
        return detected < 0 ? detected : AVERROR_INVALIDDATA;
    }
    const std::string names = demuxer->name != nullptr ? demuxer->name : "";
    const int refused = RefusalCode(InputPolicy::Classify(names));
    if (refused != 0) {
        info.SetFormatNames(names, demuxer->long_name != nullptr ? demuxer->long_name : "");
        return refused;
    }
    AVFormatContext* opened = avformat_alloc_context();
    if (opened == nullptr) {
        return AVERROR(ENOMEM);
    }
    opened->interrupt_callback = interrupt.Callback();
    OpenOptions options;
    FrameLimits::SetReadingOptions(options.Get());
    // The library frees the context and leaves it null when the open fails.
    const int result = avformat_open_input(&opened, url.c_str(), demuxer, options.Get());
    context.reset(opened);
    return result;
}

// Only a regular file is probed: a pipe would hold the open until a writer came, and what the
// probe read from it would be lost to the conversion. 0 for a regular file.
int CheckFileKind(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    switch (status.type()) {
        case fs::file_type::regular:
            return 0;
        case fs::file_type::not_found:
            return AVERROR(ENOENT);
        case fs::file_type::directory:
            return AVERROR(EISDIR);
        case fs::file_type::none:
        case fs::file_type::unknown:
            return error ? AVERROR(error.value()) : MediaProbe::kNotAFile;
        default:
            return MediaProbe::kNotAFile;
    }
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
    return Instance().Get([] { return std::unique_ptr<MediaProbe>(new MediaProbe()); });
}

void MediaProbe::Release() {
    Instance().Reset();
}

void MediaProbe::Initialise() {
    PrepareLibrary();
}

void MediaProbe::SetDefaultDeadlineMs(int deadlineMs) {
    g_defaultDeadlineMs = deadlineMs >= 0 ? deadlineMs : kDefaultDeadlineMs;
}

int MediaProbe::GetDefaultDeadlineMs() {
    return g_defaultDeadlineMs;
}

int MediaProbe::Probe(const std::string& path, MediaInfo& info) {
    return Probe(path, info, Limits());
}

int MediaProbe::Probe(const std::string& path, MediaInfo& info, const Limits& limits) {
    try {
        PrepareLibrary();
        info.Reset(path);
        // Before anything is read: a file changed while it is probed is not what the facts say.
        info.SetFileStamp(CFileUtil::GetFileStamp(path));
        const int kind = CheckFileKind(path);
        if (kind != 0) {
            return kind;
        }
        Interrupt interrupt(limits.deadlineMs >= 0 ? limits.deadlineMs : GetDefaultDeadlineMs(),
                            limits.cancel);
        FrameLimits::ForgetRefusedSize();
        // A picture the libraries refused for its size is said as such, whichever part of them
        // refused it; the size goes into the record.
        const auto refusedPicture = [&info](int width, int height) {
            info.SetPicture(width, height, 0, 0);
            return kPictureTooLarge;
        };
        int width = 0;
        int height = 0;
        FormatContext context;
        const int opened = OpenLocalFile(path, interrupt, info, context);
        if (opened < 0) {
            return interrupt.GetResult() != 0                   ? interrupt.GetResult()
                   : FrameLimits::GetRefusedSize(width, height) ? refusedPicture(width, height)
                   : opened == AVERROR(ENOMEM)                  ? kTooLarge
                                                                : opened;
        }
        // Before the stream analysis decodes anything: a picture that does not fit is refused
        // from what the file declares.
        if (FrameLimits::FindOversizedPicture(
                *context, "file:" + path, &FrameLimits::SetReadingOptions, width, height) == 1 ||
            FrameLimits::GetRefusedSize(width, height)) {
            return refusedPicture(width, height);
        }
        if (interrupt.GetResult() != 0) {
            return interrupt.GetResult();
        }
        const int analysed = FrameLimits::FindStreamInfo(*context);
        if (interrupt.GetResult() == 0 && FrameLimits::GetRefusedSize(width, height)) {
            return refusedPicture(width, height);
        }
        if (analysed < 0) {
            return interrupt.GetResult() != 0    ? interrupt.GetResult()
                   : analysed == AVERROR(ENOMEM) ? kTooLarge
                                                 : kNoStreamInfo;
        }
        if (interrupt.GetResult() != 0) {
            info.SetFallbackDuration();
            return interrupt.GetResult();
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
        case kTimedOut:
            return "could not be read within the probe's time limit (a stalled disk or a source "
                   "that gives nothing)";
        case kCancelled:
            return "not read: the probe was cancelled";
        case kNotAFile:
            return "not a regular file (a pipe, a device or a socket)";
        case kTooLarge:
            return "too large to read: more than " + std::to_string(kMaxStreams) +
                   " streams, or out of memory";
        case kPictureTooLarge:
            return "a picture too large to read: more than " +
                   std::to_string(FrameLimits::kMaxSide) + " pixels a side, " +
                   std::to_string(FrameLimits::kMaxPixels) + " pixels in all, or " +
                   std::to_string(FrameLimits::kFrameBudgetBytes >> 20) + " MiB a frame";
        case kRefusedPlaylist:
            return InputPolicy::Describe(InputPolicy::Refusal::Playlist);
        case kRefusedDevice:
            return InputPolicy::Describe(InputPolicy::Refusal::Device);
        case kRefusedNetwork:
            return InputPolicy::Describe(InputPolicy::Refusal::Network);
        case kRefusedKind:
            return InputPolicy::Describe(InputPolicy::Refusal::Unknown);
        default: {
            char text[AV_ERROR_MAX_STRING_SIZE] = {};
            av_strerror(result, text, sizeof text);
            return std::string("cannot be read: ") + text;
        }
    }
}
