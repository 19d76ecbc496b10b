#pragma once

#include <string>

#include "mvutil/Export.h"

// An output that takes its final name only once it is worth keeping. The file is created, new
// and locked, under a hidden name beside the final path,
// ".<title>.partial-<pid>-XXXXXX.<extension>" (the extension kept where the name has room for
// it; a "%" of the title left out, so that nothing takes the name for a numbered pattern), and
// is written only through its descriptor, which a child may inherit: no name is ever opened
// again, so a link planted under the hidden name leads nowhere. A Commit gives that very file
// (checked by device and inode) a final name in the folder that was chosen at Create, even when
// the folder's path has come to stand for another one (which is refused). Destroyed before a
// Commit, the object removes the file. A writer killed before either leaves the file under the
// name that says it is partial, and its lock ends with the last descriptor of it: every Create
// first sweeps its folder of the partial files whose lock is free, and of no others, so a live
// writer in another process namespace or on another host of a shared file system keeps its
// file.
class MVUTIL_API CPartialFile {
public:
    // Results: 0, a negative system error number, or one of these (outside the errno range).
    enum {
        kOk = 0,
        // The hidden name no longer leads to the file written (a link or another file was put
        // in its place), or the name given at the end turned out to be another file.
        kNameReplaced = -1001,
        // The folder's path leads to another folder than the one written in.
        kFolderReplaced = -1002,
        // The folder's path leads nowhere any more.
        kFolderGone = -1003,
    };
    // What marks a partial file's name.
    static constexpr const char* kMarker = ".partial-";

    CPartialFile() = default;
    ~CPartialFile();
    CPartialFile(const CPartialFile&) = delete;
    CPartialFile& operator=(const CPartialFile&) = delete;

    // Sweeps the final path's folder, then creates the new, empty temporary file in it.
    int Create(const std::string& finalPath);
    // The temporary file's path, empty before Create and after a Commit.
    const std::string& GetPath() const { return m_path; }
    const std::string& GetFinalPath() const { return m_finalPath; }
    // The open file (read and write), for writing through and for a child to inherit; -1
    // before Create and after a Commit or Discard.
    int GetDescriptor() const { return m_descriptor; }
    // The bytes written so far, or -1.
    long long GetSize() const;
    // Gives the file the modification time of the file at path: 0 or a negative result.
    int TakeModifyTime(const std::string& path);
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

    // The words for a result ("No space left on device").
    static std::string Describe(int result);

private:
    // Whether the file may be given a name now: its folder and its hidden name are still its own.
    int CheckInPlace() const;
    // Gives the file the name in its folder; the hidden name goes.
    int Place(const std::string& name, bool replace);
    void Close();

    std::string m_path;
    std::string m_finalPath;
    std::string m_folderPath;  // with its final "/", or empty for the working folder
    std::string m_name;        // the hidden name in the folder
    int m_folder = -1;
    int m_descriptor = -1;
};
