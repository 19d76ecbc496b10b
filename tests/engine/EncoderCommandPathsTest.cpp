#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "contract/EncoderContract.h"
#include "engine/EncoderCommand.h"
#include "engine/FakeSource.h"
#include "engine/ReferenceProfile.h"
#include "mvutil/CCommandLineUtil.h"
#include "support/TempDir.h"

namespace {

// The existence test matches only canonical absolute spellings, and the temp folder may sit
// behind a symbolic link.
class UniqueOutputPathTest : public testing::Test {
protected:
    std::string Dir() const { return std::filesystem::canonical(m_temp.Path()).string(); }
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

std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> arguments;
    CCommandLineUtil::SplitArguments(line, arguments);
    return arguments;
}

}  // namespace

TEST_F(UniqueOutputPathTest, CandidatesFollowThePostfixThenACounter) {
    const std::string existing = Touch("a.avi");
    EXPECT_EQ(EncoderCommand::MakeUniqueOutputPath(existing, "_new"), Dir() + "/a_new.avi");
    Touch("a_new.avi");
    EXPECT_EQ(EncoderCommand::MakeUniqueOutputPath(existing, "_new"), Dir() + "/a_new(1).avi");
    Touch("a_new(1).avi");
    Touch("a_new(2).avi");
    EXPECT_EQ(EncoderCommand::MakeUniqueOutputPath(existing, "_new"), Dir() + "/a_new(3).avi");
    // Every candidate comes from the given title, never from an earlier candidate.
    EXPECT_EQ(EncoderCommand::MakeUniqueOutputPath(Dir() + "/a_new.avi", "_new"),
              Dir() + "/a_new_new.avi");
    // Without a postfix the second candidate is the file itself.
    EXPECT_EQ(EncoderCommand::MakeUniqueOutputPath(existing, ""), Dir() + "/a(1).avi");
    // A name is taken by whatever has it: a folder, or a link that leads nowhere.
    std::filesystem::create_directory(m_temp.Path() / "b_new.avi");
    std::filesystem::create_symlink(m_temp.Path() / "nowhere", m_temp.Path() / "b_new(1).avi");
    EXPECT_EQ(EncoderCommand::MakeUniqueOutputPath(Touch("b.avi"), "_new"),
              Dir() + "/b_new(2).avi");
}

// "a" and "a." are two files here: a name without a dot gets candidates without one, and a
// name that ends in a dot keeps it.
TEST_F(UniqueOutputPathTest, CandidatesKeepTheNamesDotOrItsLackOfOne) {
    const std::string plain = Touch("a");
    EXPECT_EQ(EncoderCommand::MakeUniqueOutputPath(plain, "_new"), Dir() + "/a_new");
    Touch("a_new");
    EXPECT_EQ(EncoderCommand::MakeUniqueOutputPath(plain, "_new"), Dir() + "/a_new(1)");
    const std::string dotted = Touch("b.");
    EXPECT_EQ(EncoderCommand::MakeUniqueOutputPath(dotted, "_new"), Dir() + "/b_new.");
    const std::string hidden = Touch(".c");
    EXPECT_EQ(EncoderCommand::MakeUniqueOutputPath(hidden, "_new"), Dir() + "/_new.c");

    std::string output = plain;
    const std::string line =
        EncoderCommand::BuildCommandLine(FakeSource(), output, RenamingProfile("video"));
    EXPECT_EQ(output, Dir() + "/a_new(1)");
    EXPECT_EQ(Split(line).back(), output);
}

// Every spelling of an existing output is seen, so "-y" never overwrites it: the free name is
// chosen in the output's canonical folder.
TEST_F(UniqueOutputPathTest, AnyRelativeOrLinkedSpellingOfAnExistingFileIsRenamed) {
    namespace fs = std::filesystem;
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
        std::string output = spelling;
        const std::string line =
            EncoderCommand::BuildCommandLine(FakeSource(), output, RenamingProfile("video"));
        EXPECT_EQ(output, expected);
        EXPECT_EQ(Split(line).back(), expected);
        EXPECT_EQ(EncoderCommand::MakeUniqueOutputPath(spelling, "_new"), expected);
    }
    // A free name keeps the caller's spelling.
    std::string free = Dir() + "/out//free.mp4";
    EncoderCommand::BuildCommandLine(FakeSource(), free, RenamingProfile("video"));
    EXPECT_EQ(free, Dir() + "/out//free.mp4");
}

TEST(UniqueOutputPath, FileInTheRootStaysInTheRoot) {
    const std::string path = "/morvane-no-such-output-7f3a.avi";
    ASSERT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(EncoderCommand::MakeUniqueOutputPath(path, "_new"), path);
}

