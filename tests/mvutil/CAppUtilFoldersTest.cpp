/*
 * Checks how CAppUtil resolves per-user and system folders by the XDG rules and how it names the
 * current user. The fixture gives each test a private home whose config folder holds the
 * user-dirs.dirs file that WriteUserDirs rewrites, so every expected path is built by Home from
 * that one temp folder. Tests that change HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME or LOGNAME do it
 * through the fixture's ScopedEnv members, so the process keeps its own values afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "mvutil/CAppUtil.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Points HOME and the XDG folders at a fresh temp folder and puts every touched variable back.
class SpecialFolderTest : public testing::Test {
protected:
    // XDG_CONFIG_HOME names this folder, so it must exist before WriteUserDirs puts user-dirs.dirs
    // into it.
    void SetUp() override { fs::create_directory(m_home.File("config")); }

    void WriteUserDirs(const std::string& content) {
        m_home.Write("config/user-dirs.dirs", content);
    }
    std::string Home(const std::string& rest = "") const {
        return rest.empty() ? m_home.Str() : m_home.File(rest);
    }

    // Declared before the ScopedEnv members, which read its paths, so it is built first and,
    // members being destroyed in reverse order, removed only after the variables are restored.
    TempDir m_home;
    ScopedEnv m_homeVariable{"HOME", m_home.Str()};
    ScopedEnv m_configHome{"XDG_CONFIG_HOME", m_home.File("config")};
    ScopedEnv m_dataHome{"XDG_DATA_HOME", nullptr};
    ScopedEnv m_cacheHome{"XDG_CACHE_HOME", nullptr};
    // Records LOGNAME as it stands, so tests may Set or Unset it and still leave it as they found
    // it.
    ScopedEnv m_logName{"LOGNAME", std::getenv("LOGNAME")};
};

}  // namespace

TEST_F(SpecialFolderTest, DocumentsFolderWithoutUserDirsIsCreatedInHome) {
    EXPECT_EQ(CAppUtil::GetMyDocumentFolder(), Home("Documents"));
    EXPECT_TRUE(fs::is_directory(Home("Documents")));
}

TEST_F(SpecialFolderTest, DocumentsFolderFollowsUserDirs) {
    TempDir elsewhere;
    struct Case {
        const char* name;
        std::string userDirs;
        std::string expected;
    };
    // An absolute path loses its trailing slash, an indented line with spaces around the equals
    // sign still counts and a later valid line overrides an earlier one; unquoted, relative,
    // unterminated or "$HOMEX" values are skipped, leaving the last accepted value or the
    // Documents default.
    const Case cases[] = {
        {"under home", "XDG_DOCUMENTS_DIR=\"$HOME/My Docs\"\n", Home("My Docs")},
        {"absolute", "# made by hand\nXDG_DOCUMENTS_DIR=\"" + elsewhere.File("docs") + "/\"\n",
         elsewhere.File("docs")},
        {"escaped quote", "XDG_DOCUMENTS_DIR=\"$HOME/Say \\\"hi\\\"\"", Home("Say \"hi\"")},
        {"home itself", "XDG_DOCUMENTS_DIR=\"$HOME\"\n", Home()},
        {"last valid line wins",
         "XDG_DOCUMENTS_DIR=\"$HOME/one\"\n  XDG_DOCUMENTS_DIR = \"$HOME/two\"\n"
         "XDG_DOCUMENTS_DIR=\"relative\"\n",
         Home("two")},
        {"other names only", "XDG_MUSIC_DIR=\"$HOME/Tunes\"\n#XDG_DOCUMENTS_DIR=\"$HOME/no\"\n",
         Home("Documents")},
        {"invalid values",
         "XDG_DOCUMENTS_DIR=$HOME/bare\nXDG_DOCUMENTS_DIR=\"$HOMEX/a\"\n"
         "XDG_DOCUMENTS_DIR=\"$HOME/unterminated\n",
         Home("Documents")},
    };
    for (const Case& c : cases) {
        WriteUserDirs(c.userDirs);
        EXPECT_EQ(CAppUtil::GetMyDocumentFolder(), c.expected) << c.name;
        // The folder exists after each call, so resolving it also creates it.
        EXPECT_TRUE(fs::is_directory(c.expected)) << c.name;
    }
}

TEST_F(SpecialFolderTest, RelativeConfigHomeIsIgnored) {
    fs::create_directory(Home(".config"));
    m_home.Write(".config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/FromDefault\"\n");
    // A relative XDG_CONFIG_HOME is ignored, so the lookup falls back to .config under HOME and
    // finds FromDefault there.
    m_configHome.Set("config");
    EXPECT_EQ(CAppUtil::GetMyDocumentFolder(), Home("FromDefault"));
}

TEST_F(SpecialFolderTest, OtherIdentifiersMapToXdgAndSystemFolders) {
    WriteUserDirs("XDG_VIDEOS_DIR=\"$HOME/Clips\"\n");
    m_cacheHome.Set(Home("cache"));
    // Only the identifier paired with Clips follows the XDG_VIDEOS_DIR line written above; the
    // others fall to defaults under HOME or to the config and cache folders set here, two give
    // fixed system folders, and an identifier with no mapping gives an empty string.
    const std::pair<int, std::string> cases[] = {
        {0x0E, Home("Clips")},
        {0x0D, Home("Music")},
        {0x10, Home("Desktop")},
        {0x1A, Home("config")},
        {0x1C, Home(".local/share")},
        {0x20, Home("cache")},
        {0x28, Home()},
        {0x8005, Home("Documents")},
        {0x25, "/usr/bin"},
        {0x2B, "/usr/lib"},
        {0x99, ""},
    };
    for (const auto& [identifier, expected] : cases) {
        EXPECT_EQ(CAppUtil::GetSpecialFolderPath(identifier), expected) << identifier;
    }
    EXPECT_EQ(CAppUtil::GetCommonFileFolder(), "/usr/lib");
    EXPECT_EQ(CAppUtil::GetWindowsSystemPath(), "/usr/bin");
}

TEST_F(SpecialFolderTest, UserNames) {
    std::string name = "stale";
    EXPECT_EQ(CAppUtil::GetCurrentUser(name), 1);
    EXPECT_FALSE(name.empty());

    m_logName.Set("someone");
    EXPECT_EQ(CAppUtil::GetLogUserByWts(name), 1);
    EXPECT_FALSE(name.empty());
    m_logName.Unset();
    // Without LOGNAME the name may still be found another way, so only that a 0 result goes with
    // an empty name is checked.
    const int known = CAppUtil::GetLogUserByWts(name);
    EXPECT_EQ(known == 0, name.empty());
}

// A program run under another account than the session's user uses that user's folders.
TEST_F(SpecialFolderTest, FolderInTheProcessAccountsHomeMovesToTheSessionUsersHome) {
    std::string processUser;
    std::string sessionUser;
    m_logName.Unset();
    ASSERT_EQ(CAppUtil::GetCurrentUser(processUser), 1);
    // A session login name of its own, or a process already running as nobody, leaves no second
    // account to move to.
    if (CAppUtil::GetLogUserByWts(sessionUser) != 0 || processUser == "nobody") {
        GTEST_SKIP() << "this session has a login name of its own";
    }
    std::string nobodyHome;
    std::ifstream passwd("/etc/passwd");
    // The sixth colon-separated field of a passwd line is the home folder; a later line for nobody
    // overrides an earlier one.
    for (std::string line; std::getline(passwd, line);) {
        std::vector<std::string> fields;
        std::istringstream entry(line);
        for (std::string field; std::getline(entry, field, ':');) {
            fields.push_back(field);
        }
        if (fields.size() > 5 && fields[0] == "nobody") {
            nobodyHome = fields[5];
        }
    }
    if (nobodyHome.empty() || nobodyHome == "/") {
        GTEST_SKIP() << "no account nobody with a home of its own";
    }

    // Without HOME the profile folder is the process account's home from the user database.
    m_homeVariable.Unset();
    const std::string processHome = CAppUtil::GetSpecialFolderPath(0x28);
    ASSERT_FALSE(processHome.empty());
    // The process's own account and an unknown account keep the profile folder; only a known
    // different session user moves it.
    m_logName.Set(processUser);
    EXPECT_EQ(CAppUtil::GetSpecialFolderPath(0x28), processHome) << "same user: unchanged";
    m_logName.Set("nobody");
    EXPECT_EQ(CAppUtil::GetSpecialFolderPath(0x28), nobodyHome);
    m_logName.Set("no-such-account-here");
    EXPECT_EQ(CAppUtil::GetSpecialFolderPath(0x28), processHome) << "unknown session user";
    m_homeVariable.Set(Home());
    m_logName.Set("nobody");
    EXPECT_EQ(CAppUtil::GetMyDocumentFolder(), Home("Documents"))
        << "a folder outside the process account's home stays";
}
