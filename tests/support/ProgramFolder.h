#pragma once

#include <string>

#include "support/TempDir.h"

// A private program folder in a temp directory, for tests that need their own data files beside
// the program (language libraries, catalogue, layout, settings). It starts with a copy of
// libmvutil.so. RunCurrentTest() runs the current test again from a copy of the test program
// inside the folder, so that CAppUtil::GetAppPath() names the folder there; the test body tells
// the two runs apart with IsInside().
class ProgramFolder {
public:
    ProgramFolder();

    std::string Path() const { return m_dir.Str(); }
    // Copies a file of the build's program folder (build/bin) to the same place in this one.
    void AddFromBuild(const std::string& relativePath) const;
    void Copy(const std::string& source, const std::string& relativePath) const;
    std::string Write(const std::string& relativePath, const std::string& content) const;
    // The exit status of the current test run inside the folder: 0 when it passed.
    int RunCurrentTest() const;
    // Makes this the program folder of the test process (CAppUtil::GetAppPath) until the
    // object goes, without running the test again.
    void MakeCurrent();
    ~ProgramFolder();
    ProgramFolder(const ProgramFolder&) = delete;
    ProgramFolder& operator=(const ProgramFolder&) = delete;

    static bool IsInside();

private:
    TempDir m_dir;
    bool m_current = false;
};
