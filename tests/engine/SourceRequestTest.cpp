#include "engine/SourceRequest.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "lang/TextId.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using Kind = SourceRequest::Kind;

// A typed path is taken as the full path of an existing file; the source in use, a blank field
// or a missing file change nothing, and the missing one is named as typed.
TEST(SourceRequestTest, ATypedPathIsTakenOnlyWhenItNamesAnotherExistingFile) {
    const TempDir dir;
    const std::string clip = dir.Write("clip.mp4", "0");
    const std::string other = dir.Write("other.mp4", "0");
    const std::string missing = (dir.Path() / "gone.mp4").string();
    const std::string roundabout = (dir.Path() / "." / "other.mp4").string();
    struct Case {
        const char* what;
        std::string typed;
        Kind kind;
        std::string path;
    };
    const Case cases[] = {
        {"blank", "  ", Kind::Nothing, ""},
        {"the source in use", clip, Kind::Nothing, ""},
        {"the source in use, written another way", (dir.Path() / "." / "clip.mp4").string(),
         Kind::Nothing, ""},
        {"another file", other, Kind::Take, other},
        {"another file, written another way", roundabout, Kind::Take, other},
        {"a missing file", missing, Kind::Missing, ""},
        {"a folder", dir.Path().string(), Kind::Missing, ""},
    };
    for (const Case& c : cases) {
        const SourceRequest::Answer answer = SourceRequest::Typed(c.typed, clip);
        EXPECT_EQ(answer.kind, c.kind) << c.what;
        if (c.kind == Kind::Take) {
            EXPECT_EQ(answer.paths, std::vector<std::string>{c.path}) << c.what;
        }
        if (c.kind == Kind::Missing) {
            EXPECT_EQ(answer.missing, c.typed) << c.what;
        }
    }
}

// One start file that is not there is named; several go on to the list as given, which says
// what it leaves out.
TEST(SourceRequestTest, StartFilesNameASingleMissingFileAndPassSeveralOn) {
    const TempDir dir;
    const std::string clip = dir.Write("clip.mp4", "0");
    const std::string missing = (dir.Path() / "gone.mp4").string();

    EXPECT_EQ(SourceRequest::StartFiles({}).kind, Kind::Nothing);
    const SourceRequest::Answer one = SourceRequest::StartFiles({missing});
    EXPECT_EQ(one.kind, Kind::Missing);
    EXPECT_EQ(one.missing, missing);
    EXPECT_EQ(SourceRequest::StartFiles({clip}).paths, std::vector<std::string>{clip});
    const SourceRequest::Answer several = SourceRequest::StartFiles({clip, missing});
    EXPECT_EQ(several.kind, Kind::Take);
    EXPECT_EQ(several.paths, (std::vector<std::string>{clip, missing}));
}

// A drop takes its existing files in order and passes over folders and missing paths; a drop of
// nothing usable asks for nothing.
TEST(SourceRequestTest, ADropTakesItsExistingFilesOnly) {
    const TempDir dir;
    const std::string a = dir.Write("a.mp4", "0");
    const std::string b = dir.Write("b.mkv", "0");
    const std::string folder = dir.Path().string();
    const std::string missing = (dir.Path() / "gone.mp4").string();

    const SourceRequest::Answer dropped = SourceRequest::Dropped({b, folder, missing, a});
    EXPECT_EQ(dropped.kind, Kind::Take);
    EXPECT_EQ(dropped.paths, (std::vector<std::string>{b, a}));
    EXPECT_EQ(SourceRequest::Dropped({folder, missing}).kind, Kind::Nothing);
}

// A name that is no file is said to be what it is; a missing one is gone when it was the chosen
// source, and simply not there otherwise. Links are followed.
TEST(SourceRequestTest, WhyNoFileNamesWhatIsThereInstead) {
    const TempDir dir;
    const std::string fifo = (dir.Path() / "live.mp4").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string toFifo = (dir.Path() / "link.mp4").string();
    fs::create_symlink(fifo, toFifo);
    const std::string missing = (dir.Path() / "gone.mp4").string();
    const std::string dangling = (dir.Path() / "dangling.mp4").string();
    fs::create_symlink(missing, dangling);
    const struct {
        std::string path;
        bool chosen;
        int text;
    } cases[] = {
        {dir.Path().string(), false, TextId::kSourceIsFolderFormat},
        {"/dev/null", false, TextId::kSourceIsDeviceFormat},
        {fifo, false, TextId::kSourceIsPipeFormat},
        {toFifo, true, TextId::kSourceIsPipeFormat},
        {missing, false, TextId::kNoSuchFileFormat},
        {missing, true, TextId::kSourceGoneFormat},
        {dangling, false, TextId::kNoSuchFileFormat},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SourceRequest::WhyNoFile(c.path, c.chosen), c.text) << c.path;
    }
    EXPECT_EQ(SourceRequest::Typed(fifo, "").reason, TextId::kSourceIsPipeFormat);
    EXPECT_EQ(SourceRequest::StartFiles({"/dev/null"}).reason, TextId::kSourceIsDeviceFormat);
}
