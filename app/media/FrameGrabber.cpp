/*
 * Takes one small RGB picture from a media file with FFmpeg. The file is opened as a local file
 * URL under an interrupt that watches a cancel flag and a deadline. Sizes the frame limits refuse
 * end the grab as TooLarge; otherwise the best video stream is chosen, the file seeks to a share
 * of its duration, and decoding runs until a frame lands at or past that point. That frame is then
 * scaled into the box. The closers give each library object one owner, so every early return frees
 * it, and an exception leaves an empty picture with NoFrame.
 */
#include "media/FrameGrabber.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libswscale/swscale.h>
}

#include "media/FrameLimits.h"
#include "media/InputPolicy.h"
#include "media/MediaProbe.h"

namespace {

struct FormatCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecCloser {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct ScalerFree {
    void operator()(SwsContext* scaler) const { sws_freeContext(scaler); }
};

// Ends the reading when the caller's flag is raised or the deadline passes; the libraries ask
// it between reads.
class GrabInterrupt {
public:
    // The deadline is fixed here, so it bounds the whole grab rather than each read.
    GrabInterrupt(const std::atomic<bool>* cancelled, int deadlineMs)
        : m_cancelled(cancelled),
          m_deadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs)) {}

    // The callback holds this object's address; in Grab the interrupt is declared before the
    // format context, so it outlives the context that calls it.
    AVIOInterruptCB Callback() { return AVIOInterruptCB{&GrabInterrupt::Check, this}; }
    bool IsCancelled() const { return m_cancelled != nullptr && m_cancelled->load(); }
    bool IsLate() const { return std::chrono::steady_clock::now() >= m_deadline; }
    // Why the reading must end now, or Ok.
    FrameGrabber::Result Ending() const {
        // Cancellation wins when both the flag and the deadline have fired.
        return IsCancelled() ? FrameGrabber::Result::Cancelled
               : IsLate()    ? FrameGrabber::Result::TimedOut
                             : FrameGrabber::Result::Ok;
    }

private:
    static int Check(void* opaque) {
        // A nonzero return makes the libraries abort the blocking call in progress.
        return static_cast<const GrabInterrupt*>(opaque)->Ending() != FrameGrabber::Result::Ok;
    }

    const std::atomic<bool>* m_cancelled;
    std::chrono::steady_clock::time_point m_deadline;
};

int OpenLocalFile(const std::string& url, GrabInterrupt& interrupt,
                  std::unique_ptr<AVFormatContext, FormatCloser>& context) {
    // Allocating the context first lets the interrupt callback be set before the open begins, so
    // the open itself can be cut short.
    AVFormatContext* opened = avformat_alloc_context();
    if (opened == nullptr) {
        return AVERROR(ENOMEM);
    }
    opened->interrupt_callback = interrupt.Callback();
    // The library replaces the options with those it did not use; whatever is left is freed.
    AVDictionary* options = nullptr;
    FrameLimits::SetReadingOptions(&options);
    const int result = avformat_open_input(&opened, url.c_str(), nullptr, &options);
    av_dict_free(&options);
    context.reset(opened);  // the library frees and nulls it when the open fails
    return result;
}

// The size that fits the box in the shape a player shows, never larger than the picture.
void FitSize(const AVFrame& frame, AVRational pixelAspect, int maxWidth, int maxHeight, int& width,
             int& height) {
    double shownWidth = frame.width;
    // A zero or negative pixel aspect leaves the stored width. A 720x576 frame at 16:15 is shown
    // 768 wide.
    if (pixelAspect.num > 0 && pixelAspect.den > 0) {
        shownWidth = frame.width * static_cast<double>(pixelAspect.num) / pixelAspect.den;
    }
    const double shownHeight = frame.height;
    // That 768x576 frame in a 320x180 box gets scale min(1, 0.4167, 0.3125) = 0.3125, which makes
    // 240x180; the 1.0 term keeps a small picture from growing.
    const double scale = std::min({1.0, maxWidth / shownWidth, maxHeight / shownHeight});
    // The floor of 1 keeps a very wide or very tall picture from scaling an edge to zero.
    width = std::max(1, static_cast<int>(std::lround(shownWidth * scale)));
    height = std::max(1, static_cast<int>(std::lround(shownHeight * scale)));
}

