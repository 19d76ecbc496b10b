#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/EncoderCommand.h"
#include "engine/FakeSource.h"
#include "engine/OutputName.h"
#include "engine/RunPreparation.h"
#include "mvutil/CCommandLineUtil.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// The existence test matches only canonical absolute spellings, and the temp folder may sit
// behind a symbolic link.
class OutputNameTest : public testing::Test {
protected:
    std::string Dir() const { return fs::canonical(m_temp.Path()).string(); }
    std::string Touch(const std::string& name) const {
        m_temp.Write(name, "x");
        return Dir() + "/" + name;
    }

    TempDir m_temp;
};

ProfileParameters RenamingProfile(const std::string& typeName) {
    ProfileParameters p;
    p.itemTypeName = typeName;
    p.disableAudio = 1;
    p.disableVideo = 1;
    p.renamePostfix = "_new";
    p.renameIfExists = 1;
    return p;
}

}  // namespace

TEST_F(OutputNameTest, TheFirstFreeCandidateIsChosen) {
    struct Case {
        const char* what;
        std::vector<std::string> taken;  // files made before the case (kept for later ones)
        std::string output;
        std::string postfix;
        std::string expected;
    };
    const Case cases[] = {
        {"a free name stays", {}, "a.avi", "_new", "a.avi"},
        {"the postfix first", {"a.avi"}, "a.avi", "_new", "a_new.avi"},
        {"then a counter", {"a_new.avi"}, "a.avi", "_new", "a_new(1).avi"},
        {"the first free counter",
         {"a_new(1).avi", "a_new(2).avi"},
         "a.avi",
         "_new",
         "a_new(3).avi"},
        // Every candidate comes from the given title, never from an earlier candidate.
        {"from the given title", {}, "a_new.avi", "_new", "a_new_new.avi"},
        {"without a postfix the counter", {}, "a.avi", "", "a(1).avi"},
        // "a" and "a." are two files here: a name without a dot gets candidates without one,
        // and a name that ends in a dot keeps it.
        {"no dot, no dot added", {"b"}, "b", "_new", "b_new"},
        {"no dot, counter", {"b_new"}, "b", "_new", "b_new(1)"},
        {"a final dot kept", {"c."}, "c.", "_new", "c_new."},
        {"a hidden name is an extension", {".d"}, ".d", "_new", "_new.d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& name : c.taken) {
            Touch(name);
        }
        EXPECT_EQ(OutputName::MakeUniqueOutputPath(Dir() + "/" + c.output, c.postfix),
                  Dir() + "/" + c.expected);
    }
    // A name is taken by whatever has it: a folder, or a link that leads nowhere.
    fs::create_directory(m_temp.Path() / "e_new.avi");
    fs::create_symlink(m_temp.Path() / "nowhere", m_temp.Path() / "e_new(1).avi");
    EXPECT_EQ(OutputName::MakeUniqueOutputPath(Touch("e.avi"), "_new"), Dir() + "/e_new(2).avi");
    // A file directly under the root keeps its candidates there.
    const std::string root = "/morvane-no-such-output-7f3a.avi";
    ASSERT_FALSE(fs::exists(root));
    EXPECT_EQ(OutputName::MakeUniqueOutputPath(root, "_new"), root);
}

// A name longer than a folder entry may be loses the end of its title, never its tail, and never
// half a character.
TEST(OutputName, NamesAreCutToFitAFolderEntry) {
    std::string accented;
    while (accented.size() < 252) {
        accented += "\xC3\xA9";  // "é", two bytes
    }
    const std::string longTail = "." + std::string(260, 'x');
    struct Case {
        std::string title;
        std::string tail;
        std::string expected;
    };
    const Case cases[] = {
        {"short", ".mp4", "short.mp4"},
        {std::string(251, 't'), ".mp4", std::string(251, 't') + ".mp4"},
        {std::string(252, 't'), ".mp4", std::string(251, 't') + ".mp4"},
        {std::string(300, 't'), "_new(1).mp4", std::string(244, 't') + "_new(1).mp4"},
        {accented, "_c.mkv", accented.substr(0, 248) + "_c.mkv"},
        {accented, "_c(1).mkv", accented.substr(0, 246) + "_c(1).mkv"},
        // A tail that cannot fit is kept whole: the file system names the fault.
        {"t", longTail, "t" + longTail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.substr(0, 10) + "... + " + c.tail.substr(0, 12));
        const std::string fitted = OutputName::FitName(c.title, c.tail);
        EXPECT_EQ(fitted, c.expected);
        if (c.tail.size() < OutputName::kMaxNameBytes) {
            EXPECT_LE(fitted.size(), OutputName::kMaxNameBytes);
        }
    }
}

// The run's output: a free name only where the profile asks for one and the file exists; the
// builder then writes the chosen path as it stands.
TEST_F(OutputNameTest, TheRunRenamesOnlyWhenAskedAndTheFileExists) {
    const std::string existing = Touch("a.avi");
    const std::string expectedNew = Dir() + "/a_new.avi";
    ProfileParameters noRename = RenamingProfile("video");
    noRename.renameIfExists = 0;
    ProfileParameters renameTwo = RenamingProfile("video");
    renameTwo.renameIfExists = 2;
    struct Case {
        const char* name;
        ProfileParameters profile;
        std::string output;
        std::string expected;
    };
    const Case cases[] = {
        {"existing file", RenamingProfile("video"), existing, expectedNew},
        {"audio items rename too", RenamingProfile("audio"), existing, expectedNew},
        {"pictures never rename", RenamingProfile("Picture"), existing, existing},
        {"rename not asked", noRename, existing, existing},
        {"only 1 asks", renameTwo, existing, existing},
        // A free name keeps the caller's spelling.
        {"free name", RenamingProfile("video"), Dir() + "//free.avi", Dir() + "//free.avi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RunPreparation::ChooseOutputPath(c.output, c.profile), c.expected);
    }
    std::vector<std::string> arguments;
    CCommandLineUtil::SplitArguments(
        EncoderCommand::BuildCommandLine(FakeSource(), existing, RenamingProfile("video")),
        arguments);
    EXPECT_EQ(arguments.back(), existing) << "the builder looks at no disk";
}

// Every spelling of an existing output is seen, so "-y" never overwrites it: the free name is
// chosen in the output's canonical folder.
TEST_F(OutputNameTest, AnyRelativeOrLinkedSpellingOfAnExistingFileIsRenamed) {
    const std::string existing = Touch("out/taken.mp4");
    const std::string expected = Dir() + "/out/taken_new.mp4";
    fs::create_directory(m_temp.Path() / "sub");
    fs::create_directory_symlink(Dir() + "/out", m_temp.Path() / "linked");
    const fs::path relative = fs::relative(existing, fs::current_path());
    for (const std::string& spelling :
         {Dir() + "/out//taken.mp4", Dir() + "//out/taken.mp4", Dir() + "/out/./taken.mp4",
          Dir() + "/out/../out/taken.mp4", Dir() + "/sub/../out/taken.mp4",
          Dir() + "/linked/taken.mp4", relative.string()}) {
        SCOPED_TRACE(spelling);
        EXPECT_EQ(RunPreparation::ChooseOutputPath(spelling, RenamingProfile("video")), expected);
        EXPECT_EQ(OutputName::MakeUniqueOutputPath(spelling, "_new"), expected);
    }
}
