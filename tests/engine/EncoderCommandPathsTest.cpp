/*
 * Checks that the command line EncoderCommand builds splits back into whole arguments.
 * CCommandLineUtil::SplitArguments does the splitting, so the checks look at what each argument
 * becomes rather than at how it is quoted. The first test runs a set of awkward paths through the
 * source and output slots. These include spaces, quotes, backslashes, words that look like
 * options, shell characters, non-ASCII text, control characters, an empty path and a path of more
 * than 10000 characters. The second test collects every option word the builder writes for three
 * profiles. That set must equal the builder words listed in EncoderWords, and the encoder
 * program's file name must be the contract's program name.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "contract/EncoderContract.h"
#include "contract/EncoderWords.h"
#include "engine/EncoderCommand.h"
#include "engine/FakeSource.h"
#include "engine/ReferenceProfile.h"
#include "mvutil/CCommandLineUtil.h"

namespace {

// Returns the arguments the splitter finds in a built line, so expectations can be written as
// plain vectors without any quoting.
std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> arguments;
    CCommandLineUtil::SplitArguments(line, arguments);
    return arguments;
}

}  // namespace

TEST(EncoderCommandPaths, HostilePathsReachTheEncoderWhole) {
    // Two 5000-character segments give a path of more than 10000 characters.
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
        // Shifting by 3 modulo the 14 paths pairs each source with a different output, and every
        // path is used as an output exactly once. For example, index 11 writes to index 0, and the
        // empty path at index 12 is the output when i is 9.
        const std::string& outputPath = paths[(i + 3) % paths.size()];
        // Only the first 80 characters of each path go into the trace, so the long path does not
        // flood failure messages.
        SCOPED_TRACE(sourcePath.substr(0, 80) + " -> " + outputPath.substr(0, 80));
        source.path = sourcePath;
        std::string output = outputPath;
        const std::string line = EncoderCommand::BuildCommandLine(source, output, p);
        // The "-ac 2 -ar 48000" pair is not set in the profile; it comes from FakeSource's channel
        // count and sample rate. An empty source or output path must still come back as its own
        // empty argument in its slot.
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
        // The line ends with the quoted output path, never with a stray separator.
        EXPECT_NE(line.back(), ' ');
    }
}

// The builder writes only words the encoder program accepts, and the encoder is not asked to
// accept words the builder never writes.
TEST(EncoderCommandPaths, OptionWordsAreTheContractsWords) {
    FakeSource source;
    std::vector<ProfileParameters> profiles;
    // Starts from the reference profile and fills every optional field, so each optional option
    // word appears at least once.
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
    // This variant switches to resize method 3, interlace 2 and bit rate "sameq", so the cropping,
    // deinterlace and sameq words also appear.
    ProfileParameters crop = full;
    crop.resizeMethod = "3";
    crop.interlace = "2";
    crop.videoBitrate = "sameq";
    profiles.push_back(crop);
    // With both streams disabled, this profile contributes the -an and -vn words.
    ProfileParameters off;
    off.disableAudio = 1;
    off.disableVideo = 1;
    profiles.push_back(off);

    std::set<std::string> written;
    for (const ProfileParameters& p : profiles) {
        std::string output = "/out/a.avi";
        for (const std::string& argument :
             Split(EncoderCommand::BuildCommandLine(source, output, p))) {
            // Any argument longer than one character that starts with '-' counts as an option
            // word. Values here never start with '-', because the paths begin with '/'.
            if (argument.size() > 1 && argument[0] == '-') {
                written.insert(argument);
            }
        }
    }
    std::set<std::string> contract;
    for (const EncoderWords::Word& row : EncoderWords::All()) {
        // Only rows flagged for the builder take part; words marked for other users of the table
        // are left out.
        if ((row.where & EncoderWords::kBuilder) != 0) {
            contract.insert(std::string(row.word));
        }
    }
    EXPECT_EQ(written, contract);
    // FindBuilderWord returns null for a word the builder never writes.
    EXPECT_EQ(EncoderWords::FindBuilderWord("-vf"), nullptr);
    EXPECT_EQ(std::filesystem::path(EncoderCommand::GetEncoderPath()).filename(),
              std::string(EncoderContract::PROGRAM_NAME));
}
