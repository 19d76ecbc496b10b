#include "engine/AppSettings.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "contract/EncoderStopTiming.h"
#include "engine/EncoderProcess.h"
#include "mvutil/CAppUtil.h"
#include "mvutil/CSettingsFiles.h"
#include "support/ProgramFolder.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

TEST(AppSettingsTest, NoFileReadsEmptyAndTheFirstWriteCreatesIt) {
    TempDir dir;
    AppSettings settings(dir.File("config.ini"));
    EXPECT_EQ(settings.GetLastSourceDirectory(), "");
    EXPECT_EQ(settings.GetLastDestDirectory(), "");
    EXPECT_EQ(settings.GetLastProfileItem(), "");
    EXPECT_EQ(settings.GetRegPath(), "") << "RegPath absent";
    EXPECT_FALSE(std::filesystem::exists(dir.File("config.ini")));

    EXPECT_EQ(settings.SetLastSourceDirectory("/home/u/clips"), 1);
    EXPECT_EQ(ReadFile(dir.File("config.ini")), "[convert]\nLastSourceDirectory=/home/u/clips\n");
    EXPECT_EQ(settings.SetLastDestDirectory("/home/u/out"), 1);
    EXPECT_EQ(settings.SetLastProfileItem("MP4 H.264/AAC - 720p (1280x720)"), 1);
    EXPECT_EQ(settings.GetLastSourceDirectory(), "/home/u/clips");
    EXPECT_EQ(settings.GetLastDestDirectory(), "/home/u/out");
    EXPECT_EQ(settings.GetLastProfileItem(), "MP4 H.264/AAC - 720p (1280x720)");
    EXPECT_EQ(settings.GetRegPath(), "");
}

TEST(AppSettingsTest, EveryCallGoesToTheFile) {
    TempDir dir;
    const std::string path = dir.Write("config.ini",
                                       "; kept\n[Convert]\nregpath=Software\\Other\n"
                                       "LastDestDirectory=/no/such/folder\n");
    AppSettings settings(path);
    EXPECT_EQ(settings.GetRegPath(), "Software\\Other");
    EXPECT_EQ(settings.GetLastDestDirectory(), "/no/such/folder") << "a stale folder, unchanged";
    // Another writer (a second window) changes the file: the next read sees it.
    AppSettings(path).SetLastProfileItem("AVI");
    EXPECT_EQ(settings.GetLastProfileItem(), "AVI");
    EXPECT_EQ(ReadFile(path),
              "; kept\n[Convert]\nregpath=Software\\Other\n"
              "LastDestDirectory=/no/such/folder\nLastProfileItem=AVI\n");
}

TEST(AppSettingsTest, TheWritableProgramFolderKeepsTheSettings) {
    // The test program's folder is writable, like the build's program folder.
    EXPECT_EQ(AppSettings().GetSettingsFile(), CAppUtil::GetAppPath() + "/config/config.ini");
}

TEST(AppSettingsTest, TheUserCopyIsSeededFromTheShippedFileOnce) {
    TempDir dir;
    const std::string shipped =
        dir.Write("config.ini", "[convert]\r\nRegPath=Software\\Morvane\r\n");
    const std::string user = AppSettings::GetUserSettingsFile(shipped);
    EXPECT_EQ(user, std::string(std::getenv("XDG_CONFIG_HOME")) + "/morvane/config.ini");
    AppSettings settings(user);
    EXPECT_EQ(settings.GetRegPath(), "Software\\Morvane");
    EXPECT_EQ(settings.SetLastProfileItem("AVI"), 1);
    // Later starts keep the user's values.
    EXPECT_EQ(AppSettings::GetUserSettingsFile(shipped), user);
    EXPECT_EQ(AppSettings(user).GetLastProfileItem(), "AVI");
    std::filesystem::remove_all(std::filesystem::path(user).parent_path());
    EXPECT_EQ(AppSettings(AppSettings::GetUserSettingsFile(dir.File("missing.ini"))).GetRegPath(),
              "")
        << "without a shipped file the copy starts empty";
}

// Two programs starting together with no user copy yet: each seeds it and saves a value of its
// own at once. The seed never replaces what the other one has saved.
TEST(AppSettingsTest, PairedFirstStartsLoseNoKey) {
    TempDir dir;
    const std::string shipped =
        dir.Write("config.ini", "[convert]\r\nRegPath=Software\\Morvane\r\n");
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE(round);
        const ScopedEnv config("XDG_CONFIG_HOME", dir.File("home" + std::to_string(round)));
        pid_t children[2] = {-1, -1};
        for (int which = 0; which < 2; ++which) {
            children[which] = fork();
            ASSERT_GE(children[which], 0);
            if (children[which] == 0) {
                AppSettings settings(AppSettings::GetUserSettingsFile(shipped));
                const int saved = which == 0 ? settings.SetLastSourceDirectory("/first")
                                             : settings.SetLastDestDirectory("/second");
                _exit(saved == 1 ? 0 : 1);
            }
        }
        for (const pid_t child : children) {
            int status = -1;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        const AppSettings settings(AppSettings::GetUserSettingsFile(shipped));
        EXPECT_EQ(settings.GetRegPath(), "Software\\Morvane");
        EXPECT_EQ(settings.GetLastSourceDirectory(), "/first");
        EXPECT_EQ(settings.GetLastDestDirectory(), "/second");
    }
}

