#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Finds the profile titles a mistyped or partial title most likely meant.
class TitleMatcher {
public:
    // A profile as the user may name it: its title, or the catalogue's short id.
    struct Candidate {
        std::string title;
        std::string id;
    };
    // Results of Resolve.
    enum { NO_MATCH = 0, ONE_MATCH = 1, SEVERAL_MATCHES = 2 };

    // The titles the query names, letter case ignored: a whole title or id first, else every
    // title or id that begins with the query. ONE_MATCH leaves exactly one title in matches.
    static int Resolve(const std::string& query, const std::vector<Candidate>& candidates,
                       std::vector<std::string>& matches);

    // The word a mistyped word (a verb, an option) most likely meant, or empty when none is
    // close enough to suggest.
    static std::string FindNearestWord(const std::string& word,
                                       const std::vector<std::string>& words);

    // Up to count titles, nearest first, letter case ignored. A title that holds the query's
    // words (or words a few edits from them), in any order, comes before one that merely has a
    // similar length; ties keep the titles' order.
    static std::vector<std::string> FindNearest(const std::string& query,
                                                const std::vector<std::string>& titles,
                                                std::size_t count);

    // Edits (insertions, deletions, replacements of bytes) that turn a into b.
    static std::size_t EditDistance(const std::string& a, const std::string& b);
    // The fewest edits that turn the query into some run of consecutive bytes of the text.
    static std::size_t SubstringDistance(const std::string& query, const std::string& text);
};
