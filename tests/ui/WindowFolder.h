#pragma once

#include <functional>
#include <string>

class ProgramFolder;

// A private program folder for the window: the encoder, the layout, the English texts, a
// settings file with a registry path of its own, and a small catalogue whose addresses and
// settings the tests know.
class WindowFolder {
public:
    struct Catalogue {
        std::string defaultOutput = "%my documents%";
        std::string updateUrl;  // empty: no update offer
    };

    // Profile titles of the catalogue.
    static constexpr const char* kQuickProfile = "Quick MP4";
    static constexpr const char* kPacedProfile = "Paced MP4";
    static constexpr const char* kAudioProfile = "Sound only M4A";
    static constexpr const char* kBrokenProfile = "Broken encoder MKV";

    static void Prepare(const ProgramFolder& folder);
    // extraItems: more <item> elements for the profile list, as XML.
    static void Prepare(const ProgramFolder& folder, const Catalogue& catalogue,
                        const std::string& extraItems = "");
    // Runs the current test again inside a window program folder (with `extra` done to it).
    // Returns true in that run, where the test body goes on; the outer run only checks that it
    // passed.
    static bool RunInside();
    static bool RunInside(const Catalogue& catalogue,
                          const std::function<void(const ProgramFolder&)>& extra = {});
    // Replaces config/pfile.cf of the program folder at path.
    static void WriteCatalogue(const std::string& programFolder, const Catalogue& catalogue,
                               const std::string& extraItems = "");
};