bool ToPicture(const AVFrame& frame, AVRational pixelAspect, int maxWidth, int maxHeight,
               FrameGrabber::Picture& picture) {
    int width = 0;
    int height = 0;
    FitSize(frame, pixelAspect, maxWidth, maxHeight, width, height);
    const std::unique_ptr<SwsContext, ScalerFree> scaler(
        sws_getContext(frame.width, frame.height, static_cast<AVPixelFormat>(frame.format), width,
                       height, AV_PIX_FMT_RGB24, SWS_AREA, nullptr, nullptr, nullptr));
    if (!scaler) {
        return false;
    }
    picture.width = width;
    picture.height = height;
    // Rows are packed, width*3 bytes each, matching the stride below; 240x180 takes 129600 bytes.
    picture.rgb.assign(static_cast<std::size_t>(width) * height * 3, 0);
    std::uint8_t* planes[4] = {picture.rgb.data(), nullptr, nullptr, nullptr};
    const int strides[4] = {width * 3, 0, 0, 0};
    // sws_scale returns the number of output rows written, so a complete picture gives exactly
    // height.
    return sws_scale(scaler.get(), frame.data, frame.linesize, 0, frame.height, planes, strides) ==
           height;
}

}  // namespace

const char* FrameGrabber::Describe(Result result) {
    switch (result) {
        case Result::Ok:
            return "a picture was taken";
        case Result::Unreadable:
            return "the file cannot be read";
        case Result::NoPicture:
            return "the file has no picture";
        case Result::NoDecoder:
            return "the picture's codec cannot be decoded";
        case Result::NoFrame:
            return "no picture could be decoded";
        case Result::Cancelled:
            return "the reading was cancelled";
        case Result::TooLarge:
            return "the picture is too large to read";
        case Result::TimedOut:
            return "the picture could not be read in time";
    }
    return "unknown result";
}

