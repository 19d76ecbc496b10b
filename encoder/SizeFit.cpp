#include "encoder/SizeFit.h"

#include <cmath>

#include "contract/BitRate.h"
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

bool SizeFit::ScaleRates(std::vector<std::string>& words, double factor) {
    std::vector<std::size_t> video;
    std::vector<std::size_t> audio;
    // The output path is last and never an option's value.
    for (std::size_t i = 0; i + 2 < words.size(); ++i) {
        const std::string& word = words[i];
        double bits = 0.0;
        if (word == "-b" || word == "-maxrate" || word == "-bufsize" ||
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
    bool any = false;
    for (const std::size_t at : scaled) {
        double bits = 0.0;
        if (BitRate::Parse(words[at], bits)) {
            words[at] = std::to_string(static_cast<long long>(std::floor(bits * factor)));
            any = true;
        }
    }
    return any;
}

double SizeFit::SpanEnd(int attempt) {
    static constexpr double kEnds[] = {0.9, 0.97, 1.0};
    return kEnds[attempt < 0 ? 0 : attempt > kMaxRetries ? kMaxRetries : attempt];
}
