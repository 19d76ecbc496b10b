#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "mvutil/CChildProcess.h"
#include "mvutil/CSettingsFiles.h"
#include "support/Fixtures.h"
#include "support/ProgramFolder.h"
#include "support/ScopedEnv.h"
#include "support/Shell.h"
#include "support/TempDir.h"

namespace {

// A program folder of the built CLI and encoder, with settings of its own, running a stand-in
// ffmpeg; each case makes what a real ffmpeg or a real freeze does not on demand.
class EncoderWatchTest : public testing::Test {
protected:
    void SetUp() override {
        for (const char* file : {"morvane-cli", "convert", "config/pfile.cf"}) {
            m_folder.AddFromBuild(file);
        }
        fixtures::ClipSpec clip;
        clip.video = false;
        ASSERT_TRUE(fixtures::MakeClip(m_dir.File("song.wav"), clip));
    }
    // The user's own settings are the test process's; none outlives its test.
    void TearDown() override { std::filesystem::remove(CSettingsFiles::GetUserFile()); }
    void WriteSettings(const std::string& lines) const {
        m_folder.Write("config/config.ini", "[convert]\nRegPath=Software\\Morvane\n" + lines);
    }
    // Starts a conversion whose ffmpeg is the script body.
    void Start(CChildProcess& cli, const std::string& ffmpegBody) {
        const std::string ffmpeg = m_folder.WriteProgram("ffmpeg", "#!/bin/sh\n" + ffmpegBody);
        const ScopedEnv chosen("MORVANE_FFMPEG", ffmpeg);
        ASSERT_EQ(cli.Start({m_folder.Path() + "/morvane-cli", "convert", "-p", "mp3-192",
                             m_dir.File("song.wav"), m_dir.File("song.mp3")},
                            CChildProcess::kSeparateError),
                  CChildProcess::Result::Ok);
    }
    static void Finish(CChildProcess& cli, std::string& err) {
        std::string out;
        while (cli.Read(out, err, 60000) != CChildProcess::Result::EndOfOutput) {
        }
        ASSERT_EQ(cli.Wait(-1), CChildProcess::Result::Ok);
        EXPECT_EQ(out, "");
    }

    ProgramFolder m_folder;
    TempDir m_dir;
};

// A frozen encoder (SIGSTOP) prints nothing, not even its heartbeat: the engine ends it once
// the settings' stall limit, probe time and stop ladder have passed (the silence limit never
// goes below 5 s), and the CLI ends with a sentence instead of waiting for ever.
TEST_F(EncoderWatchTest, AFrozenEncoderIsEndedAndTheCliSaysWhy) {
    WriteSettings("StallLimit=1\nProbeTimeout=1\nQuitGrace=0.1\nTerminateGrace=0.1\n");
    const std::string started = m_dir.Fifo("started");
    // Progress without end, so that only the freeze can end the run; the encoder's PID is
    // handed over through the FIFO.
    CChildProcess cli;
    Start(cli, "echo $PPID > '" + started +
                   "'\ni=0; while :; do i=$((i+1)); printf 'frame=%d\\ntotal_size=%d\\n"
                   "out_time_us=%d\\nprogress=continue\\n' $i $((i*1000)) $((i*100000)); "
                   "sleep 0.2; done\n");
    int encoder = 0;
    std::ifstream(started) >> encoder;
    ASSERT_GT(encoder, 0);
    ASSERT_EQ(RunShell("kill -STOP " + std::to_string(encoder)).status, 0);
    std::string err;
    Finish(cli, err);
    EXPECT_EQ(cli.GetExitCode(), 1) << err;
    EXPECT_NE(err.find("the encoder printed nothing for 5 s (frozen or stopped) and had to be "
                       "ended"),
              std::string::npos)
        << err;
}

// The user of an installed copy sets the stall limit in their own config.ini, which wins over
// the program folder's: the CLI's encoder gives up on a silent ffmpeg after 3 s, not 600.
TEST_F(EncoderWatchTest, AStallLimitInTheUsersOwnSettingsApplies) {
    WriteSettings("StallLimit=600\n");
    const std::string userFile = CSettingsFiles::GetUserFile();
    std::filesystem::create_directories(std::filesystem::path(userFile).parent_path());
    std::ofstream(userFile) << "[convert]\nStallLimit=3\nQuitGrace=0.1\nTerminateGrace=0.1\n";
    CChildProcess cli;
    Start(cli, "exec sleep 60\n");
    std::string err;
    Finish(cli, err);
    EXPECT_EQ(cli.GetExitCode(), 1) << err;
    EXPECT_NE(err.find("the encoder made no progress for 3 s"), std::string::npos) << err;
}

}  // namespace
