#include "engine/AppSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "mvutil/CAppUtil.h"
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
