#pragma once

#include <string>
#include <string_view>
#include <vector>

// What the engine's catalogue check and the encoder program `convert` refuse in an option's
// value and in a profile's extra words. The rule is about danger, not shape: a value must stay
// one word when the line is split and must not name a file, a protocol, a filter graph, a
// device or another input; a few values are bounded (threads, frame rates, frame sides, bit and
// sample rates). Everything else passes unchanged, and ffmpeg judges it with its own reasons.
class EncoderWordCheck {
public:
    // Bounds past which a run harms the machine rather than converts.
    static constexpr int kMaxThreadsCap = 64;
    static constexpr double kMaxFrameRate = 1000;
    static constexpr long long kMaxSide = 16384;
    static constexpr long long kMaxArea = 1LL << 28;
    static constexpr double kMaxBitRate = 2147483647;
    static constexpr double kMaxSampleRate = 768000;

    // At most four threads a core, and never more than kMaxThreadsCap.
    static int MaxThreads();
    // True when the value has no blank, quote or control character: the line splitter gives it
    // back as one word.
    static bool IsOneWord(std::string_view value);
    // Empty when the value may follow the word (a builder word or any other option, with or
    // without a stream specifier); else why not, in one line.
    static std::string CheckValue(std::string_view word, std::string_view value);
    // The profile's extra words, walked as ffmpeg reads them: refused are every option that
    // opens or names a file or URL, builds a filter, opens a device or adds an input, a bare
    // word (ffmpeg would write it as a second output), and a value CheckValue refuses. Empty
    // when every word passes, else one line naming the first refused word and why.
    static std::string CheckExtraWords(const std::vector<std::string>& words);
    // The extra words of a conversion into a single picture: more than one frame would have
    // the picture muxer write further files. Empty when they pass, else why not.
    static std::string CheckPictureWords(const std::vector<std::string>& words);
    // Whether ffmpeg reads the word after this option word as its value.
    static bool TakesValue(std::string_view word);
    // W*H or WxH within the bounds; false for a size of another shape.
    static bool ParseFrameSize(std::string_view text, long long& width, long long& height);
    // The text with control characters written as \xNN, so that a message quoting a value
    // stays one line.
    static std::string OneLine(std::string_view text);
};
