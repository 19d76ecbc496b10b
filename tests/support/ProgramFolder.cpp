/*
 * Wraps a TempDir as a program folder: files come in by copy from the build or by writing, and
 * MakeCurrent points CAppUtil's program path at it.
 */
#include "support/ProgramFolder.h"

#include <filesystem>

#include "mvutil/CAppUtil.h"
#include "support/Fixtures.h"

namespace fs = std::filesystem;

ProgramFolder::ProgramFolder() {
    AddFromBuild("libmvutil.so");
}

ProgramFolder::~ProgramFolder() {
    // Only a folder that was made current resets the path, and this body runs before m_dir removes
    // the folder.
    if (m_current) {
        CAppUtil::SetAppPath("");
    }
}

void ProgramFolder::MakeCurrent() {
    CAppUtil::SetAppPath(m_dir.Str());
    m_current = true;
}

void ProgramFolder::AddFromBuild(const std::string& relativePath) const {
    Copy(fixtures::BinDir() + "/" + relativePath, relativePath);
}

void ProgramFolder::Copy(const std::string& source, const std::string& relativePath) const {
    const fs::path target = m_dir.Path() / relativePath;
    fs::create_directories(target.parent_path());
    fs::copy_file(source, target, fs::copy_options::overwrite_existing);
}

std::string ProgramFolder::Write(const std::string& relativePath,
                                 const std::string& content) const {
    return m_dir.Write(relativePath, content);
}

std::string ProgramFolder::WriteProgram(const std::string& relativePath,
                                        const std::string& content) const {
    const std::string path = Write(relativePath, content);
    // The permissions replace the file's mode with read, write and run for the owner alone.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}
