#include "mvutil/CPartialFile.h"

#include <gmock/gmock.h>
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

// The hidden name always fits a folder entry and is never a pattern; the final name is never
// shortened for it, and a legal name whose extension leaves no room keeps its whole length.
TEST(CPartialFileTest, TheHiddenNameSaysWhoseItIsAndAlwaysFits) {
    TempDir dir;
    const std::string longTitle(300, 'a');
    const std::string longExtension = "x." + std::string(240, 'b');
    for (const std::string& name :
         {std::string("100% sure %d.mp4"), longTitle + ".mkv", longExtension}) {
        SCOPED_TRACE(name.substr(0, 20));
        CPartialFile partial;
        ASSERT_EQ(partial.Create(dir.File(name)), CPartialFile::kOk);
        const std::string hidden = fs::path(partial.GetPath()).filename();
        EXPECT_EQ(hidden.front(), '.');
        EXPECT_EQ(hidden.find('%'), std::string::npos) << hidden;
        EXPECT_NE(hidden.find(".partial-" + std::to_string(getpid()) + "-"), std::string::npos);
        EXPECT_LE(hidden.size(), 255u);
        if (name != longExtension) {
            EXPECT_EQ(fs::path(hidden).extension(), fs::path(name).extension());
        }
    }
    CPartialFile placed;
    ASSERT_EQ(placed.Create(dir.File(longExtension)), CPartialFile::kOk);
    ASSERT_EQ(write(placed.GetDescriptor(), "x", 1), 1);
    EXPECT_EQ(placed.Commit(false), CPartialFile::kOk);
    EXPECT_EQ(ReadFile(dir.File(longExtension)), "x");
}

// A partial file is swept only when no writer holds its lock, wherever that writer runs: the
// process id in the name decides nothing. Links, folders and files that only look alike stay.
TEST(CPartialFileTest, CreateSweepsOnlyTheFilesNoWriterHolds) {
    TempDir dir;
    CPartialFile live;
    ASSERT_EQ(live.Create(dir.File("live.mp4")), CPartialFile::kOk);
    const std::string gone = ".clip.partial-" + std::to_string(GonePid()) + "-abcdef.mp4";
    const std::string oursButUnlocked = ".clip.partial-" + std::to_string(getpid()) + "-ghijkl.mp4";
    const std::string unnamed = ".clip.partial-abcdef.mp4";
    const std::string visible = "clip.partial-" + std::to_string(GonePid()) + "-abcdef.mp4";
    for (const std::string& name : {gone, oursButUnlocked, unnamed, visible}) {
        dir.Write(name, "bytes");
    }
    const std::string link = ".link.partial-" + std::to_string(GonePid()) + "-abcdef.mp4";
    ASSERT_EQ(symlink(dir.File(visible).c_str(), dir.File(link).c_str()), 0);
    fs::create_directory(dir.File(".folder.partial-" + std::to_string(GonePid()) + "-x"));

    CPartialFile partial;
    ASSERT_EQ(partial.Create(dir.File("other.mp3")), CPartialFile::kOk);
    EXPECT_FALSE(fs::exists(dir.File(gone)));
    EXPECT_FALSE(fs::exists(dir.File(oursButUnlocked)));
    for (const std::string& name : {unnamed, visible, link}) {
        EXPECT_TRUE(fs::exists(fs::symlink_status(dir.File(name)))) << name;
    }
    EXPECT_TRUE(fs::exists(live.GetPath())) << "its writer holds it";
    EXPECT_TRUE(fs::exists(partial.GetPath()));
    partial.Discard();
    EXPECT_FALSE(fs::exists(partial.GetPath()));
}

// The file is written through its descriptor and only that file is ever named: a link or another
// file put under the hidden name, or another folder under the folder's path, is refused at the
// end, and nothing the link leads to is touched.
TEST(CPartialFileTest, APlantedLinkOrFolderIsRefusedAndNeverWritten) {
    TempDir dir;
    const std::string victim = dir.Write("victim.txt", "someone's file");
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace);
        CPartialFile partial;
        ASSERT_EQ(partial.Create(dir.File("out.mp4")), CPartialFile::kOk);
        fs::remove(partial.GetPath());
        ASSERT_EQ(symlink(victim.c_str(), partial.GetPath().c_str()), 0);
        ASSERT_EQ(write(partial.GetDescriptor(), "converted", 9), 9);
        std::string placed;
        EXPECT_EQ(partial.Commit(replace), CPartialFile::kNameReplaced);
        EXPECT_EQ(partial.CommitToFreeName("_new", placed), CPartialFile::kNameReplaced);
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir.File("out.mp4"))));
        partial.Discard();
        EXPECT_EQ(ReadFile(victim), "someone's file");
        for (const auto& entry : fs::directory_iterator(dir.Path())) {
            if (IsLink(entry.path())) {
                fs::remove(entry.path());
            }
        }
    }

    fs::create_directory(dir.File("chosen"));
    CPartialFile moved;
    ASSERT_EQ(moved.Create(dir.File("chosen/out.mp4")), CPartialFile::kOk);
    fs::rename(dir.File("chosen"), dir.File("elsewhere"));
    fs::create_directory(dir.File("other"));
    fs::create_directory_symlink(dir.File("other"), dir.File("chosen"));
    EXPECT_EQ(moved.Commit(true), CPartialFile::kFolderReplaced);
    EXPECT_TRUE(fs::is_empty(dir.File("other")));
    fs::remove(dir.File("chosen"));
    EXPECT_EQ(moved.Commit(false), CPartialFile::kFolderGone);
    EXPECT_THAT(CPartialFile::Describe(CPartialFile::kNameReplaced), testing::HasSubstr("link"));
}
