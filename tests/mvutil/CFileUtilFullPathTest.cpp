/*
 * Checks GetFullPath from a known working folder. The fixture moves into a fresh temp folder
 * holding "sub" and a directory link to it, and restores the previous folder after each test.
 * Expected results are built from the canonical temp path, so each case shows which parts of a
 * path GetFullPath resolves and which it keeps as written.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "mvutil/CFileUtil.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Runs the body with the working folder set to a fresh temp folder and puts it back after.
class FullPathTest : public testing::Test {
protected:
    void SetUp() override {
        m_previous = fs::current_path();
        fs::create_directories(m_temp.Path() / "sub");
        fs::create_directory_symlink(m_temp.Path() / "sub", m_temp.Path() / "link");
        fs::current_path(m_temp.Path());
        // m_root is canonical because the temp path may itself pass through links, and resolved
        // results are compared against it.
        m_root = fs::canonical(m_temp.Path()).string();
    }
    void TearDown() override { fs::current_path(m_previous); }

    TempDir m_temp;
    fs::path m_previous;
    std::string m_root;
};

TEST_F(FullPathTest, GivesTheSpellingTheExistenceTestMatches) {
    m_temp.Write("sub/clip.avi", "x");
    const struct {
        std::string path;
        std::string expected;
    } cases[] = {
        {"sub/clip.avi", m_root + "/sub/clip.avi"},
        {"clip.avi", m_root + "/clip.avi"},
        {"./sub/../sub//clip.avi", m_root + "/sub/clip.avi"},
        // The folder is resolved, the name is not.
        {"link/clip.avi", m_root + "/sub/clip.avi"},
        {"missing/clip.avi", m_root + "/missing/clip.avi"},
        {"/no-such-folder-3c1/clip.avi", "/no-such-folder-3c1/clip.avi"},
        {"/clip.avi", "/clip.avi"},
        {"sub/", m_root + "/sub/"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CFileUtil::GetFullPath(c.path), c.expected) << c.path;
    }
    // The result for the link path is accepted by GetIsFileExist, which takes only the canonical
    // absolute spelling.
    EXPECT_EQ(CFileUtil::GetIsFileExist(CFileUtil::GetFullPath("link/clip.avi")), 1);
}

}  // namespace
