/*
 * Checks CopyFileModifyTime. The source's modification time is copied to the target, through a
 * symlink to the file it names. When either side is missing or not a regular file, -1 is returned
 * and no time or file changes.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "mvutil/CFileUtil.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

TEST(CFileUtilTimeTest, TargetTakesTheSourcesModificationTimeToTheNanosecond) {
    const TempDir dir;
    const std::string source = dir.Write("source.mkv", "source");
    const std::string target = dir.Write("target.mp4", "target");
    // Moving the time 400 days back and adding 7 nanoseconds checks that the copy keeps full
    // precision, not just whole seconds.
    const fs::file_time_type past =
        fs::last_write_time(source) - std::chrono::hours(24 * 400) + std::chrono::nanoseconds(7);
    fs::last_write_time(source, past);
    fs::create_symlink(target, dir.File("link.mp4"));

    EXPECT_EQ(CFileUtil::CopyFileModifyTime(source, dir.File("link.mp4")), 0);
    EXPECT_EQ(fs::last_write_time(target), past) << "a link is followed to its file";
    // Only the target's time changes: the source keeps its time and the target keeps its bytes.
    EXPECT_EQ(fs::last_write_time(source), past);
    EXPECT_EQ(ReadFile(target), "target");
}

TEST(CFileUtilTimeTest, NothingChangesWhenEitherSideIsNotAFileToDate) {
    const TempDir dir;
    const std::string file = dir.Write("file.mp4", "x");
    const fs::file_time_type before = fs::last_write_time(file);
    fs::create_directory(dir.File("folder"));
    const fs::file_time_type folderBefore = fs::last_write_time(dir.File("folder"));
    // A missing source or target, a folder and a device all return -1. The missing target is not
    // created, and the existing file and folder keep their times.
    EXPECT_EQ(CFileUtil::CopyFileModifyTime(dir.File("missing.mkv"), file), -1);
    EXPECT_EQ(CFileUtil::CopyFileModifyTime(file, dir.File("missing.mp4")), -1);
    EXPECT_FALSE(fs::exists(dir.File("missing.mp4")));
    EXPECT_EQ(CFileUtil::CopyFileModifyTime(file, dir.File("folder")), -1);
    EXPECT_EQ(CFileUtil::CopyFileModifyTime(file, "/dev/null"), -1);
    EXPECT_EQ(fs::last_write_time(file), before);
    EXPECT_EQ(fs::last_write_time(dir.File("folder")), folderBefore);
}
