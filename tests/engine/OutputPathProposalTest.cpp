#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/OutputPathProposal.h"
#include "mvutil/CAppUtil.h"
#include "mvutil/CFileUtil.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// The tests run as any user, root included, for whom every existing folder is writable: a
// folder that does not exist stands for one that cannot be written.
class OutputPathProposalTest : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(m_temp.Path() / "src");
        fs::create_directories(m_temp.Path() / "out");
        fs::create_directories(m_temp.Path() / "default");
    }
    // The existence test matches only canonical spellings, and the temp folder may be a link.
    std::string Dir(const std::string& rest) const {
        return fs::canonical(m_temp.Path()).string() + "/" + rest;
    }
    std::string Touch(const std::string& rest) const {
        m_temp.Write(rest, "x");
        return Dir(rest);
    }
    std::string Propose(const std::string& output, const std::string& defaultFolder,
                        const std::string& extension = "mp4") const {
        return OutputPathProposal::MakeOutputPath(Dir("src/clip.avi"), output, extension, "_c",
                                                  defaultFolder);
    }

    TempDir m_temp;
};

TEST_F(OutputPathProposalTest, FolderFollowsTheRule) {
    const std::string fallback = Dir("default");
    const std::string documents = CAppUtil::GetMyDocumentFolder();
    ASSERT_FALSE(documents.empty());
    struct Case {
        std::string output;
        std::string defaultFolder;
        std::string expected;
    } cases[] = {
        // An empty output field: the source's folder.
        {"", fallback, Dir("src/clip.mp4")},
        // A typed output: its folder, never its name or extension.
        {Dir("out/other.mkv"), fallback, Dir("out/clip.mp4")},
        {Dir("out/"), fallback, Dir("out/clip.mp4")},
        // A folder that cannot be written: the default output folder.
        {Dir("missing/other.mkv"), fallback, Dir("default/clip.mp4")},
        {Dir("missing/other.mkv"), fallback + "/", Dir("default/clip.mp4")},
        // No usable default: the documents folder, never the root.
        {Dir("missing/other.mkv"), "", documents + "/clip.mp4"},
        {Dir("missing/other.mkv"), Dir("no-such-default"), documents + "/clip.mp4"},
        {Dir("missing/other.mkv"), "default", documents + "/clip.mp4"},
        // A bare name has no folder of its own, whatever the working folder is.
        {"other.mkv", fallback, Dir("default/clip.mp4")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Propose(c.output, c.defaultFolder), c.expected)
            << "output '" << c.output << "', default '" << c.defaultFolder << "'";
    }
}

TEST_F(OutputPathProposalTest, SourceFolderThatCannotBeWrittenUsesTheDefault) {
    EXPECT_EQ(
        OutputPathProposal::MakeOutputPath(Dir("gone/clip.avi"), "", "mp4", "_c", Dir("default")),
        Dir("default/clip.mp4"));
}

TEST_F(OutputPathProposalTest, TakenNamesGainThePostfixThenACounter) {
    Touch("src/clip.mp4");
    EXPECT_EQ(Propose("", ""), Dir("src/clip_c.mp4"));
    Touch("src/clip_c.mp4");
    Touch("src/clip_c(1).mp4");
    EXPECT_EQ(Propose("", ""), Dir("src/clip_c(2).mp4"));
    // The source itself counts as taken when the extensions agree.
    EXPECT_EQ(OutputPathProposal::MakeOutputPath(Touch("out/a.b.mkv"), "", "mkv", "_c", ""),
              Dir("out/a.b_c.mkv"));
}

TEST_F(OutputPathProposalTest, FolderReachedThroughALinkFindsTakenNames) {
    fs::create_directory_symlink(m_temp.Path() / "src", m_temp.Path() / "link");
    Touch("src/clip.mp4");
    EXPECT_EQ(OutputPathProposal::MakeOutputPath(Dir("link/clip.avi"), "", "mp4", "_c", ""),
              Dir("src/clip_c.mp4"));
}

TEST_F(OutputPathProposalTest, EmptyExtensionEndsInADot) {
    EXPECT_EQ(Propose("", "", ""), Dir("src/clip."));
}

TEST(OutputPathProposal, NeverProposesTheRoot) {
    // Neither the working folder (the splitting rule's ".") nor the root itself, even when the
    // root is writable.
    EXPECT_EQ(OutputPathProposal::MakeOutputPath("/clip.avi", "", "mp4", "_c", "/tmp"),
              "/tmp/clip.mp4");
    EXPECT_EQ(OutputPathProposal::MakeOutputPath("/clip.avi", "/", "mp4", "_c", "/tmp"),
              "/tmp/clip.mp4");
    EXPECT_EQ(OutputPathProposal::MakeOutputPath("/clip.avi", "", "mp4", "_c", "/"),
              CAppUtil::GetMyDocumentFolder() + "/clip.mp4");
}

}  // namespace

// A name longer than a folder entry may be loses the end of its title, never its postfix,
// counter or extension, and never half a character.
TEST_F(OutputPathProposalTest, LongNamesAreCutToFit) {
    const std::string title(246, 't');  // with ".avi", a source name of 250 bytes
    const std::string source = Touch("src/" + title + ".avi");
    const auto propose = [&] {
        return OutputPathProposal::MakeOutputPath(source, "", "mp4", "_new", "");
    };
    const std::string names[] = {title + ".mp4", title + "_new.mp4",
                                 title.substr(0, 255 - 11) + "_new(1).mp4",
                                 title.substr(0, 255 - 11) + "_new(2).mp4"};
    for (const std::string& name : names) {
        const std::string path = propose();
        EXPECT_EQ(path, Dir("src/" + name));
        // Each can be created, which is what the next proposal must step over.
        ASSERT_EQ(CFileUtil::WriteFileContent(path, "x"), 0) << path;
    }
}