TEST_F(UniqueOutputPathTest, BuildRenamesOnlyWhenAskedAndTheFileExists) {
    const std::string existing = Touch("a.avi");
    const std::string expectedNew = Dir() + "/a_new.avi";
    FakeSource source;
    struct Case {
        const char* name;
        ProfileParameters profile;
        std::string output;
        std::string expected;
    };
    ProfileParameters noRename = RenamingProfile("video");
    noRename.renameIfExists = 0;
    ProfileParameters renameTwo = RenamingProfile("video");
    renameTwo.renameIfExists = 2;
    const Case cases[] = {
        {"existing file", RenamingProfile("video"), existing, expectedNew},
        {"audio items rename too", RenamingProfile("audio"), existing, expectedNew},
        {"pictures never rename", RenamingProfile("Picture"), existing, existing},
        {"rename not asked", noRename, existing, existing},
        {"only 1 asks", renameTwo, existing, existing},
        {"free name", RenamingProfile("video"), Dir() + "/free.avi", Dir() + "/free.avi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string output = c.output;
        const std::string line = EncoderCommand::BuildCommandLine(source, output, c.profile);
        EXPECT_EQ(output, c.expected);
        const std::vector<std::string> arguments = Split(line);
        ASSERT_GE(arguments.size(), 2u);
        EXPECT_EQ(arguments[arguments.size() - 2], "-y");
        EXPECT_EQ(arguments.back(), c.expected);
    }
}

TEST(EncoderCommandPaths, HostilePathsReachTheEncoderWhole) {
    const std::string longName(5000, 'n');
    const std::vector<std::string> paths = {
        "/media/my videos/clip one.mp4",
        "/media/say \"hi\".mp4",
        "/media/\"",
        "/media/back\\slash\\",
        "/media/odd\\\"mix\\\\\".mp4",
        "-y",
        "--output=/etc/passwd",
        "/media/$HOME/`id`/$(rm -rf x);|&.mp4",
        "/media/vidéo 日本語 ñ.mkv",
        "/media/tab\tand\nnewline.avi",
        "/media/%s %d %n.avi",
        "/media/'single' *?[glob].avi",
        "",
        "/" + longName + "/" + longName + ".avi",
    };
    FakeSource source;
    ProfileParameters p;
    p.itemTypeName = "video";
    p.audioFormat = "mp3";
    p.videoCompression = "mpeg4";
    p.frameSize = "320*240";
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // Each path serves once as the source and once as the output.
        const std::string& sourcePath = paths[i];
        const std::string& outputPath = paths[(i + 3) % paths.size()];
        SCOPED_TRACE(sourcePath.substr(0, 80) + " -> " + outputPath.substr(0, 80));
        source.path = sourcePath;
        std::string output = outputPath;
        const std::string line = EncoderCommand::BuildCommandLine(source, output, p);
        const std::vector<std::string> expected = {EncoderCommand::GetEncoderPath(),
                                                   "-i",
                                                   sourcePath,
                                                   "-ac",
                                                   "2",
                                                   "-ar",
                                                   "48000",
                                                   "-acodec",
                                                   "mp3",
                                                   "-vcodec",
                                                   "mpeg4",
                                                   "-s",
                                                   "320*240",
                                                   "-y",
                                                   outputPath};
        EXPECT_EQ(Split(line), expected);
        EXPECT_NE(line.back(), ' ');
    }
}

// The builder writes only words the encoder program accepts, and the encoder is not asked to
// accept words the builder never writes.
TEST(EncoderCommandPaths, OptionWordsAreTheContractsWords) {
    FakeSource source;
    std::vector<ProfileParameters> profiles;
    ProfileParameters full = ReferenceProfile();
    full.audioVolume = "256";
    full.videoTag = "xvid";
    full.pass = "1";
    full.aspect = "16:9";
    full.frameSize = "720*400";
    full.interlace = "1";
    full.coder = "1";
    full.level = "30";
    full.sizeLimit = 10000000;
    profiles.push_back(full);
    ProfileParameters crop = full;
    crop.resizeMethod = "3";
    crop.interlace = "2";
    crop.videoBitrate = "sameq";
    profiles.push_back(crop);
    ProfileParameters off;
    off.disableAudio = 1;
    off.disableVideo = 1;
    profiles.push_back(off);

    std::set<std::string> written;
    for (const ProfileParameters& p : profiles) {
        std::string output = "/out/a.avi";
        for (const std::string& argument :
             Split(EncoderCommand::BuildCommandLine(source, output, p))) {
            if (argument.size() > 1 && argument[0] == '-') {
                written.insert(argument);
            }
        }
    }
    std::set<std::string> contract;
    for (std::string_view word : EncoderContract::OPTION_WORDS) {
        contract.insert(std::string(word));
        EXPECT_TRUE(EncoderContract::IsOptionWord(word));
    }
    EXPECT_EQ(written, contract);
    EXPECT_FALSE(EncoderContract::IsOptionWord("-vf"));
    EXPECT_EQ(std::filesystem::path(EncoderCommand::GetEncoderPath()).filename(),
              std::string(EncoderContract::PROGRAM_NAME));
}
