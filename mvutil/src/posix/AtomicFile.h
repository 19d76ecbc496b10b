#pragma once

#include <functional>
#include <string>

// Whole-file reads and all-or-nothing rewrites of small text files.
namespace mvutil::posix {

enum class ReadResult { Read, Missing, Failed };

// The file's bytes; Missing when there is no such file, Failed when it exists but cannot be read.
ReadResult ReadWholeFile(const std::string& path, std::string& content);

// Rewrites a file as one step. Writers of the files in one folder take turns under an advisory
// lock on the folder, so an edit always starts from the latest content, across threads and
// processes. `edit` receives the current content (empty for a missing file) and returns false
// to leave the file alone. The new content goes to a temp file beside the file, is synced, keeps
// the old file's mode, and is renamed over it: readers and an interrupted writer see the old or
// the new file whole, never a mix. A link is followed and its target rewritten. False when the
// folder is missing, the file cannot be read, or a step of the write failed.
bool EditFileAtomically(const std::string& path, const std::function<bool(std::string&)>& edit);

}  // namespace mvutil::posix
