// A language library: the texts of one language by id, generated from lang/<ll>.po into
// Texts.inc, served through the interface of mvutil/LanguageLibrary.h.

#include <algorithm>
#include <cstring>
#include <iterator>

#include "mvutil/LanguageLibrary.h"

namespace {

struct Text {
    unsigned id;
    const char* text;
};

// In ascending id order, one entry per id.
constexpr Text kTexts[] = {
#include "Texts.inc"
};

}  // namespace

extern "C" __attribute__((visibility("default"))) int MVLoadString(unsigned id, char* buffer,
                                                                   int size) {
    if (buffer == nullptr || size <= 0) {
        return 0;
    }
    buffer[0] = '\0';
    const auto found =
        std::lower_bound(std::begin(kTexts), std::end(kTexts), id,
                         [](const Text& text, unsigned wanted) { return text.id < wanted; });
    if (found == std::end(kTexts) || found->id != id) {
        return 0;
    }
    const std::size_t length = std::min(std::strlen(found->text), std::size_t(size - 1));
    std::memcpy(buffer, found->text, length);
    buffer[length] = '\0';
    return static_cast<int>(length);
}
