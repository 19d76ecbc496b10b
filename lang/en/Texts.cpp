// The English texts of the window, by id.

#include <algorithm>
#include <cstring>
#include <map>

#include "mvutil/LanguageLibrary.h"

namespace {

// The map is built once, on the first call, and lives until the process exits. C++ makes that
// first build safe when several threads call at once. Lookup is by id. The ids have gaps, such as
// 10006, 10009 and 10013, and MVLoadString returns 0 for them.
const std::map<unsigned, const char*>& Texts() {
    static const std::map<unsigned, const char*> texts = {
        {10000, "Morvane Video Converter"},
        {10001, "&Source video"},
        {10002, "Browse..."},
        {10003, "S&ave as"},
        {10004, "Browse..."},
        {10005, "&Profile"},
        {10007, "Convert"},
        {10008, "Stop"},
        {10011, "No, thanks"},
        {10012, "No source video"},
        {10014, "Ready."},
        // Captions of the top buttons, named by the catalogue.
        {10015, "Documentation"},
        {10016, "Guides"},
        {10017, "Formats"},
        {10018, "Player"},
        {10019, "Tips"},
        {10022, "Search the &web:"},
        {10024, "Search"},
        {10025, "Converting... %d%%"},
        {10026, "Finished."},
        {10027, "Conversion failed."},
        {10028, "Update available"},
        {10029, "A newer version of Morvane may be available. Open the download page?"},
        {10030, "Please choose a video file that Morvane can convert."},
        {10031, "Morvane cannot read this type of file. Search the web for a way to convert it?"},
        {10032,
         "The conversion could not be completed. Search the web for help with this file "
         "type?"},
        {10033, "Yes"},

        // Texts added after the first release. Placeholders are %1, %2, %3, filled in order.
        {10034, "Converting... %1% - %2 left at %3 speed"},
        {10035, "Converting... %1 elapsed, %2 written"},
        {10036, "%1% - %2"},
        {10037, "Search the web"},
        {10038, "The conversion failed: %1"},
        {10039,
         "Morvane cannot read files of type \"%1\". Search the web for a way to convert them?"},
        {10040, "The folder %1 does not exist. Choose another place to save the video."},
        {10041, "No output folder"},
        {10042, "Stopped. The part converted so far was saved as %1"},
        {10043, "Stopped. Nothing was saved."},
        {10044, "Stopping..."},
        {10045, "No profile is named \"%1\". Choose one from the list."},
        {10046, "A conversion is running. Stop it and close?"},
        {10047, "No"},
        {10048, "Browse for the source video"},
        {10049, "Choose where to save"},
        {10050, "Conversion progress"},
        {10051, "Related tools"},
        {10052, "Morvane could not read the source as a video file."},
        {10053, "The source has no sound that Morvane can decode."},
        {10054, "The source has no picture that Morvane can decode."},
        {10055, "The encoder could not be started."},
        {10056, "There is no file %1"},
    };
    return texts;
}

}  // namespace

// Copies the text for id into buffer and returns its length in bytes. A text longer than size - 1
// is cut, and the buffer always ends with a NUL. For example, id 10014 ("Ready.") with size 4
// gives length min(6, 3) = 3, so the buffer holds "Rea" and 3 is returned. It returns 0 for a null
// buffer, a size of 0 or less, or an unknown id.
extern "C" __attribute__((visibility("default"))) int MVLoadString(unsigned id, char* buffer,
                                                                   int size) {
    // This guard keeps size - 1 from going negative and turning into a huge size_t further down.
    if (buffer == nullptr || size <= 0) {
        return 0;
    }
    // The buffer is cleared first, so a caller whose id is not found still gets an empty string.
    buffer[0] = '\0';
    const auto found = Texts().find(id);
    if (found == Texts().end()) {
        return 0;
    }
    // The length is at most size - 1, which leaves room for the NUL written after it.
    const std::size_t length = std::min(std::strlen(found->second), std::size_t(size - 1));
    std::memcpy(buffer, found->second, length);
    buffer[length] = '\0';
    return static_cast<int>(length);
}
