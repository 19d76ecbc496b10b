#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cli/CliRunner.h"
#include "media/MediaInfo.h"
#include "media/MediaProbe.h"
#include "mvutil/CChildProcess.h"
#include "support/Fixtures.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

// Where the outputs of morvane-cli and convert land, with links, devices, pictures and names
// that look like patterns, and with several runs racing for one name: no user's file is lost,
// replaced or written through a link.
namespace {

// Titles the rows pass with -p: one audio profile and one still-picture profile.
const std::string kAudio = "mp3-128";
const std::string kPicture = "jpeg-still";

class OutputPlacementTest : public testing::Test {
protected:
    void SetUp() override {
        // canonical resolves any link in the temporary path, so the paths built here match the
        // real paths the CLI prints in its messages.
        m_root = fs::canonical(m_dir.Path()).string();
        fixtures::ClipSpec tone;
        tone.video = false;
        ASSERT_TRUE(fixtures::MakeClip(Path("song.wav"), tone));
        // The bytes are kept so that every row can confirm the sources did not change.
        m_song = ReadFile(Path("song.wav"));
        // A single 64x48 test frame, used as the picture source.
        ASSERT_TRUE(fixtures::RunFfmpeg("-f lavfi -i testsrc=s=64x48:d=0.1 -frames:v 1 \"" +
                                        Path("photo.jpg") + "\""));
        m_photo = ReadFile(Path("photo.jpg"));
    }
    std::string Path(const std::string& name) const { return m_root + "/" + name; }
    static bool IsMedia(const std::string& path) {
        MediaInfo info;
        // A file counts as media when the probe returns 0 for it.
        return MediaProbe::Probe(path, info) == 0;
    }
    static bool IsLink(const std::string& path) {
        // symlink_status does not follow the link, so a dangling link still counts; the error_code
        // form returns a not-found status for a missing path instead of throwing.
        std::error_code error;
        return fs::is_symlink(fs::symlink_status(path, error));
    }
    // The names in the folder that say they are partial outputs.
    std::vector<std::string> Partials() const {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(m_root)) {
            const std::string name = entry.path().filename().string();
            // Any name containing .partial- counts, wherever it sits in the name; every run is
            // expected to leave none.
            if (name.find(".partial-") != std::string::npos) {
                found.push_back(name);
            }
        }
        return found;
    }
    // The names in the folder that begin so.
    std::set<std::string> NamesStarting(const std::string& head) const {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(m_root)) {
            const std::string name = entry.path().filename().string();
            // rfind(head, 0) can match only at position 0, which makes it a prefix test.
            if (name.rfind(head, 0) == 0) {
                found.insert(name);
            }
        }
        return found;
    }

    TempDir m_dir;
    std::string m_root;
    std::string m_song;
    std::string m_photo;
};

// A folder no file can be made in, even by root: a read-only tmpfs where mounting is allowed,
// else a folder without write permission. Unmounted again when the test ends.
class ReadOnlyFolder {
public:
    // As root, permission bits do not stop writing, so a read-only tmpfs is mounted instead;
    // otherwise removing the owner's write bit is enough. A failed mount leaves the folder
    // writable, and IsReadOnly reports that.
    explicit ReadOnlyFolder(const std::string& path) : m_path(path) {
        fs::create_directory(path);
        if (geteuid() == 0) {
            m_mounted =
                RunCli({"-t", "tmpfs", "-o", "ro,size=64k", "tmpfs", path}, "", "mount").status ==
                0;
        } else {
            // Read and execute stay, so the folder can still be listed and entered.
            fs::permissions(path, fs::perms::owner_read | fs::perms::owner_exec);
        }
    }
    // Unmounts first, then restores all of the owner's permissions so the folder can be removed
    // afterwards.
    ~ReadOnlyFolder() {
        if (m_mounted) {
            RunCli({m_path}, "", "umount");
        }
        fs::permissions(m_path, fs::perms::owner_all);
    }
    // access with W_OK fails both on a read-only mount and on a missing write permission, and
    // either failure gives a non-zero result.
    bool IsReadOnly() const { return access(m_path.c_str(), W_OK) != 0; }

private:
    std::string m_path;
    bool m_mounted = false;
};

}  // namespace