// The engine reads the encoder's graces as the encoder does and waits for the whole of the
// encoder's stop sequence under them, whatever they are.
TEST(AppSettingsTest, TheEnginesStopGraceFollowsTheEncodersGraces) {
    struct Row {
        const char* text;
        int quitMs;
        int terminateMs;
        int engineGraceMs;
    };
    const Row rows[] = {
        {"", EncoderStopTiming::QUIT_GRACE_MS, EncoderStopTiming::TERMINATE_GRACE_MS, 25000},
        {"QuitGrace=0.2\nTerminateGrace=0.05\n", 200, 50, 100 + 200 + 50 + 1000 + 900},
        {"QuitGrace=0\nTerminateGrace=0\n", 0, 0, 2000},
        {"QuitGrace=40\nTerminateGrace=-3\n", EncoderStopTiming::QUIT_GRACE_MS,
         EncoderStopTiming::TERMINATE_GRACE_MS, 25000},
    };
    TempDir dir;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const std::string file = dir.Write("config.ini", std::string("[convert]\n") + row.text);
        const RunSettings settings = RunSettings::Read(CSettingsFiles({file}));
        EXPECT_EQ(settings.quitGraceMs, row.quitMs);
        EXPECT_EQ(settings.terminateGraceMs, row.terminateMs);
        const EncoderProcess::StopTiming timing =
            EncoderProcess::StopTiming::ForRunSettings(settings);
        EXPECT_EQ(timing.stopGraceMs, row.engineGraceMs);
        EXPECT_GT(timing.stopGraceMs,
                  EncoderStopTiming::EncoderStopBudgetMs(row.quitMs, row.terminateMs));
        EXPECT_EQ(timing.killGraceMs, EncoderStopTiming::ENGINE_KILL_GRACE_MS);
    }
    EXPECT_EQ(AppSettings::GetEncoderSettingsFile(), CAppUtil::GetAppPath() + "/config/config.ini");
}

// A user of an installed copy can edit only the file in their own folder: what it sets wins,
// key by key, over the program folder's, and the engine's waits follow. The silence limit is
// the longer of the stall limit and the probe's time, with the stop sequence on top, never
// below its floor.
TEST(AppSettingsTest, RunSettingsComeFromTheUsersFileFirstThenTheProgramFolders) {
    ProgramFolder folder;
    folder.Write("config/config.ini",
                 "[convert]\nStallLimit=30\nProbeTimeout=40\nQuitGrace=1\nTerminateGrace=0.5\n");
    folder.MakeCurrent();
    const std::string userFile = CSettingsFiles::GetUserFile();
    ASSERT_EQ(userFile, std::string(std::getenv("XDG_CONFIG_HOME")) + "/morvane/config.ini");
    std::filesystem::create_directories(std::filesystem::path(userFile).parent_path());
    struct Row {
        const char* user;
        RunSettings expected;
        int silenceMs;
    };
    const int ladder = 100 + 1000 + 500 + 1000 + 900;
    const Row rows[] = {
        {"", {30000, 40000, 1000, 500}, 40000 + ladder},
        {"[convert]\nStallLimit=3\nQuitGrace=0.1\n", {3000, 40000, 100, 500}, 40000 + ladder - 900},
        // The user's word for a key stands, malformed or not: a probe always gets some time,
        // and a grace longer than the contract's is the contract's.
        {"[convert]\nStallLimit=50\nProbeTimeout=0\nTerminateGrace=9\n",
         {50000, EncoderContract::DEFAULT_PROBE_TIMEOUT_S * 1000, 1000, 3000},
         50000 + ladder + 2500},
        {"[convert]\nStallLimit=0.5\nProbeTimeout=0.5\nQuitGrace=0\nTerminateGrace=0\n",
         {500, 500, 0, 0},
         EncoderStopTiming::SILENCE_FLOOR_MS},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.user);
        std::filesystem::remove(userFile);
        if (*row.user != '\0') {
            std::ofstream(userFile) << row.user;
        }
        const RunSettings settings = AppSettings::GetRunSettings();
        EXPECT_EQ(settings.stallLimitMs, row.expected.stallLimitMs);
        EXPECT_EQ(settings.probeDeadlineMs, row.expected.probeDeadlineMs);
        EXPECT_EQ(settings.quitGraceMs, row.expected.quitGraceMs);
        EXPECT_EQ(settings.terminateGraceMs, row.expected.terminateGraceMs);
        EXPECT_EQ(EncoderProcess::StopTiming::ForRunSettings(settings).silenceLimitMs,
                  row.silenceMs);
    }
    std::filesystem::remove(userFile);
}
