#pragma once

#include <functional>
#include <memory>
#include <string>

#include "support/ProgramFolder.h"

class ScopedEnv;
class WindowObjects;

// The window's program folder, made the test process's own for the life of the object: the
// encoder, the layout, the English texts, a settings file with a registry path of its own, a
// small catalogue whose addresses and settings the tests know, and an ffmpeg that paces one
// profile and holds another. The window program's process-wide objects are made from it, as at a
// program start, and released before the folder goes.
class WindowFolder {
public:
    struct Catalogue {
        std::string defaultOutput = "%my documents%";
        std::string updateUrl;  // empty: no update offer
    };

    // Profile titles of the catalogue.
    static constexpr const char* kQuickProfile = "Quick MP4";
    static constexpr const char* kPacedProfile = "Paced MP4";
    // A run of this profile reports its first progress and then waits, alive, until the test
    // releases it or convert asks it to stop; either way it then converts to the end.
    static constexpr const char* kHeldProfile = "Held MP4";
    static constexpr const char* kAudioProfile = "Sound only M4A";
    static constexpr const char* kBrokenProfile = "Broken encoder MKV";

    WindowFolder();
    // extraItems: more <item> elements for the profile list, as XML; `extra` is done to the
    // folder before anything is read from it.
    explicit WindowFolder(const Catalogue& catalogue, const std::string& extraItems = "",
                          const std::function<void(const ProgramFolder&)>& extra = {});
    ~WindowFolder();
    WindowFolder(const WindowFolder&) = delete;
    WindowFolder& operator=(const WindowFolder&) = delete;

    const ProgramFolder& Folder() const { return m_folder; }
    // Lets the held run go on, once it is held (its progress shows).
    void Release() const;
    // Whether convert has asked the held run to stop ("q" on its input).
    bool HeardStop() const;
    // Releases the process-wide objects and makes them again, as a new program start does, so
    // that a rewritten catalogue is read.
    void Restart();

    // Fills a folder that a copied program runs from (the folder's stand-in ffmpeg serves only
    // runs started with MORVANE_FFMPEG naming it).
    static void Prepare(const ProgramFolder& folder);
    static void Prepare(const ProgramFolder& folder, const Catalogue& catalogue,
                        const std::string& extraItems);
    // Replaces config/pfile.cf of the program folder at path.
    static void WriteCatalogue(const std::string& programFolder, const Catalogue& catalogue,
                               const std::string& extraItems = "");

private:
    ProgramFolder m_folder;
    std::unique_ptr<ScopedEnv> m_standInFfmpeg;
    std::unique_ptr<WindowObjects> m_objects;
};
