#pragma once

#include <string>
#include <vector>

// How `convert` keeps an output within the size its starter asked for (-sizelimit). The
// engine planned the rates; encoders still miss a plan now and then, so the runner measures
// the complete output and, when it is over the limit, runs the conversion again with the
// planned rates scaled down, at most kMaxRetries times. Nothing over the limit ever gets the
// final name. An output of planned rates that falls short of kFillGoal of the limit is made again
// at rates raised by what it missed, while one attempt is left after it; should a raise come out
// over, the last rates that fitted are made again (the encoders are deterministic), so a
// correction never costs the fit.
class SizeFit {
public:
    static constexpr int kMaxRetries = 3;
    // A retry aims this far below the limit, so that a second miss of the same size still
    // fits.
    static constexpr double kRetryMargin = 0.96;

    // The share of the limit an output of planned rates should reach, and what a correction
    // aims at.
    static constexpr double kFillGoal = 0.95;
    static constexpr double kFillAim = 0.975;

    // The factor for the rates of the next attempt after an output of `measured` bytes.
    static double RetryFactor(long long limit, long long measured);
    // The factor that raises an output of `measured` bytes towards kFillAim of the limit; 1 when
    // it reaches kFillGoal already.
    static double FillFactor(long long limit, long long measured);
    // True when the words keep a quality setting: the size is the profile's quality's, not short
    // of the limit, and higher rates would change nothing.
    static bool KeepsQuality(const std::vector<std::string>& words);
    // Scales the rates that decide the size: the video rate (-b, and the profile's cap words
    // -maxrate, -bufsize and a -b:v other than 0), or, without any, the sound's (-ab, -b:a).
    // Values are read as BitRate reads them and written back as whole bits per second; a factor
    // above 1 leaves the caps. False, with the words unchanged, when they hold no rate or when a
    // scaled rate would pass the largest the encoder's word check lets through.
    static bool ScaleRates(std::vector<std::string>& words, double factor);
    // The share of the progress span that attempt n (0 for the first) ends at: the first run
    // fills most of the bar, so that a retry moves it on and never back.
    static double SpanEnd(int attempt);
};
