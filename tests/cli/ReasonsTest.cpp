#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/CliRunner.h"
#include "support/Fixtures.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

// What the user is told is what happened: a picture too large is said as such (never a
// folder that cannot be written, which its -EBUSY once read as), a length the container does
// not state is unknown, and an output folder swapped for a link during the run is named as the
// cause instead of "ffmpeg wrote no output".
TEST(ReasonsTest, EachFailureIsToldInItsOwnWords) {
    const TempDir dir;
    const std::string root = fs::canonical(dir.Path()).string();
    const std::string huge =
        dir.Write("huge.y4m", "YUV4MPEG2 W65535 H65535 F25:1 Ip A1:1 C420jpeg\nFRAME\n" +
                                  std::string(64, '\0'));
    fixtures::ClipSpec clip;
    clip.video = false;
    ASSERT_TRUE(fixtures::MakeClip(root + "/song.wav", clip));
    fixtures::ClipSpec raw;
    raw.width = 160;
    raw.height = 120;
    raw.audio = false;
    raw.extraOutputOptions = "-c:v libx264";
    ASSERT_TRUE(fixtures::MakeClip(root + "/raw.h264", raw));
    fs::create_directories(root + "/out");
    fs::create_directories(root + "/elsewhere");
    // An ffmpeg that writes its output, then has the output's folder swapped for a link to
    // another one while it still writes: the part is no longer where the name leads.
    const std::string swapping =
        dir.Write("ffmpeg-swapping",
                  "#!/bin/sh\nfor last; do :; done\nexec 3>\"${last#file:}\"\n"
                  "printf x >&3\nmv '" +
                      root + "/out' '" + root + "/out.old' && ln -s '" + root + "/elsewhere' '" +
                      root + "/out'\nprintf y >&3\n");
    fs::permissions(swapping, fs::perms::owner_all);

    const std::string pictureWords =
        "a picture too large to read: more than 16384 pixels a side, 268435456 pixels in all, "
        "or 512 MiB a frame";
    const struct {
        const char* what;
        std::vector<std::string> arguments;
        std::string ffmpeg;  // a stand-in, else the real one
        int status;
        std::string err;  // part of standard error
    } cases[] = {
        {"probe of a picture bomb", {"probe", huge}, "", 2, huge + ": " + pictureWords},
        {"conversion of a picture bomb",
         {"convert", "-p", "mp4-h264-720p", huge, root + "/bomb.mp4"},
         "",
         2,
         huge + ": " + pictureWords},
        {"folder swapped during the run",
         {"convert", "-p", "mp3-192", root + "/song.wav", root + "/out/song.mp3"},
         swapping,
         1,
         "cannot name the output " + root +
             "/out/song.mp3: the folder was replaced by another one during the conversion"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<ScopedEnv> ffmpeg;
        if (!c.ffmpeg.empty()) {
            ffmpeg = std::make_unique<ScopedEnv>("MORVANE_FFMPEG", c.ffmpeg);
        }
        const CliRun run = RunCli(c.arguments);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("cannot write"), std::string::npos) << run.err;
    }

    // A raw stream states no length: unknown, never the engine's stand-in.
    const CliRun probe = RunCli({"probe", root + "/raw.h264"});
    ASSERT_EQ(probe.status, 0) << probe.err;
    EXPECT_TRUE(nlohmann::json::parse(probe.out)["duration"].is_null()) << probe.out;
    const CliRun known = RunCli({"probe", root + "/song.wav"});
    EXPECT_DOUBLE_EQ(nlohmann::json::parse(known.out)["duration"].get<double>(), 1.0);
}