FrameGrabber::Result FrameGrabber::Grab(const std::string& path, double share, int maxWidth,
                                        int maxHeight, Picture& picture,
                                        const std::atomic<bool>* cancelled) {
    try {
        FrameLimits::PrepareLibraryLog();
        FrameLimits::ForgetRefusedSize();
        // Emptied first so that every failing return leaves no picture behind.
        picture = Picture();
        GrabInterrupt interrupt(cancelled, MediaProbe::GetDefaultDeadlineMs());
        // What ended a reading early, else what its own failure was.
        const auto ended = [&interrupt](Result otherwise) {
            const Result ending = interrupt.Ending();
            return ending != Result::Ok ? ending : otherwise;
        };
        int width = 0;
        int height = 0;
        // The file: prefix makes the libraries read the path as a local file even when it looks
        // like another protocol's URL.
        const std::string url = "file:" + path;
        std::unique_ptr<AVFormatContext, FormatCloser> format;
        if (OpenLocalFile(url, interrupt, format) < 0) {
            return ended(FrameLimits::GetRefusedSize(width, height) ? Result::TooLarge
                                                                    : Result::Unreadable);
        }
        if (FrameLimits::FindOversizedPicture(*format, url, &FrameLimits::SetReadingOptions, width,
                                              height) == 1 ||
            FrameLimits::GetRefusedSize(width, height)) {
            return Result::TooLarge;
        }
        const int analysed = FrameLimits::FindStreamInfo(*format);
        // A refusal counts here only when the interrupt did not end the analysis, so a cancel or
        // timeout keeps its own result.
        if (interrupt.Ending() == Result::Ok && FrameLimits::GetRefusedSize(width, height)) {
            return Result::TooLarge;
        }
        if (analysed < 0) {
            return ended(Result::Unreadable);
        }
        // The analysis can succeed after the flag or deadline has fired, so the interrupt is asked
        // again.
        if (interrupt.Ending() != Result::Ok) {
            return interrupt.Ending();
        }
        const int index = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (index == AVERROR_DECODER_NOT_FOUND) {
            return Result::NoDecoder;
        }
        // Any other negative code reads as no picture.
        if (index < 0) {
            return Result::NoPicture;
        }
        AVStream* stream = format->streams[index];
        const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
        if (decoder == nullptr) {
            return Result::NoDecoder;
        }
        FrameLimits::Request request;
        const std::unique_ptr<AVCodecContext, CodecCloser> codec(avcodec_alloc_context3(decoder));
        if (!codec || avcodec_parameters_to_context(codec.get(), stream->codecpar) < 0) {
            return Result::NoDecoder;
        }
        // The limits go on the context before it opens; request.refused is checked on each turn of
        // the read loop and again after it.
        FrameLimits::Bound(*codec, request);
        if (avcodec_open2(codec.get(), decoder, nullptr) < 0) {
            return Result::NoDecoder;
        }
        // The other streams are discarded so the demuxer can drop their packets.
        for (unsigned i = 0; i < format->nb_streams; ++i) {
            format->streams[i]->discard =
                static_cast<int>(i) == index ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
        }

        // Where to look: a seek lands on the key frame before the point, and decoding goes on
        // to the first frame at or past it. A file that will not seek is read from its start.
        std::int64_t target = AV_NOPTS_VALUE;
        const bool still = (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) != 0;
        // An attached picture, such as cover art, is a single frame, so it is not sought into.
        if (!still && format->duration > 0 && share > 0.0) {
            const std::int64_t start =
                format->start_time == AV_NOPTS_VALUE ? 0 : format->start_time;
            // With start 0, a 60-second duration (60,000,000 in AV_TIME_BASE units) and share 0.1,
            // this is 6,000,000; in a 1/90000 time base the target becomes 540,000. A share above
            // 1 is clamped to the end.
            const auto at =
                start + static_cast<std::int64_t>(static_cast<double>(format->duration) *
                                                  std::min(share, 1.0));
            target = av_rescale_q(at, AV_TIME_BASE_Q, stream->time_base);
            // A backward seek lands on the key frame at or before the target; if the seek fails,
            // the target is dropped and the first decoded frame is taken.
            if (av_seek_frame(format.get(), index, target, AVSEEK_FLAG_BACKWARD) < 0) {
                target = AV_NOPTS_VALUE;
            }
        }

        const std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
        const std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
        // frame receives each decode, and kept holds the newest decoded frame for the picture.
        const std::unique_ptr<AVFrame, FrameFree> kept(av_frame_alloc());
        if (!packet || !frame || !kept) {
            return Result::NoFrame;
        }
        bool haveFrame = false;
        int frames = 0;
        // A file whose seek found nothing to decode (a single picture, a damaged index) is read
        // once more from its start.
        for (int pass = 0; pass < 2 && !haveFrame; ++pass) {
            // A second pass happens only after a seek that yielded no frame; without a target
            // there was no seek, and rereading would find nothing new.
            if (pass == 1) {
                if (target == AV_NOPTS_VALUE ||
                    av_seek_frame(format.get(), index, 0, AVSEEK_FLAG_BACKWARD) < 0) {
                    break;
                }
                // Flushed so the decoder's buffered frames from the sought position are not mixed
                // with frames from the start.
                avcodec_flush_buffers(codec.get());
                target = AV_NOPTS_VALUE;
            }
            bool draining = false;
            // packets restarts with each pass, but frames counts across both passes.
            for (int packets = 0; packets < kMaxPackets && frames < kMaxFrames;) {
                if (interrupt.Ending() != Result::Ok) {
                    return interrupt.Ending();
                }
                if (request.refused) {
                    return Result::TooLarge;
                }
                if (!draining) {
                    const int read = av_read_frame(format.get(), packet.get());
                    if (read < 0) {
                        // At the end of input or on a read error, a null packet puts the decoder
                        // into draining so it releases the frames it still holds.
                        draining = true;
                        avcodec_send_packet(codec.get(), nullptr);
                    } else {
                        // Every packet read counts toward the limit, whatever its stream.
                        ++packets;
                        if (packet->stream_index == index) {
                            avcodec_send_packet(codec.get(), packet.get());
                        }
                        av_packet_unref(packet.get());
                    }
                }
                bool reachedTarget = false;
                int received = 0;
                while ((received = avcodec_receive_frame(codec.get(), frame.get())) == 0) {
                    ++frames;
                    av_frame_unref(kept.get());
                    // Each decoded frame replaces kept, so when the target is never reached, the
                    // last frame decoded is used.
                    av_frame_move_ref(kept.get(), frame.get());
                    haveFrame = true;
                    // A frame without a timestamp cannot be compared with the target, so it is
                    // taken.
                    if (target == AV_NOPTS_VALUE || kept->best_effort_timestamp == AV_NOPTS_VALUE ||
                        kept->best_effort_timestamp >= target) {
                        reachedTarget = true;
                        break;
                    }
                }
                // AVERROR_EOF while draining means the decoder has nothing left.
                if (reachedTarget || (draining && received == AVERROR_EOF)) {
                    break;
                }
                // EAGAIN while draining asks again; any other error ends the pass.
                if (draining && received != 0 && received != AVERROR(EAGAIN)) {
                    break;
                }
            }
        }
        if (interrupt.Ending() != Result::Ok) {
            return interrupt.Ending();
        }
        if (!haveFrame) {
            // A refusal with no frame decoded reads as TooLarge rather than NoFrame.
            return request.refused ? Result::TooLarge : Result::NoFrame;
        }
        const AVRational pixelAspect =
            av_guess_sample_aspect_ratio(format.get(), stream, kept.get());
        return ToPicture(*kept, pixelAspect, maxWidth, maxHeight, picture) ? Result::Ok
                                                                           : Result::NoFrame;
    } catch (const std::exception&) {
        // The picture may be partly filled when the exception comes, so it is emptied again.
        picture = Picture();
        return Result::NoFrame;
    }
}
