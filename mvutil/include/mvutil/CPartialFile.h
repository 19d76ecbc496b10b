#pragma once

#include <string>

#include "mvutil/Export.h"

// An output that takes its final name only once it is worth keeping. The file is written under
// a hidden name beside the final path, ".<title>.partial-XXXXXX.<extension>" (the extension
// kept, so that whatever chooses a format by it chooses the same one), and Commit moves it to
// the final name in one step. Destroyed before a Commit, the object removes the file; a process
// killed before either leaves it under the name that says it is partial.
class MVUTIL_API CPartialFile {
public:
    // Results: 0, or a negative system error number.
    enum { kOk = 0 };

    CPartialFile() = default;
    ~CPartialFile();
    CPartialFile(const CPartialFile&) = delete;
    CPartialFile& operator=(const CPartialFile&) = delete;

    // Whether the final path can be written this way: it names nothing yet, or a regular file
    // (not a link, a device or a pipe, which are written in place).
    static bool CanStandFor(const std::string& finalPath);
    // Creates the new, empty temporary file in the final path's folder.
    int Create(const std::string& finalPath);
    // The temporary file's path, empty before Create.
    const std::string& GetPath() const { return m_path; }
    const std::string& GetFinalPath() const { return m_finalPath; }
    // Moves the file to the final path. Without replace, a file that has appeared there in
    // the meantime is kept and the result is -EEXIST.
    int Commit(bool replace);
    // Removes the temporary file now.
    void Discard();

    // The system's words for a result ("No space left on device").
    static std::string Describe(int result);

private:
    std::string m_path;
    std::string m_finalPath;
};
