/*
 * Table tests for CFileUtil's path splitting, parent-folder and join helpers, and its file,
 * directory and access checks, plus CAppUtil's program folder. The splitting rows pin down edge
 * cases that callers building names rely on. A name directly under the root gets "." as its
 * directory, and a backslash is an ordinary character. A leading dot starts an extension only when
 * a folder part comes before the name.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

#include "mvutil/CAppUtil.h"
#include "mvutil/CFileUtil.h"
#include "support/TempDir.h"

TEST(CFileUtilTest, PathSplittingTable) {
    struct Row {
        const char* path;
        const char* directory;
        const char* name;
        const char* title;
        const char* extension;
    };
    // Only the last dot splits, so "clip.part1.avi" has title "clip.part1", and a trailing dot
    // leaves an empty extension. "/videos/.hidden" gives extension "hidden" and an empty title,
    // while ".avi" alone gives neither.
    const Row rows[] = {
        {"/videos/clip.part1.avi", "/videos", "clip.part1.avi", "clip.part1", "avi"},
        {"/videos/clip", "/videos", "clip", "clip", ""},
        {"/my.videos/clip", "/my.videos", "clip", "clip", ""},
        {"clip.avi", ".", "clip.avi", "clip", "avi"},
        {"/videos/", "/videos", "", "", ""},
        // A backslash is an ordinary character of a file name here.
        {"C:\\Videos\\clip.avi", ".", "C:\\Videos\\clip.avi", "C:\\Videos\\clip", "avi"},
        {"/clip.avi", ".", "clip.avi", "clip", "avi"},
        {"/videos/clip.", "/videos", "clip.", "clip", ""},
        {".avi", ".", ".avi", "", ""},
        {"/videos/.avi", "/videos", ".avi", "", "avi"},
        {"/videos/.hidden", "/videos", ".hidden", "", "hidden"},
        {"/vidéos/çlip.mkv", "/vidéos", "çlip.mkv", "çlip", "mkv"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.path);
        EXPECT_EQ(CFileUtil::GetFileDirectory(r.path), r.directory);
        EXPECT_EQ(CFileUtil::GetFileName(r.path), r.name);
        EXPECT_EQ(CFileUtil::GetFileTitle(r.path), r.title);
        EXPECT_EQ(CFileUtil::GetFileExtension(r.path), r.extension);
    }
}

// The helpers that build paths: a name directly under the root keeps the root as its folder
// (where the splitting rule says "."), and joining to the root never doubles the slash.
TEST(CFileUtilTest, ParentFolderAndJoinKeepTheRoot) {
    // GetParentFolder differs from GetFileDirectory only for names under the root: "/clip.avi"
    // gives "/" here but "." in the splitting table, and an empty path gives ".".
    const std::pair<const char*, const char*> parents[] = {
        {"/clip.avi", "/"}, {"/videos/clip.avi", "/videos"}, {"clip.avi", "."}, {"", "."}};
    for (const auto& [path, parent] : parents) {
        EXPECT_EQ(CFileUtil::GetParentFolder(path), parent) << path;
    }
    EXPECT_EQ(CFileUtil::JoinPath("/", "clip.avi"), "/clip.avi");
    EXPECT_EQ(CFileUtil::JoinPath("/videos", "clip.avi"), "/videos/clip.avi");
    EXPECT_EQ(CFileUtil::JoinPath(".", "clip.avi"), "./clip.avi");
}

// GetIsFileExist gives 1 only for the exact canonical absolute path of a regular file. Another
// case, a doubled slash, a ".." piece, a directory, a missing entry or a relative path all give 0.
TEST(CFileUtilTest, FileExistsOnlyForTheCanonicalAbsolutePath) {
    TempDir dir;
    const std::string root = std::filesystem::canonical(dir.Path()).string();
    dir.Write("Clip.avi", "x");
    std::filesystem::create_directory(dir.Path() / "sub");

    EXPECT_EQ(CFileUtil::GetIsFileExist(root + "/Clip.avi"), 1);
    EXPECT_EQ(CFileUtil::GetIsFileExist(root + "/clip.avi"), 0) << "names are case-sensitive";
    EXPECT_EQ(CFileUtil::GetIsFileExist(root + "/sub"), 0) << "a directory is not a file";
    EXPECT_EQ(CFileUtil::GetIsFileExist(root + "//Clip.avi"), 0);
    EXPECT_EQ(CFileUtil::GetIsFileExist(root + "/sub/../Clip.avi"), 0);
    EXPECT_EQ(CFileUtil::GetIsFileExist(root + "/missing.avi"), 0);
    EXPECT_EQ(CFileUtil::GetIsFileExist("/no/such/folder/x"), 0);

    const auto cwd = std::filesystem::current_path();
    // Moving into root makes "Clip.avi" name the real file, so the 0 shows relative paths are
    // refused, not merely unresolved; the old folder is restored afterwards.
    std::filesystem::current_path(root);
    EXPECT_EQ(CFileUtil::GetIsFileExist("Clip.avi"), 0) << "a relative path never matches";
    std::filesystem::current_path(cwd);
}

TEST(CFileUtilTest, DirectoryAndAccessTests) {
    TempDir dir;
    const std::string file = dir.Write("a.txt", "x");
    EXPECT_EQ(CFileUtil::GetIsDirectoryExist(dir.Str()), 1);
    EXPECT_EQ(CFileUtil::GetIsDirectoryExist(file), 0);
    EXPECT_EQ(CFileUtil::GetIsDirectoryExist(dir.File("none")), 0);
    EXPECT_EQ(CFileUtil::GetIsDirectoryCanWrite(dir.Str()), 1);
    EXPECT_EQ(CFileUtil::GetIsFileCanRead(file), 1);
    EXPECT_EQ(CFileUtil::GetIsFileCanRead(dir.File("none")), 0);
}

TEST(CAppUtilTest, AppPathIsTheExecutablesFolder) {
    const std::string app = CAppUtil::GetAppPath();
    ASSERT_FALSE(app.empty());
    EXPECT_NE(app.back(), '/');
    // GetAppPath has no trailing slash and equals the canonical folder of /proc/self/exe, the
    // running test binary.
    EXPECT_EQ(std::filesystem::canonical("/proc/self/exe").parent_path().string(), app);
}
