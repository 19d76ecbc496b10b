/*
 * Bounds what decoding a source's pictures can cost. SetReadingOptions gives every opening the
 * same reading options. A caller runs FindOversizedPicture on a file it has just opened, and only
 * then FindStreamInfo, because the library's own decoders during stream analysis get only
 * max_pixels and one thread, never the byte budget. Bound installs BudgetedBuffer as a decoder's
 * frame allocator; it refuses a frame over the budget and records the size in the Request behind
 * the decoder's opaque pointer. PrepareLibraryLog sends library errors to KeepRefusedSize, and
 * GetRefusedSize reads back what it kept.
 */
#include "media/FrameLimits.h"

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
}

#include "media/InputPolicy.h"
#include "media/MediaProbe.h"

namespace {

// The libraries' words for a picture they refuse for its size, whichever part refused it (a
// demuxer, a decoder's header check); the part's own words usually follow.
constexpr const char* kRefusedSizeFormat = "Picture size %ux%u is invalid";
// Kept per thread, so a read on one thread never sees a refusal logged by a read on another.
thread_local std::string t_refusedSize;

// Takes the place of the library's own printing, so nothing is printed. The callback has to filter
// by level itself: messages less severe than an error (a higher level number) are dropped.
void KeepRefusedSize(void* /*context*/, int level, const char* format, va_list arguments) {
    if (level > AV_LOG_ERROR) {
        return;
    }
    char line[512];
    // Lines longer than 511 characters are cut, which leaves the leading "Picture size WxH" words
    // intact.
    std::vsnprintf(line, sizeof line, format, arguments);
    // rfind from position 0 matches only at the start, so this is a prefix test.
    if (std::string(line).rfind("Picture size ", 0) == 0) {
        t_refusedSize = line;
    }
}

// Measures the frame at alignment 1, the packed byte count. For example, 16384x16384 RGBA has
// 268,435,456 pixels, exactly kMaxPixels, but needs 1,073,741,824 bytes against a budget of
// 536,870,912, so it is refused. A negative size fails too.
int BudgetedBuffer(AVCodecContext* codec, AVFrame* frame, int flags) {
    auto* request = static_cast<FrameLimits::Request*>(codec->opaque);
    const long long bytes = av_image_get_buffer_size(static_cast<AVPixelFormat>(frame->format),
                                                     frame->width, frame->height, 1);
    const bool fits = bytes >= 0 && FrameLimits::Fits(frame->width, frame->height, bytes);
    // A header-only request refuses even a fitting frame. Either way the size is recorded, and
    // ENOMEM fails the decode before anything is allocated; refused stays false when the frame
    // fitted.
    if (!fits || request->headerOnly) {
        request->width = frame->width;
        request->height = frame->height;
        request->refused = !fits;
        return AVERROR(ENOMEM);
    }
    return avcodec_default_get_buffer2(codec, frame, flags);
}

struct CodecCloser {
    void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
};
using Codec = std::unique_ptr<AVCodecContext, CodecCloser>;

struct FormatCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

// Packets read, of all streams, while headers are looked for.
constexpr int kHeaderPackets = 64;

}  // namespace

// The product is taken in long long, so 16384*16384 cannot overflow. A frameBytes of -1 (unknown
// format) always passes the budget test, leaving only the side and pixel bounds.
bool FrameLimits::Fits(long long width, long long height, long long frameBytes) {
    return width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels &&
           frameBytes <= kFrameBudgetBytes;
}

// av_dict_set allocates the dictionary when *options is null; the caller frees it after opening.
void FrameLimits::SetReadingOptions(AVDictionary** options) {
    av_dict_set(options, "protocol_whitelist", InputPolicy::ProtocolWhitelist().c_str(), 0);
    av_dict_set(options, "format_whitelist", InputPolicy::FormatWhitelist().c_str(), 0);
    av_dict_set(options, InputPolicy::kPatternOption, InputPolicy::kPatternNone, 0);
    av_dict_set_int(options, "probesize", MediaProbe::kProbeBytes, 0);
    // analyzeduration takes microseconds: seconds times AV_TIME_BASE (1,000,000), widened to 64
    // bits before multiplying.
    av_dict_set_int(options, "analyzeduration",
                    static_cast<int64_t>(MediaProbe::kAnalyseSeconds) * AV_TIME_BASE, 0);
    av_dict_set_int(options, "max_streams", MediaProbe::kMaxStreams, 0);
}

// The level and the callback are process-wide, so call_once makes calls from any number of threads
// set them only once.
void FrameLimits::PrepareLibraryLog() {
    static std::once_flag prepared;
    std::call_once(prepared, [] {
        av_log_set_level(AV_LOG_ERROR);
        av_log_set_callback(&KeepRefusedSize);
    });
}

void FrameLimits::ForgetRefusedSize() {
    t_refusedSize.clear();
}

