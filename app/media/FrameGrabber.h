#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// A still picture of a source file, for the window to show before anything is converted: the
// frame at about a given share of the file's length, decoded and scaled down to fit a box in
// the shape a player shows. The file is opened as the probe opens it (a local file, nothing
// else) and closed before Grab returns. Reading is bounded by a number of packets and
// decoded frames and by the probe's deadline, so a damaged file ends the grab rather than
// holding it, and decoding by FrameLimits, so no picture takes more than its memory budget.
class FrameGrabber {
public:
    enum class Result : int {
        Ok = 0,
        Unreadable = -1,  // the file cannot be opened, or its streams cannot be read
        NoPicture = -2,   // the file has no video stream
        NoDecoder = -3,   // the picture's codec cannot be decoded here
        NoFrame = -4,     // no frame could be decoded within the bounds
        Cancelled = -5,   // the caller's flag was raised while reading
        TooLarge = -6,    // the picture is beyond the frame bounds or the memory budget
        TimedOut = -7,    // the probe's deadline passed while reading
    };
    static const char* Describe(Result result);

    // Packed rows of 3 bytes (red, green, blue) per pixel.
    struct Picture {
        int width = 0;
        int height = 0;
        std::vector<std::uint8_t> rgb;
    };

    // Packets read and frames decoded before the grab gives up.
    static constexpr int kMaxPackets = 4000;
    static constexpr int kMaxFrames = 300;

    // The frame at share (0 to 1) of the file's length, or the first frame when the length is
    // unknown, scaled to fit maxWidth by maxHeight keeping the display shape (never scaled up).
    // A raised cancelled flag ends the reading at the next packet or library wait.
    static Result Grab(const std::string& path, double share, int maxWidth, int maxHeight,
                       Picture& picture, const std::atomic<bool>* cancelled = nullptr);
};
