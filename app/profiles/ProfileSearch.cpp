/*
 * Ranks catalogue profiles against typed text. Words splits any text into lower-case runs of
 * letters and digits. Rank tries the strongest match first and widens the pool of words only when
 * it fails, and Find ranks every title and orders the hits by rank. The Match values double as
 * sort keys, so a smaller Match sorts earlier.
 */
#include "profiles/ProfileSearch.h"

#include <algorithm>
#include <utility>

#include "mvutil/CStringUtil.h"
#include "profiles/ProfileCatalogue.h"

namespace {

// Letters and digits make words; bytes of UTF-8 characters beyond ASCII count as letters, so
// "Qualität" stays one word.
bool IsWordByte(unsigned char byte) {
    return (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') ||
           (byte >= 'A' && byte <= 'Z') || byte >= 0x80;
}

char Lower(char byte) {
    // Only ASCII letters are folded, and bytes of other characters pass through unchanged, so "Ä"
    // and "ä" stay different words.
    return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte;
}

bool BeginsSome(const std::vector<std::string>& words, const std::string& start) {
    // rfind at position 0 tests for a prefix, so "pho" begins "phone".
    return std::any_of(words.begin(), words.end(),
                       [&](const std::string& word) { return word.rfind(start, 0) == 0; });
}

bool AllBegin(const std::vector<std::string>& typed, const std::vector<std::string>& words) {
    return std::all_of(typed.begin(), typed.end(),
                       [&](const std::string& word) { return BeginsSome(words, word); });
}

}  // namespace

std::vector<std::string> ProfileSearch::Words(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (const char byte : text) {
        if (IsWordByte(static_cast<unsigned char>(byte))) {
            word += Lower(byte);
        } else if (!word.empty()) {
            words.push_back(std::move(word));
            word.clear();
        }
    }
    if (!word.empty()) {
        words.push_back(std::move(word));
    }
    return words;
}

ProfileSearch::Match ProfileSearch::Rank(const ProfileItem& item, const std::string& typed) {
    const std::vector<std::string> wanted = Words(typed);
    // Text with no word, such as "" or " - ", matches nothing, even when a title begins with it.
    if (wanted.empty()) {
        return Match::None;
    }
    // The prefix test uses the whole trimmed text, punctuation included, so "h.264 " becomes
    // "h.264" and begins the title "H.264 Video".
    const std::string trimmed = CStringUtil::Trim(typed);
    const auto begins = [&](const std::string& name) {
        return name.size() >= trimmed.size() &&
               CStringUtil::EqualsIgnoreCase(name.substr(0, trimmed.size()), trimmed);
    };
    if (begins(item.title) || begins(item.name)) {
        return Match::TitleStart;
    }
    std::vector<std::string> words = Words(item.title);
    const std::vector<std::string> id = Words(item.name);
    words.insert(words.end(), id.begin(), id.end());
    // Title and id words come first: for "hevc 1080", a title "HEVC 1080p" gives TitleWords, while
    // "1080" found only in the description gives AnyWords.
    if (AllBegin(wanted, words)) {
        return Match::TitleWords;
    }
    const std::vector<std::string> description = Words(item.description);
    words.insert(words.end(), description.begin(), description.end());
    return AllBegin(wanted, words) ? Match::AnyWords : Match::None;
}

std::vector<std::string> ProfileSearch::Find(const ProfileCatalogue& catalogue,
                                             const std::string& typed) {
    std::vector<std::string> titles;
    // Titles arrive in byte-wise order, and the stable sort below keeps that order within each
    // rank.
    catalogue.GetTitles(titles);
    std::vector<std::pair<Match, std::string>> found;
    for (const std::string& title : titles) {
        const ProfileItem* item = catalogue.FindItem(title);
        const Match match = item == nullptr ? Match::None : Rank(*item, typed);
        if (match != Match::None) {
            found.emplace_back(match, title);
        }
    }
    // Within a rank, the catalogue's title order.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> result;
    for (auto& [match, title] : found) {
        result.push_back(std::move(title));
    }
    return result;
}
