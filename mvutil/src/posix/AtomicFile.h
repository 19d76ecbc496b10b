#pragma once

#include <cstddef>
#include <functional>
#include <string>

// Read-modify-write of small text files that several threads and processes share.
namespace mvutil::posix {

// Rewrites a file as one step. Writers of the files in one folder take turns under an advisory
// lock on the folder, so an edit always starts from the latest content, across threads and
// processes. `edit` receives the current content (empty for a missing file) and returns false
// to leave the file alone. The new content replaces the file through WriteFileAtomically:
// readers and an interrupted writer see the old or the new file whole, never a mix. A link is
// followed and its target rewritten. False when the folder is missing, the file cannot be read
// (it is not a regular file or larger than maxBytes), or a step of the write failed.
bool EditFileAtomically(const std::string& path, std::size_t maxBytes,
                        const std::function<bool(std::string&)>& edit);

}  // namespace mvutil::posix
