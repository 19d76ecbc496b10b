#pragma once

#include <string>
#include <vector>

class ProfileCatalogue;
struct ProfileItem;

// Finds profiles by what a user remembers of them: any word of the title, the id or the
// description ("hevc", "phone", "webm", "720"), letter case ignored. A word is a run of letters
// and digits ("H.264/AAC" holds "h", "264" and "aac"); every word typed must begin some word of
// the profile, so "pho" finds the phone profiles and "hevc 1080" the one HEVC profile at 1080p.
class ProfileSearch {
public:
    // How well a profile answers what was typed; a smaller value is better.
    enum class Match : int {
        TitleStart = 0,  // the title or id begins with the text as typed
        TitleWords = 1,  // every word is in the title or the id
        AnyWords = 2,    // every word is in the title, the id or the description
        None = 3,
    };

    static Match Rank(const ProfileItem& item, const std::string& typed);
    // The titles of the catalogue's profiles that match, best first, then in the catalogue's
    // title order;
    // nothing for a text without a word.
    static std::vector<std::string> Find(const ProfileCatalogue& catalogue,
                                         const std::string& typed);
    // The words of a text, in lower case.
    static std::vector<std::string> Words(const std::string& text);
};
