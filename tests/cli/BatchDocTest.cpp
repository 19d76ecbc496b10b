/*
 * Checks that the shell block the batch page documents runs exactly as written. DocumentedBlock
 * finds the marker sentence and takes the text of the next sh-fenced block. ReplaceAll then turns
 * the page's remote logins and fixed /srv folders into this machine and a temporary folder. The
 * script runs under /bin/sh with the build's program folder first on PATH. The test probes the
 * three outputs, then runs the block a second time and expects every job to be refused.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cli/CliRunner.h"
#include "media/MediaInfo.h"
#include "media/MediaProbe.h"
#include "mvutil/CChildProcess.h"
#include "support/Fixtures.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// The shell block that follows the marker in the batch page.
std::string DocumentedBlock(const std::string& page, const std::string& marker) {
    // Without the marker the block is empty, so the assertion on "parallel " fails and prints it.
    const std::size_t at = page.find(marker);
    if (at == std::string::npos) {
        return {};
    }
    const std::size_t start = page.find("```sh\n", at);
    // 6 is the length of the opening fence with its newline; a missing start is caught by the
    // check below before substr uses it.
    const std::size_t end = page.find("```", start + 6);
    return start == std::string::npos || end == std::string::npos
               ? std::string()
               : page.substr(start + 6, end - start - 6);
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    // Searching resumes after the inserted text, so a replacement that contains `from` (a root
    // path holding "/srv/library") is not matched again.
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

}  // namespace

// The page's GNU parallel command, as written, with this machine as the only login and the
// library and output folders in a temporary folder.
TEST(BatchDocTest, TheParallelFormConvertsALibrary) {
    // A missing GNU parallel fails the test rather than skipping it.
    if (CChildProcess::FindProgram("parallel").empty()) {
        GTEST_FAIL() << "GNU parallel is not installed (it is in the package list)";
    }
    std::string block = DocumentedBlock(ReadFile(BATCH_DOC_PATH), "The test suite runs this block");
    ASSERT_NE(block.find("parallel "), std::string::npos) << block;
    // The exact login list is asserted first so that the replacement below matches; ":" alone is
    // GNU parallel's name for the local machine.
    ASSERT_NE(block.find("--sshlogin 2/alpha,2/beta,: "), std::string::npos) << block;

    TempDir dir;
    const std::string root = fs::canonical(dir.Path()).string();
    // A subfolder with a space and a file name with parentheses make the block's quoting matter.
    fs::create_directories(root + "/library/album one");
    fs::create_directories(root + "/converted");
    fixtures::ClipSpec clip;
    clip.video = false;
    const std::string names[] = {"library/a.wav", "library/album one/b (x).wav", "library/c.wav"};
    for (const std::string& name : names) {
        ASSERT_TRUE(fixtures::MakeClip(root + "/" + name, clip));
    }
    // Jobs run locally on every slot instead of on two remote hosts.
    ReplaceAll(block, "2/alpha,2/beta,:", ":");
    ReplaceAll(block, "/srv/library", root + "/library");
    ReplaceAll(block, "/srv/converted", root + "/converted");
    const std::string script = "PATH=" + ShellQuote(fixtures::BinDir()) + ":\"$PATH\"\n" + block;
    const CliRun run = RunCli({"-c", script}, root, "/bin/sh");
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    // Each one-second source must come back at about one second, within 0.1.
    for (const std::string output : {"a.mp3", "b (x).mp3", "c.mp3"}) {
        MediaInfo info;
        EXPECT_EQ(MediaProbe::Probe(root + "/converted/" + output, info), 0) << output;
        EXPECT_NEAR(info.GetDuration(), 1.0, 0.1);
    }
    // A second pass refuses every file, and changes none.
    const auto written = fs::last_write_time(root + "/converted/a.mp3");
    const CliRun again = RunCli({"-c", script}, root, "/bin/sh");
    // GNU parallel exits with the number of failed jobs, so three refused sources give 3.
    EXPECT_EQ(again.status, 3) << "parallel counts the refused jobs\n" << again.err;
    EXPECT_NE(again.err.find("exists already"), std::string::npos) << again.err;
    EXPECT_EQ(fs::last_write_time(root + "/converted/a.mp3"), written);
}