// Parses with the same format the libraries log, for example "Picture size 20000x100 is invalid"
// gives 20000 and 100. Returns false when nothing matching has been kept since ForgetRefusedSize.
bool FrameLimits::GetRefusedSize(int& width, int& height) {
    unsigned w = 0;
    unsigned h = 0;
    if (std::sscanf(t_refusedSize.c_str(), kRefusedSizeFormat, &w, &h) != 2) {
        return false;
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// Must run before avcodec_open2. The request must outlive the codec, since BudgetedBuffer writes
// into it through opaque.
void FrameLimits::Bound(AVCodecContext& codec, Request& request) {
    codec.max_pixels = kMaxPixels;
    codec.thread_type = FF_THREAD_SLICE;
    codec.opaque = &request;
    codec.get_buffer2 = &BudgetedBuffer;
}

int FrameLimits::FindOversizedPicture(const AVFormatContext& context, const std::string& url,
                                      const std::function<void(AVDictionary**)>& setOptions,
                                      int& width, int& height) {
    std::vector<int> unsized;
    for (unsigned i = 0; i < context.nb_streams; ++i) {
        const AVCodecParameters& codec = *context.streams[i]->codecpar;
        if (codec.codec_type != AVMEDIA_TYPE_VIDEO) {
            continue;
        }
        if (codec.width > 0 && codec.height > 0) {
            long long bytes = -1;
            if (codec.format >= 0) {
                bytes = av_image_get_buffer_size(static_cast<AVPixelFormat>(codec.format),
                                                 codec.width, codec.height, 1);
                // A size the library cannot compute counts as over budget.
                bytes = bytes < 0 ? kFrameBudgetBytes + 1 : bytes;
            }
            if (!Fits(codec.width, codec.height, bytes)) {
                width = codec.width;
                height = codec.height;
                return 1;
            }
        } else {
            unsized.push_back(static_cast<int>(i));
        }
    }
    if (unsized.empty()) {
        return 0;
    }
    // A second opening of its own, so the first one's stream analysis sees every packet.
    AVFormatContext* opened = avformat_alloc_context();
    if (opened == nullptr) {
        return AVERROR(ENOMEM);
    }
    // Sharing the interrupt callback lets the caller's cancel or deadline end this second opening
    // too. Passing iformat reuses the demuxer already chosen.
    opened->interrupt_callback = context.interrupt_callback;
    AVDictionary* options = nullptr;
    setOptions(&options);
    int result = avformat_open_input(&opened, url.c_str(), context.iformat, &options);
    av_dict_free(&options);
    const std::unique_ptr<AVFormatContext, FormatCloser> file(opened);
    if (result < 0) {
        return result;
    }
    // The requests outlive the decoders that point at them.
    std::vector<Request> requests(file->nb_streams);
    std::vector<Codec> decoders(file->nb_streams);
    for (const int index : unsized) {
        // Indexes come from the first opening and may be beyond the second one's streams.
        if (static_cast<unsigned>(index) >= file->nb_streams) {
            continue;
        }
        const AVCodecParameters* parameters = file->streams[index]->codecpar;
        const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
        Codec codec(decoder != nullptr ? avcodec_alloc_context3(decoder) : nullptr);
        if (!codec || avcodec_parameters_to_context(codec.get(), parameters) < 0) {
            continue;
        }
        // Every frame allocation now fails, but only after the size is recorded.
        requests[index].headerOnly = true;
        Bound(*codec, requests[index]);
        codec->thread_count = 1;
        if (avcodec_open2(codec.get(), decoder, nullptr) < 0) {
            continue;
        }
        decoders[index] = std::move(codec);
    }
    const std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    if (!packet) {
        return AVERROR(ENOMEM);
    }
    int waiting = 0;
    for (const Codec& codec : decoders) {
        waiting += codec ? 1 : 0;
    }
    for (int packets = 0; packets < kHeaderPackets && waiting > 0; ++packets) {
        result = av_read_frame(file.get(), packet.get());
        if (result < 0) {
            // The end of the file, or its damage: what was learnt stands, the rest is the
            // stream analysis's to find.
            return result == AVERROR_EXIT ? result : 0;
        }
        const auto index = static_cast<std::size_t>(packet->stream_index);
        if (index < decoders.size() && decoders[index]) {
            avcodec_send_packet(decoders[index].get(), packet.get());
            const Request& request = requests[index];
            // A width above 0 means the allocator was reached. A refused size ends the search at
            // once; a fitting one retires that decoder.
            if (request.width > 0) {
                if (request.refused) {
                    width = request.width;
                    height = request.height;
                    return 1;
                }
                decoders[index].reset();
                --waiting;
            }
        }
        av_packet_unref(packet.get());
    }
    return 0;
}

// One options dictionary per stream, each freed afterwards whatever the library left unused in it.
// With no streams, null is passed.
int FrameLimits::FindStreamInfo(AVFormatContext& context) {
    std::vector<AVDictionary*> options(context.nb_streams, nullptr);
    for (AVDictionary*& streamOptions : options) {
        av_dict_set_int(&streamOptions, "max_pixels", kMaxPixels, 0);
        av_dict_set(&streamOptions, "threads", "1", 0);
    }
    const int result =
        avformat_find_stream_info(&context, options.empty() ? nullptr : options.data());
    for (AVDictionary*& streamOptions : options) {
        av_dict_free(&streamOptions);
    }
    return result;
}
