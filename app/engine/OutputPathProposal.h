#pragma once

#include <string>

// The output file the window (and the command line) proposes for a source: the source's title
// with the profile's extension, in a writable folder, under the first name no file has yet.
// Stateless.
class OutputPathProposal {
public:
    // The folder is the current output text's folder, or the source's folder when that text is
    // empty, as long as it is absolute and writable; otherwise the default output folder. A
    // default folder that is empty, missing or not writable stands for the documents folder, so
    // a proposal never lands in the root. The folder is spelled canonically. Candidates are
    // title.ext, title<postfix>.ext, title<postfix>(1).ext, ..., each cut to fit (OutputName).
    // Never fails.
    static std::string MakeOutputPath(const std::string& sourcePath,
                                      const std::string& currentOutputText,
                                      const std::string& extension, const std::string& postfix,
                                      const std::string& defaultOutputFolder);

    // Whether a proposal may go to the folder: absolute, not the root, and a file can be made
    // in it.
    static bool IsUsableFolder(const std::string& folder);
    // The default output folder when it is absolute and writable, else the documents folder.
    static std::string UsableDefaultFolder(const std::string& defaultOutputFolder);
};
