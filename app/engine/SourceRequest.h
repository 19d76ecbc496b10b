#pragma once

#include <string>
#include <vector>

// What a way of naming sources asks the window to take: a path typed into the source field, the
// files the program was started with, or a drop. A single file that is not there is named back,
// so nothing changes and the user sees why; a drop passes over folders and missing paths; a
// path that names the source in use asks for nothing.
class SourceRequest {
public:
    enum class Kind { Nothing, Missing, Take };
    struct Answer {
        Kind kind = Kind::Nothing;
        std::vector<std::string> paths;  // Take: the files, in order
        std::string missing;             // Missing: the name as the user gave it
        int reason = 0;                  // Missing: WhyNoFile's text id for it
    };

    // A path typed or pasted into the source field and confirmed; current is the source in use.
    static Answer Typed(const std::string& typed, const std::string& current);
    // The program's start files ("Open with"), as given.
    static Answer StartFiles(const std::vector<std::string>& files);
    // The local files of a drop.
    static Answer Dropped(const std::vector<std::string>& localFiles);

    // Why a name is no file to convert, as the language text (with the name as its one
    // argument) that says what is there instead: a folder, a device, a pipe, something else
    // that is no regular file, or nothing, which for a source chosen before means it is gone.
    // Links are followed; a link to nothing names nothing.
    static int WhyNoFile(const std::string& path, bool chosenBefore);
};
