#include "encoder/SizeFit.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "contract/BitRate.h"
#include "contract/EncoderWordCheck.h"
#include "contract/EncoderWords.h"

namespace {

bool TakesValue(const std::string& word) {
    // A word in no row of the table is an ordinary option with one value.
    const EncoderWords::Word* row = EncoderWords::Find(word);
    return row != nullptr ? row->takesValue : word.size() > 1 && word[0] == '-';
}

}  // namespace

double SizeFit::RetryFactor(long long limit, long long measured) {
    if (measured <= 0) {
        return 1.0;
    }
    return static_cast<double>(limit) / static_cast<double>(measured) * kRetryMargin;
}

double SizeFit::FillFactor(long long limit, long long measured) {
    if (measured <= 0 || static_cast<double>(measured) >= static_cast<double>(limit) * kFillGoal) {
        return 1.0;
    }
    return static_cast<double>(limit) * kFillAim / static_cast<double>(measured);
}

bool SizeFit::KeepsQuality(const std::vector<std::string>& words) {
    static const char* const kQualityWords[] = {"-crf",      "-qp",       "-q:v",
                                                "-qscale:v", "-qscale",   "-q",
                                                "-q:a",      "-qscale:a", "-global_quality"};
    return std::any_of(words.begin(), words.end(), [](const std::string& word) {
        return std::find(std::begin(kQualityWords), std::end(kQualityWords), word) !=
               std::end(kQualityWords);
    });
}

bool SizeFit::ScaleRates(std::vector<std::string>& words, double factor) {
    std::vector<std::size_t> video;
    std::vector<std::size_t> audio;
    // The output path is last and never an option's value.
    for (std::size_t i = 0; i + 2 < words.size(); ++i) {
        const std::string& word = words[i];
        double bits = 0.0;
        // A raise leaves the caps as they are: they are a level's bounds as much as the plan's.
        const bool cap = word == "-maxrate" || word == "-bufsize";
        if (word == "-b" || (cap && factor <= 1.0) ||
            (word == "-b:v" && BitRate::Parse(words[i + 1], bits) && bits > 0.0)) {
            video.push_back(i + 1);
        } else if (word == "-ab" || word == "-b:a") {
            audio.push_back(i + 1);
        }
        if (TakesValue(word)) {
            ++i;
        }
    }
    const std::vector<std::size_t>& scaled = video.empty() ? audio : video;
    std::vector<std::pair<std::size_t, long long>> values;
    for (const std::size_t at : scaled) {
        double bits = 0.0;
        if (BitRate::Parse(words[at], bits)) {
            const double value = std::floor(bits * factor);
            // A rate the encoder's own word check refuses would end the run over a correction
            // it never needed: the output that was measured stays instead.
            if (value > EncoderWordCheck::kMaxBitRate) {
                return false;
            }
            values.emplace_back(at, static_cast<long long>(value));
        }
    }
    for (const auto& [at, value] : values) {
        words[at] = std::to_string(value);
    }
    return !values.empty();
}

double SizeFit::SpanEnd(int attempt) {
    static constexpr double kEnds[] = {0.85, 0.93, 0.97, 1.0};
    return kEnds[attempt < 0 ? 0 : attempt > kMaxRetries ? kMaxRetries : attempt];
}
