// The English texts of the window, by id.

#include <algorithm>
#include <cstring>
#include <map>

#include "mvutil/LanguageLibrary.h"

namespace {

const std::map<unsigned, const char*>& Texts() {
    static const std::map<unsigned, const char*> texts = {
        {10000, "Morvane Video Converter"},
        {10001, "Source video"},
        {10002, "Browse..."},
        {10003, "Save as"},
        {10004, "Browse..."},
        {10005, "Profile"},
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
        {10022, "Search the web:"},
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
    };
    return texts;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int MVLoadString(unsigned id, char* buffer,
                                                                   int size) {
    if (buffer == nullptr || size <= 0) {
        return 0;
    }
    buffer[0] = '\0';
    const auto found = Texts().find(id);
    if (found == Texts().end()) {
        return 0;
    }
    const std::size_t length = std::min(std::strlen(found->second), std::size_t(size - 1));
    std::memcpy(buffer, found->second, length);
    buffer[length] = '\0';
    return static_cast<int>(length);
}
