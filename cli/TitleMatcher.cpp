/*
 * Matches what a user typed against profile titles and ids. Both distances come from one
 * edit-distance table. The whole-title distance ranks suggestions in FindNearest and
 * FindNearestWord, and the substring distance lets a word match anywhere in a title. Resolve does
 * not use distances: it tries an exact title first, then whole names ignoring case, then
 * beginnings of names.
 */
#include "cli/TitleMatcher.h"

#include <algorithm>
#include <tuple>

#include "mvutil/CStringUtil.h"

namespace {

// One row of the edit table at a time. With a free start row (every text position may begin a
// match) and the minimum of the last row, the same table gives the substring distance.
std::size_t Distance(const std::string& query, const std::string& text, bool anywhereInText) {
    std::vector<std::size_t> row(text.size() + 1);
    for (std::size_t j = 0; j <= text.size(); ++j) {
        // With a zero start row, skipping text before the match costs nothing, so the query may
        // begin at any position of the text.
        row[j] = anywhereInText ? 0 : j;
    }
    for (std::size_t i = 1; i <= query.size(); ++i) {
        std::size_t diagonal = row[0];
        // The old row[0] is saved as the diagonal first, because column zero now costs i
        // deletions.
        row[0] = i;
        for (std::size_t j = 1; j <= text.size(); ++j) {
            const std::size_t above = row[j];
            const std::size_t replace = diagonal + (query[i - 1] == text[j - 1] ? 0 : 1);
            row[j] = std::min({replace, above + 1, row[j - 1] + 1});
            // The previous row's value at j becomes the diagonal for column j + 1.
            diagonal = above;
        }
    }
    // Taking the minimum of the last row lets the match end anywhere. SubstringDistance("720",
    // "mp4 720p") is 0, while EditDistance gives 5.
    return anywhereInText ? *std::min_element(row.begin(), row.end()) : row.back();
}

}  // namespace

std::size_t TitleMatcher::EditDistance(const std::string& a, const std::string& b) {
    return Distance(a, b, false);
}

std::size_t TitleMatcher::SubstringDistance(const std::string& query, const std::string& text) {
    return Distance(query, text, true);
}

std::vector<std::string> TitleMatcher::FindNearest(const std::string& query,
                                                   const std::vector<std::string>& titles,
                                                   std::size_t count) {
    const std::string wanted = CStringUtil::ToLower(query);
    std::vector<std::string> words;
    CStringUtil::Split(wanted, " ", words, 0, "");
    // Words first, wherever they stand in the title ("mp4 720" means "MP4 ... 720p"), then the
    // query as a whole, then the whole title.
    std::vector<std::tuple<std::size_t, std::size_t, std::size_t, std::size_t>> ranks;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        const std::string title = CStringUtil::ToLower(titles[i]);
        std::size_t wordDistance = 0;
        for (const std::string& word : words) {
            // An empty word adds nothing, so repeated spaces do not change the rank.
            wordDistance += word.empty() ? 0 : SubstringDistance(word, title);
        }
        ranks.emplace_back(wordDistance, SubstringDistance(wanted, title),
                           EditDistance(wanted, title), i);
    }
    // Tuples sort field by field: word distance, then whole-query substring, then edit distance,
    // and the index last keeps ties in the titles' order.
    std::sort(ranks.begin(), ranks.end());
    std::vector<std::string> nearest;
    for (std::size_t i = 0; i < ranks.size() && i < count; ++i) {
        nearest.push_back(titles[std::get<3>(ranks[i])]);
    }
    return nearest;
}

int TitleMatcher::Resolve(const std::string& query, const std::vector<Candidate>& candidates,
                          std::vector<std::string>& matches) {
    matches.clear();
    const std::string wanted = CStringUtil::ToLower(query);
    // An empty query would be a prefix of every name, so it matches nothing.
    if (wanted.empty()) {
        return NO_MATCH;
    }
    for (const Candidate& candidate : candidates) {
        // An exact, case-sensitive title wins at once, even over titles that equal it when case is
        // ignored.
        if (candidate.title == query) {
            matches = {candidate.title};
            return ONE_MATCH;
        }
    }
    // Prefixes are tried only when no whole title or id matched, so an id equal to the query
    // resolves even if other names begin with it.
    for (const bool whole : {true, false}) {
        for (const Candidate& candidate : candidates) {
            const std::string title = CStringUtil::ToLower(candidate.title);
            const std::string id = CStringUtil::ToLower(candidate.id);
            const bool named = whole ? title == wanted || id == wanted
                                     : title.rfind(wanted, 0) == 0 || id.rfind(wanted, 0) == 0;
            if (named) {
                matches.push_back(candidate.title);
            }
        }
        if (!matches.empty()) {
            return matches.size() == 1 ? ONE_MATCH : SEVERAL_MATCHES;
        }
    }
    return NO_MATCH;
}

std::string TitleMatcher::FindNearestWord(const std::string& word,
                                          const std::vector<std::string>& words) {
    std::string nearest;
    // More edits than a third of the word and the suggestion is a guess.
    std::size_t best = std::max<std::size_t>(2, word.size() / 3) + 1;
    for (const std::string& candidate : words) {
        const std::size_t distance = EditDistance(word, candidate);
        if (distance < best) {
            best = distance;
            nearest = candidate;
        }
    }
    return nearest;
}
