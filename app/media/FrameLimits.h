#pragma once

#include <functional>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

// What reading a source's pictures may cost, for the probe and the frame grabber alike: a
// picture beyond the frame bounds the rest of the program keeps to (16384 pixels a side, 2^28
// in all), or one whose decoded frame would take more than the memory budget, is refused from
// what the file declares, before a frame of that size is ever allocated. Every decoder of the
// media libraries they run is bounded the same way (max_pixels, one frame at a time, the
// budget at each frame's allocation).
class FrameLimits {
public:
    static constexpr int kMaxSide = 16384;
    static constexpr long long kMaxPixels = 1LL << 28;
    static constexpr long long kFrameBudgetBytes = 512LL << 20;

    // The options every opening of a source gets: always a local file, so a name with a colon
    // is no protocol and nothing inside the file leads to another protocol, another file or a
    // sequence of files (a picture name is that one file); only the demuxers of everyday files;
    // and the probe's bounds on what the opening reads.
    static void SetReadingOptions(AVDictionary** options);

    // Whether a picture of that size fits; frameBytes < 0 when its pixel format is not known.
    static bool Fits(long long width, long long height, long long frameBytes = -1);

    // Sets the libraries' log up, once per process: nothing is ever printed (the result codes
    // are the whole report), and each thread keeps the latest picture the libraries refused for
    // its size ("Picture size WxH is invalid"), so such a refusal deep inside them can be told
    // apart from a damaged file.
    static void PrepareLibraryLog();
    // Forgets this thread's refused size; a read starts with it.
    static void ForgetRefusedSize();
    // The size of the latest picture the libraries refused on this thread since it was
    // forgotten.
    static bool GetRefusedSize(int& width, int& height);

    // What a bounded decoder asked for: the last frame's size, and whether it was refused for
    // not fitting. It must outlive the decoder.
    struct Request {
        int width = 0;
        int height = 0;
        bool refused = false;
        bool headerOnly = false;  // every frame is refused: only its size is wanted
    };
    // Bounds a decoder of the caller's before it is opened: max_pixels, slice threads only (so
    // one frame is decoded at a time), and the memory budget at every frame's allocation, kept
    // in the request (the decoder's opaque pointer).
    static void Bound(AVCodecContext& codec, Request& request);

    // Looks at every video stream of a file just opened (whose stream analysis has not run) and
    // finds a picture that does not fit: 1 with its size, 0 when every picture fits or its size
    // cannot be learnt here, or the library's negative code. A size the container states is
    // taken as it stands; for a stream that states none (single pictures, raw streams), the
    // file is opened a second time (by url, with the options setOptions gives) and its first
    // packets are given to a decoder that is refused every frame, so that only its header is
    // read.
    static int FindOversizedPicture(const AVFormatContext& context, const std::string& url,
                                    const std::function<void(AVDictionary**)>& setOptions,
                                    int& width, int& height);
    // avformat_find_stream_info with each stream's decoder bounded as Bound does (max_pixels,
    // one thread; the budget itself cannot be set on the library's own decoders, which is why
    // FindOversizedPicture runs first).
    static int FindStreamInfo(AVFormatContext& context);
};
