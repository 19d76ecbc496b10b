#pragma once

#include <string>

#include "support/TempDir.h"

// A private program folder in a temp directory, for tests that need their own data files beside
// the program (language libraries, catalogue, layout, settings, the encoder). It starts with a
// copy of libmvutil.so, which the programs copied into it load from beside themselves.
// MakeCurrent() makes it the test process's program folder (CAppUtil::GetAppPath) until the
// object goes; a test releases the process-wide objects it made from the folder before then.
class ProgramFolder {
public:
    ProgramFolder();

    std::string Path() const { return m_dir.Str(); }
    // Copies a file of the build's program folder (build/bin) to the same place in this one.
    void AddFromBuild(const std::string& relativePath) const;
    void Copy(const std::string& source, const std::string& relativePath) const;
    std::string Write(const std::string& relativePath, const std::string& content) const;
    // Makes a FIFO in the folder (nobody writes to it) and returns its path.
    std::string Fifo(const std::string& relativePath) const { return m_dir.Fifo(relativePath); }
    // As Write, and only the owner may read, write and run it (a stand-in program).
    std::string WriteProgram(const std::string& relativePath, const std::string& content) const;
    void MakeCurrent();
    ~ProgramFolder();
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

private:
    TempDir m_dir;
    bool m_current = false;
};