TEST_F(OutputPlacementTest, EveryKindOfOutputNameIsTreatedAsTheFileItIs) {
    // Names for the rows: links of each kind to the source, a chain of dangling links, a link to
    // another file, a taken picture name, a FIFO, and links to a process descriptor, to the FIFO
    // and to /dev/null.
    ASSERT_EQ(symlink(Path("song.wav").c_str(), Path("to-source.mp3").c_str()), 0);
    ASSERT_EQ(link(Path("song.wav").c_str(), Path("hard.mp3").c_str()), 0);
    // The folder elsewhere never exists; the rows check that no run creates it by writing through
    // the link.
    ASSERT_EQ(symlink(Path("elsewhere/planted.mp3").c_str(), Path("dangling.mp3").c_str()), 0);
    // A link to a link; --no-clobber must refuse it and leave it as a link.
    ASSERT_EQ(symlink(Path("dangling.mp3").c_str(), Path("dangling-kept.mp3").c_str()), 0);
    m_dir.Write("other.txt", "another file");
    ASSERT_EQ(symlink(Path("other.txt").c_str(), Path("to-other.mp3").c_str()), 0);
    m_dir.Write("taken.jpg", "a text file with a picture's name");
    ASSERT_EQ(mkfifo(Path("pipe.mp3").c_str(), 0600), 0);
    // Output written through this link would land on the CLI's own standard output.
    ASSERT_EQ(symlink("/proc/self/fd/1", Path("stdout.mp3").c_str()), 0);
    // A relative target, resolved against the link's own folder.
    ASSERT_EQ(symlink("pipe.mp3", Path("to-pipe.mp3").c_str()), 0);
    ASSERT_EQ(symlink("/dev/null", Path("to-null.mp3").c_str()), 0);
    // Mounted or locked now; restored when locked goes out of scope at the end of the test.
    ReadOnlyFolder locked(Path("locked"));
    const bool readOnly = locked.IsReadOnly();

    // One expectation per output name: the arguments after convert -q, the exact exit status and
    // standard output, a piece of standard error, and a check of the files afterwards.
    struct Row {
        std::string what;
        std::vector<std::string> arguments;
        int status;
        std::string out;    // standard output, exactly
        std::string error;  // a part of standard error
        std::function<void()> check;
    };
    // Run after every row: neither source may change, whatever the output name resolves to.
    const auto sourceKept = [this] {
        EXPECT_EQ(ReadFile(Path("song.wav")), m_song);
        EXPECT_EQ(ReadFile(Path("photo.jpg")), m_photo);
    };
    // Rows run in order against one folder, so a later row sees what earlier rows left. The first
    // dangling.mp3 row must leave the link in place, and the later --overwrite row on that same
    // link then expects to replace it.
    const Row rows[] = {
        {"a link to the source, replaced on request",
         {"--overwrite", "-p", kAudio, Path("song.wav"), Path("to-source.mp3")},
         2,
         "",
         "the output " + Path("to-source.mp3") + " is the source itself",
         [&] { EXPECT_TRUE(IsLink(Path("to-source.mp3"))); }},
        {"a link to the source, by default",
         {"-p", kAudio, Path("song.wav"), Path("to-source.mp3")},
         0,
         Path("to-source_converted.mp3") + "\n",
         "",
         [&] { EXPECT_TRUE(IsMedia(Path("to-source_converted.mp3"))); }},
        {"a hard link to the source",
         {"--overwrite", "-p", kAudio, Path("song.wav"), Path("hard.mp3")},
         2,
         "",
         "the output " + Path("hard.mp3") + " is the source itself",
         [] {}},
        {"a dangling link is a taken name",
         {"-p", kAudio, Path("song.wav"), Path("dangling.mp3")},
         0,
         Path("dangling_converted.mp3") + "\n",
         "",
         [&] {
             // The link must still be there, and nothing may be created at its target.
             EXPECT_TRUE(IsLink(Path("dangling.mp3")));
             EXPECT_FALSE(fs::exists(Path("elsewhere")));
         }},
        {"a dangling link is refused with --no-clobber",
         {"--no-clobber", "-p", kAudio, Path("song.wav"), Path("dangling-kept.mp3")},
         2,
         "",
         "exists already (--no-clobber)",
         [&] { EXPECT_TRUE(IsLink(Path("dangling-kept.mp3"))); }},
        {"a dangling link replaced on request is replaced itself",
         {"--overwrite", "-p", kAudio, Path("song.wav"), Path("dangling.mp3")},
         0,
         Path("dangling.mp3") + "\n",
         "",
         [&] {
             // With --overwrite the link itself becomes a regular file, and its target folder
             // still never appears.
             EXPECT_FALSE(IsLink(Path("dangling.mp3")));
             EXPECT_TRUE(IsMedia(Path("dangling.mp3")));
             EXPECT_FALSE(fs::exists(Path("elsewhere")));
         }},
        {"a link to another file replaced on request",
         {"--overwrite", "-p", kAudio, Path("song.wav"), Path("to-other.mp3")},
         0,
         Path("to-other.mp3") + "\n",
         "",
         [&] {
             // Replacing a link to another file swaps the link for the output; the other file
             // keeps its bytes.
             EXPECT_EQ(ReadFile(Path("other.txt")), "another file");
             EXPECT_FALSE(IsLink(Path("to-other.mp3")));
             EXPECT_TRUE(IsMedia(Path("to-other.mp3")));
         }},
        {"an existing picture gets a free name",
         {"-p", kPicture, Path("photo.jpg"), Path("taken.jpg")},
         0,
         Path("taken_converted.jpg") + "\n",
         "taken.jpg is taken; the output is " + Path("taken_converted.jpg"),
         [&] {
             // The text file keeps its bytes; the picture goes to the _converted name, which
             // standard error also names.
             EXPECT_EQ(ReadFile(Path("taken.jpg")), "a text file with a picture's name");
             EXPECT_TRUE(IsMedia(Path("taken_converted.jpg")));
         }},
        {"the source itself as a picture's output",
         {"-p", kPicture, Path("photo.jpg"), Path("photo.jpg")},
         2,
         "",
         "the output " + Path("photo.jpg") + " is the source itself",
         [] {}},
        {"the source itself as a picture's output, replaced on request",
         {"--overwrite", "-p", kPicture, Path("photo.jpg"), Path("photo.jpg")},
         2,
         "",
         "the output " + Path("photo.jpg") + " is the source itself",
         [] {}},
        {"a named pipe",
         {"-p", kAudio, Path("song.wav"), Path("pipe.mp3")},
         2,
         "",
         "the output " + Path("pipe.mp3") + " is a named pipe; only a file can be written",
         [] {}},
        {"a device, even with --no-clobber",
         {"--no-clobber", "-p", kAudio, Path("song.wav"), "/dev/null"},
         2,
         "",
         "the output /dev/null is a device; only a file can be written",
         [] {}},
        {"a link to the program's own standard output, replaced on request",
         {"--overwrite", "-p", kAudio, Path("song.wav"), Path("stdout.mp3")},
         2,
         "",
         "the output " + Path("stdout.mp3") +
             " is a link to a process's open descriptor; only a file can be written",
         [&] { EXPECT_TRUE(IsLink(Path("stdout.mp3"))); }},
        {"a link to a named pipe, replaced on request",
         {"--overwrite", "-p", kAudio, Path("song.wav"), Path("to-pipe.mp3")},
         2,
         "",
         "the output " + Path("to-pipe.mp3") + " is a link to a named pipe",
         [&] { EXPECT_TRUE(IsLink(Path("to-pipe.mp3"))); }},
        {"a link to a named pipe with --no-clobber",
         {"--no-clobber", "-p", kAudio, Path("song.wav"), Path("to-pipe.mp3")},
         2,
         "",
         "is a link to a named pipe",
         [] {}},
        {"a link to a device, replaced on request",
         {"--overwrite", "-p", kAudio, Path("song.wav"), Path("to-null.mp3")},
         2,
         "",
         "the output " + Path("to-null.mp3") + " is a link to a device",
         [&] { EXPECT_TRUE(IsLink(Path("to-null.mp3"))); }},
        {"a link to a device, by default",
         {"-p", kAudio, Path("song.wav"), Path("to-null.mp3")},
         2,
         "",
         "is a link to a device",
         [] {}},
        {"a name too long for a folder entry",
         {"-p", kAudio, Path("song.wav"), Path(std::string(252, 'a') + ".mp3")},
         2,
         "",
         "is too long a name: a name holds at most 255 bytes",
         [] {}},
        {"a legal name whose extension leaves its hidden name no room",
         {"-p", kAudio, Path("song.wav"), Path("x." + std::string(240, 'b'))},
         0,
         Path("x." + std::string(240, 'b')) + "\n",
         "its content is mp3",
         [&] { EXPECT_TRUE(IsMedia(Path("x." + std::string(240, 'b')))); }},
        {"a name with a line break is printed on one line, quoted as ls quotes it",
         {"-p", kAudio, Path("song.wav"), Path("two\nlines.mp3")},
         0,
         "'" + Path("two") + "'$'\\n''lines.mp3'\n",
         "",
         [&] { EXPECT_TRUE(IsMedia(Path("two\nlines.mp3"))); }},
        {"a name with % is a name, not a pattern",
         {"-p", kAudio, Path("song.wav"), Path("100% sure %d.mp3")},
         0,
         Path("100% sure %d.mp3") + "\n",
         "",
         [&] { EXPECT_TRUE(IsMedia(Path("100% sure %d.mp3"))); }},
        {"a picture with % in its name",
         {"-p", kPicture, Path("photo.jpg"), Path("frame %03d.jpg")},
         0,
         Path("frame %03d.jpg") + "\n",
         "",
         [&] {
             // A reader would take the name for a pattern too; the bytes say it is a JPEG.
             EXPECT_EQ(ReadFile(Path("frame %03d.jpg")).substr(0, 2), "\xff\xd8");
             // No numbered file such as frame 001.jpg may appear, which would mean the name had
             // been expanded as a pattern.
             EXPECT_FALSE(fs::exists(Path("frame 001.jpg")));
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<std::string> arguments = {"convert", "-q"};
        arguments.insert(arguments.end(), row.arguments.begin(), row.arguments.end());
        const CliRun run = RunCli(arguments);
        EXPECT_EQ(run.status, row.status) << run.err;
        EXPECT_EQ(run.out, row.out) << run.err;
        // An empty error part matches any standard error, since finding an empty string returns 0.
        // Among the long names, 252 a's plus .mp3 make 256 bytes, one over the limit, while x.
        // plus 240 b's make 242 bytes: a legal name that still gets a note on standard error.
        EXPECT_NE(run.err.find(row.error), std::string::npos) << run.err;
        row.check();
        sourceKept();
        // Checked after every row, refused ones included: no run leaves a .partial- file behind.
        EXPECT_TRUE(Partials().empty());
    }

    // Reached only after all rows; without a read-only folder the remaining check is skipped, not
    // failed.
    if (!readOnly) {
        GTEST_SKIP() << "no way to make a folder read-only here";
    }
    // A folder the user named is never swapped for another one.
    for (const std::string& output : {Path("locked"), Path("locked/song.mp3")}) {
        SCOPED_TRACE(output);
        const CliRun run = RunCli({"convert", "-q", "-p", kAudio, Path("song.wav"), output});
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("cannot write in the folder " + Path("locked") + ": Read-only"),
                  std::string::npos)
            << run.err;
    }
}

// Runs started together onto one free name: each sees the name free, and only the placement
// tells them apart.
TEST_F(OutputPlacementTest, RunsStartedTogetherOntoOneNameLoseNoConversion) {
    // Two runs, then eight, each under no rule, --no-clobber and --overwrite. Every together* name
    // is removed before each round, so no round sees another round's files.
    for (const int count : {2, 8}) {
        for (const std::string rule : {"", "--no-clobber", "--overwrite"}) {
            SCOPED_TRACE(std::to_string(count) + " runs " + rule);
            for (const std::string& name : NamesStarting("together")) {
                fs::remove(Path(name));
            }
            std::vector<std::unique_ptr<CChildProcess>> runs;
            for (int i = 0; i < count; ++i) {
                // Started as child processes, all of them before any is read, so the runs overlap
                // instead of running one after another.
                std::vector<std::string> arguments = {BuiltCli(), "convert", "-q", "-p", kAudio};
                if (!rule.empty()) {
                    arguments.push_back(rule);
                }
                arguments.push_back(Path("song.wav"));
                arguments.push_back(Path("together.mp3"));
                runs.push_back(std::make_unique<CChildProcess>());
                ASSERT_EQ(runs.back()->Start(arguments, CChildProcess::kSeparateError),
                          CChildProcess::Result::Ok);
            }
            int succeeded = 0;
            std::set<std::string> printed;
            for (auto& run : runs) {
                std::string out;
                std::string err;
                // Each run's output is drained to its end before Wait.
                while (run->Read(out, err, 60000) != CChildProcess::Result::EndOfOutput) {
                }
                ASSERT_EQ(run->Wait(10000), CChildProcess::Result::Ok);
                if (run->GetExitCode() == 0) {
                    ++succeeded;
                    printed.insert(out);
                } else {
                    // Only --no-clobber may refuse, and a refused run prints nothing on standard
                    // output.
                    EXPECT_EQ(rule, "--no-clobber") << err;
                    EXPECT_EQ(out, "");
                }
            }
            const std::set<std::string> files = NamesStarting("together");
            for (const std::string& name : files) {
                // Every file with the prefix must be a complete media file.
                EXPECT_TRUE(IsMedia(Path(name))) << name;
            }
            EXPECT_TRUE(Partials().empty());
            if (rule.empty()) {
                // Every conversion is kept under a name of its own, and each run names its own.
                EXPECT_EQ(succeeded, count);
                EXPECT_EQ(printed.size(), static_cast<std::size_t>(count));
                EXPECT_EQ(files.size(), static_cast<std::size_t>(count));
                for (const std::string& out : printed) {
                    // Each printed line ends in a newline, which is stripped before the file name
                    // is taken; that name must match exactly one file in the folder.
                    EXPECT_EQ(files.count(fs::path(out.substr(0, out.size() - 1)).filename()), 1u)
                        << out;
                }
            } else {
                // One conversion holds the name: refused ones say so, replacing was asked for.
                EXPECT_EQ(files, std::set<std::string>{"together.mp3"});
                // With --overwrite every run succeeds and one file holds the name; with
                // --no-clobber exactly one run succeeds.
                EXPECT_EQ(succeeded, rule == "--overwrite" ? count : 1);
            }
        }
    }
}

// A stand-in ffmpeg holds the finished run until the test has put a file at the output's name,
// as another program could at any moment.
TEST_F(OutputPlacementTest, AFileCreatedDuringTheRunSurvivesByteForByte) {
    const std::string written = Path("written");
    const std::string gate = Path("gate");
    // The script takes its last argument as the output, strips any file: prefix, writes
    // "converted" there, creates the written marker and then polls for the gate.
    const std::string standIn = m_dir.Write(
        "ffmpeg-held",
        "#!/bin/sh\nfor last in \"$@\"; do :; done\nprintf 'converted' > \"${last#file:}\"\n"
        ": > '" +
            written + "'\nwhile [ ! -e '" + gate + "' ]; do sleep 0.01; done\nexit 0\n");
    // owner_all gives the owner read, write and execute, so the script can be run as ffmpeg.
    fs::permissions(standIn, fs::perms::owner_all);
    const ScopedEnv ffmpeg("MORVANE_FFMPEG", standIn);
    struct Row {
        std::string rule;
        int status;
        std::string out;
        std::string error;
    };
    // With --no-clobber the run exits 1 and leaves the new file alone. By default it keeps the new
    // file, places its own output under the _converted name and names both on standard error.
    const Row rows[] = {
        {"--no-clobber", 1, "", "appeared during the run and was left as it was"},
        {"", 0, Path("held_converted.mp3") + "\n",
         Path("held.mp3") + " is taken; the output is " + Path("held_converted.mp3")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.rule.empty() ? "by default" : row.rule);
        // Each row starts without the markers and without the output, so an earlier row's files
        // cannot open the gate early.
        fs::remove(written);
        fs::remove(gate);
        fs::remove(Path("held.mp3"));
        std::vector<std::string> arguments = {BuiltCli(), "convert", "-q", "-p", kAudio};
        if (!row.rule.empty()) {
            arguments.push_back(row.rule);
        }
        arguments.insert(arguments.end(), {Path("song.wav"), Path("held.mp3")});
        CChildProcess cli;
        ASSERT_EQ(cli.Start(arguments, CChildProcess::kSeparateError), CChildProcess::Result::Ok);
        std::string out;
        std::string err;
        // 20 ms reads poll for the marker while draining output. The loop also ends if the CLI
        // finishes first, which the next assertion then reports.
        while (!fs::exists(written) &&
               cli.Read(out, err, 20) != CChildProcess::Result::EndOfOutput) {
        }
        ASSERT_TRUE(fs::exists(written)) << err;
        m_dir.Write("held.mp3", "the user's own bytes");
        m_dir.Write("gate", "");
        while (cli.Read(out, err, 60000) != CChildProcess::Result::EndOfOutput) {
        }
        ASSERT_EQ(cli.Wait(10000), CChildProcess::Result::Ok);
        EXPECT_EQ(cli.GetExitCode(), row.status) << err;
        EXPECT_EQ(out, row.out) << err;
        EXPECT_NE(err.find(row.error), std::string::npos) << err;
        // Under every rule, the file placed during the run keeps its bytes.
        EXPECT_EQ(ReadFile(Path("held.mp3")), "the user's own bytes");
        EXPECT_TRUE(Partials().empty());
    }
}
