#include "mvutil/CPartialFile.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

bool IsLink(const std::string& path) {
    std::error_code error;
    return fs::is_symlink(fs::symlink_status(path, error));
}

// A process id that no process has any more: a child that has ended and been reaped.
int GonePid() {
    const pid_t child = fork();
    if (child == 0) {
        _exit(0);
    }
    waitpid(child, nullptr, 0);
    return child;
}

}  // namespace

// Placement never goes through a name's link, and without replace nothing that has the name,
// however it has it, gives way.
TEST(CPartialFileTest, ANameIsTakenByWhateverHasIt) {
    TempDir dir;
    dir.Write("target.txt", "someone's file");
    ASSERT_EQ(symlink(dir.File("nowhere/x").c_str(), dir.File("dangling.mp4").c_str()), 0);
    ASSERT_EQ(symlink(dir.File("target.txt").c_str(), dir.File("link.mp4").c_str()), 0);

    CPartialFile kept;
    ASSERT_EQ(kept.Create(dir.File("dangling.mp4")), CPartialFile::kOk);
    EXPECT_EQ(kept.Commit(false), -EEXIST);
    EXPECT_TRUE(IsLink(dir.File("dangling.mp4")));
    EXPECT_TRUE(fs::exists(kept.GetPath())) << "left for its owner to decide";

    std::string placed;
    EXPECT_EQ(kept.CommitToFreeName("_new", placed), CPartialFile::kOk);
    EXPECT_EQ(placed, dir.File("dangling_new.mp4"));
    EXPECT_FALSE(fs::exists(dir.File("nowhere")));

    // The next free one passes over a dangling link too.
    ASSERT_EQ(symlink(dir.File("nowhere/y").c_str(), dir.File("dangling_new(1).mp4").c_str()), 0);
    CPartialFile counted;
    ASSERT_EQ(counted.Create(dir.File("dangling.mp4")), CPartialFile::kOk);
    EXPECT_EQ(counted.CommitToFreeName("_new", placed), CPartialFile::kOk);
    EXPECT_EQ(placed, dir.File("dangling_new(2).mp4"));

    // Replacing replaces the link itself, never its target.
    CPartialFile replacing;
    ASSERT_EQ(replacing.Create(dir.File("link.mp4")), CPartialFile::kOk);
    EXPECT_EQ(replacing.Commit(true), CPartialFile::kOk);
    EXPECT_FALSE(IsLink(dir.File("link.mp4")));
    EXPECT_EQ(ReadFile(dir.File("target.txt")), "someone's file");
}

TEST(CPartialFileTest, TheHiddenNameSaysWhoseItIsAndIsNoPattern) {
    TempDir dir;
    const std::string title(300, 'a');
    for (const std::string& name : {std::string("100% sure %d.mp4"), title + ".mkv"}) {
        SCOPED_TRACE(name.substr(0, 20));
        CPartialFile partial;
        ASSERT_EQ(partial.Create(dir.File(name)), CPartialFile::kOk);
        const std::string hidden = fs::path(partial.GetPath()).filename();
        EXPECT_EQ(hidden.front(), '.');
        EXPECT_EQ(hidden.find('%'), std::string::npos) << hidden;
        EXPECT_NE(hidden.find(".partial-" + std::to_string(getpid()) + "-"), std::string::npos);
        EXPECT_LE(hidden.size(), 255u);
        EXPECT_EQ(fs::path(hidden).extension(), fs::path(name).extension());
    }
}

// Only the partial files of writers that are gone are swept; a running writer's file, and files
// that only look alike, stay.
TEST(CPartialFileTest, CreateSweepsTheFilesOfWritersThatAreGone) {
    TempDir dir;
    const std::string gone = ".clip.partial-" + std::to_string(GonePid()) + "-abcdef.mp4";
    const std::string running = ".clip.partial-" + std::to_string(getpid()) + "-abcdef.mp4";
    const std::string unnamed = ".clip.partial-abcdef.mp4";
    const std::string visible = "clip.partial-" + std::to_string(GonePid()) + "-abcdef.mp4";
    for (const std::string& name : {gone, running, unnamed, visible}) {
        dir.Write(name, "bytes");
    }
    fs::create_directory(dir.File(".folder.partial-" + std::to_string(GonePid()) + "-x"));

    CPartialFile partial;
    ASSERT_EQ(partial.Create(dir.File("other.mp3")), CPartialFile::kOk);
    EXPECT_FALSE(fs::exists(dir.File(gone)));
    for (const std::string& name : {running, unnamed, visible}) {
        EXPECT_TRUE(fs::exists(dir.File(name))) << name;
    }
    EXPECT_TRUE(fs::exists(partial.GetPath()));
    partial.Discard();
    EXPECT_FALSE(fs::exists(partial.GetPath()));
}
