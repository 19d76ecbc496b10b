#pragma once

#include <string>

#include "mvutil/Export.h"

// An output that takes its final name only once it is worth keeping. The file is written under
// a hidden name beside the final path, ".<title>.partial-<pid>-XXXXXX.<extension>" (the
// extension kept, so that whatever chooses a format by it chooses the same one; a "%" of the
// title left out, so that nothing takes the name for a numbered pattern), and a Commit moves
// it to a final name in one step. Destroyed before a Commit, the object removes the file. A
// writer killed before either leaves the file under the name that says it is partial and whose
// process it was: every Create first sweeps its folder of the partial files of writers that
// are gone.
class MVUTIL_API CPartialFile {
public:
    // Results: 0, or a negative system error number.
    enum { kOk = 0 };
    // What marks a partial file's name.
    static constexpr const char* kMarker = ".partial-";

    CPartialFile() = default;
    ~CPartialFile();
    CPartialFile(const CPartialFile&) = delete;
    CPartialFile& operator=(const CPartialFile&) = delete;

    // Removes the partial files in the folder whose writers are gone.
    static void SweepFolder(const std::string& folder);
    // Sweeps the final path's folder, then creates the new, empty temporary file in it.
    int Create(const std::string& finalPath);
    // The temporary file's path, empty before Create and after a Commit.
    const std::string& GetPath() const { return m_path; }
    const std::string& GetFinalPath() const { return m_finalPath; }
    // Moves the file to the final path. With replace, whatever has the name is replaced (the
    // name itself: a link, never its target). Without it, nothing is ever replaced: when the
    // name has been taken in the meantime (by a file, a link, even a dangling one) the result
    // is -EEXIST and the file stays where it is.
    int Commit(bool replace);
    // Moves the file to the first name nothing has, among the final path and then, with the
    // final path's title and extension, title<postfix>.ext, title<postfix>(1).ext, ... (the
    // title cut to fit a folder entry). Each try is one step that never replaces anything, so
    // a name taken at the last moment is passed over. placedPath is the name it got.
    int CommitToFreeName(const std::string& postfix, std::string& placedPath);
    // Removes the temporary file now.
    void Discard();

    // The system's words for a result ("No space left on device").
    static std::string Describe(int result);

private:
    std::string m_path;
    std::string m_finalPath;
};
