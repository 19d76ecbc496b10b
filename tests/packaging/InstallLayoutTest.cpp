#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

#include "InstalledCopy.h"
#include "support/Fixtures.h"
#include "support/Shell.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

// The commands are links in <prefix>/bin; run through them (or found on PATH), the programs
// still find their whole folder in <prefix>/lib/morvane.
TEST(InstallLayoutTest, CommandsOnPathRunFromTheProgramFolder) {
    const InstalledCopy copy;
    ASSERT_TRUE(copy.Installed()) << copy.Log();
    for (const char* command : {"morvane", "morvane-cli"}) {
        const fs::path link = copy.File(std::string("bin/") + command);
        ASSERT_TRUE(fs::is_symlink(link)) << link;
        EXPECT_EQ(fs::canonical(link),
                  fs::canonical(copy.File(std::string("lib/morvane/") + command)));
    }

    const ShellRun built = RunShell(ShellQuote(fixtures::BinDir() + "/morvane-cli") + " profiles");
    const ShellRun installed = RunShell(ShellQuote(copy.File("bin/morvane-cli")) + " profiles");
    const ShellRun onPath =
        RunShell("PATH=" + ShellQuote(copy.File("bin")) + ":/usr/bin:/bin morvane-cli profiles");
    ASSERT_EQ(built.status, 0) << built.output;
    EXPECT_GT(Lines(built.output).size(), 10u);
    EXPECT_EQ(installed.status, 0) << installed.output;
    EXPECT_EQ(installed.output, built.output);
    EXPECT_EQ(onPath.output, built.output);
}

// An installed copy never writes into its program folder, even for a user who could (the tests
// run as root): the log and the settings go to the user's XDG folders.
TEST(InstallLayoutTest, InstalledCopyKeepsLogsAndSettingsInTheUsersFolders) {
    const InstalledCopy copy;
    ASSERT_TRUE(copy.Installed()) << copy.Log();
    TempDir work;
    const std::string clip = work.File("clip.mp4");
    ASSERT_TRUE(fixtures::MakeClip(clip, {}));

    const ShellRun run = RunShell(ShellQuote(copy.File("bin/morvane-cli")) +
                                  " convert --profile 'MP3 - 192 kbit/s' " + ShellQuote(clip) +
                                  " " + ShellQuote(work.File("clip.mp3")));
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_TRUE(fs::is_regular_file(work.File("clip.mp3")));

    const fs::path state = std::getenv("XDG_STATE_HOME");
    const fs::path config = std::getenv("XDG_CONFIG_HOME");
    EXPECT_FALSE(fs::is_empty(state / "morvane/log"));
    EXPECT_TRUE(fs::is_regular_file(config / "morvane/config.ini"));
    EXPECT_FALSE(fs::exists(copy.File("lib/morvane/log")));
    EXPECT_EQ(ReadFile(copy.File("lib/morvane/config/config.ini")), ReadFile(CONFIG_INI_PATH));
}

// Both validators accept the installed entry and metainfo; the entry opens files with the
// installed command, and both name the same application id as the window.
TEST(InstallLayoutTest, DesktopEntryAndMetainfoValidate) {
    const InstalledCopy copy;
    ASSERT_TRUE(copy.Installed()) << copy.Log();
    const std::string entry = copy.File("share/applications/" MORVANE_APP_ID ".desktop");
    const std::string metainfo = copy.File("share/metainfo/" MORVANE_APP_ID ".metainfo.xml");

    const ShellRun desktop = RunShell("desktop-file-validate " + ShellQuote(entry));
    EXPECT_EQ(desktop.status, 0) << desktop.output;
    EXPECT_EQ(desktop.output, "");
    const ShellRun appstream = RunShell("appstreamcli validate --no-net " + ShellQuote(metainfo));
    EXPECT_EQ(appstream.status, 0) << appstream.output;

    const std::string entryText = ReadFile(entry);
    EXPECT_NE(entryText.find("\nExec=" + copy.Prefix() + "/bin/morvane %F\n"), std::string::npos)
        << entryText;
    EXPECT_NE(entryText.find("\nIcon=" MORVANE_APP_ID "\n"), std::string::npos);
    EXPECT_TRUE(
        fs::is_regular_file(copy.File("share/icons/hicolor/scalable/apps/" MORVANE_APP_ID ".svg")));

    const std::string metainfoText = ReadFile(metainfo);
    EXPECT_NE(metainfoText.find("<id>" MORVANE_APP_ID "</id>"), std::string::npos);
    EXPECT_NE(metainfoText.find(">" MORVANE_APP_ID ".desktop</launchable>"), std::string::npos);
    // The newest release named first is the version being built.
    std::smatch release;
    ASSERT_TRUE(
        std::regex_search(metainfoText, release, std::regex("<release version=\"([^\"]+)\"")));
    EXPECT_EQ(release[1], MORVANE_VERSION);
}

// "Open with" offers Morvane for every file it accepts: each type the desktop's MIME database
// gives an extension of the permitted list is one the entry names.
TEST(InstallLayoutTest, MimeTypesCoverEveryPermittedExtension) {
    const std::string globs = ReadFile("/usr/share/mime/globs2");
    ASSERT_FALSE(globs.empty()) << "shared-mime-info is missing";
    const std::string catalogue = ReadFile(PFILE_XML_PATH);
    std::smatch permitted;
    ASSERT_TRUE(std::regex_search(catalogue, permitted,
                                  std::regex("CFG_PERMIT_EXTENSION_LIST\" value=\"([^\"]+)\"")));
    const InstalledCopy copy;
    ASSERT_TRUE(copy.Installed()) << copy.Log();
    std::smatch mimeLine;
    const std::string entry = ReadFile(copy.File("share/applications/" MORVANE_APP_ID ".desktop"));
    ASSERT_TRUE(std::regex_search(entry, mimeLine, std::regex("\nMimeType=([^\n]*)\n")));
    std::set<std::string> listed;
    std::istringstream types(mimeLine[1].str());
    for (std::string type; std::getline(types, type, ';');) {
        listed.insert(type);
    }

    std::istringstream extensions(permitted[1].str());
    int matched = 0;
    for (std::string extension; std::getline(extensions, extension, ',');) {
        for (const std::string& line : Lines(globs)) {
            // weight:type:pattern; the extension lists come in both cases.
            const auto first = line.find(':');
            const auto second = line.find(':', first + 1);
            if (first == std::string::npos || second == std::string::npos) {
                continue;
            }
            std::string pattern = line.substr(second + 1);
            pattern = pattern.substr(0, pattern.find(':'));
            std::string lower = extension;
            for (char& c : lower) {
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            const std::string type = line.substr(first + 1, second - first - 1);
            if (pattern == "*." + lower && type.rfind("text/", 0) != 0) {
                ++matched;
                EXPECT_TRUE(listed.count(type)) << extension << " is " << type;
            }
        }
    }
    EXPECT_GT(matched, 40);
}

// The manual pages format without a warning and tell every verb and exit status.
TEST(InstallLayoutTest, ManualPagesCoverEveryVerb) {
    const InstalledCopy copy;
    ASSERT_TRUE(copy.Installed()) << copy.Log();
    for (const char* page : {"morvane.1.gz", "morvane-cli.1.gz"}) {
        const ShellRun warnings = RunShell(
            "MANWIDTH=80 man --warnings -l " +
            ShellQuote(copy.File(std::string("share/man/man1/") + page)) + " 2>&1 >/dev/null");
        EXPECT_EQ(warnings.output, "") << page;
    }
    const ShellRun text =
        RunShell("MANWIDTH=200 man -l " + ShellQuote(copy.File("share/man/man1/morvane-cli.1.gz")) +
                 " | col -b");
    ASSERT_EQ(text.status, 0) << text.output;
    const std::string catalogue = copy.File("lib/morvane/config/pfile.cf");
    for (const char* word :
         {"profiles", "probe", "command", "convert", "catalogue decode", "catalogue encode",
          "--profile", "--version", "EXIT STATUS", "130", "EXAMPLES", catalogue.c_str()}) {
        EXPECT_NE(text.output.find(word), std::string::npos) << word;
    }
    EXPECT_EQ(text.output.find('@'), std::string::npos) << "an unreplaced placeholder";
}

// The installed completion completes verbs and options, and profile titles and ids from the
// program itself, each as one word for the shell.
TEST(InstallLayoutTest, BashCompletionCompletesVerbsAndProfileTitles) {
    const InstalledCopy copy;
    ASSERT_TRUE(copy.Installed()) << copy.Log();
    const std::string script = copy.File("share/bash-completion/completions/morvane-cli");
    ASSERT_TRUE(fs::is_regular_file(script));
    const auto complete = [&](const std::string& words) {
        // The last word is the one being completed.
        return RunShell("bash -c " +
                        ShellQuote("source " + ShellQuote(script) + "; COMP_WORDS=(" +
                                   ShellQuote(copy.File("bin/morvane-cli")) + " " + words +
                                   "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); "
                                   "_morvane_cli; printf '%s\\n' \"${COMPREPLY[@]}\""));
    };
    struct Case {
        std::string words;
        std::string expected;
    };
    const Case cases[] = {
        {"c", "command\nconvert\ncatalogue\n"},
        {"convert --",
         "--profile\n--output\n--jobs\n--target-size\n--overwrite\n--no-clobber\n--help\n"},
        {"-q profiles --", "--long\n--json\n--help\n"},
        {"convert -j ''", "\n"},
        {"catalogue ''", "decode\nencode\n--help\n"},
        {"convert --profile MP3",
         "MP3\\ -\\ 128\\ kbit/s\nMP3\\ -\\ 192\\ kbit/s\nMP3\\ -\\ 320\\ kbit/s\n"},
        {"command -p 'WAV'",
         "WAV\\ -\\ CD\\ quality\\ \\(16\\ bit\\,\\ 44.1\\ kHz\\,\\ stereo\\)\n"},
        {"convert --profile 'MP3 - 1' clip.mp4 --p", "--profile\n"},
        {"--profile Nothing", "\n"},
        // An escaped title, split by bash at its colon: only the piece after it is replaced.
        {"convert --profile 'DVD\\ PAL\\ 16' : ''", "9\\ \\(MPEG-2\\,\\ 720x576\\)\n"},
        {"convert --profile 'DVD\\ PAL\\ 16' : 9 clip.mp4 --h", "--help\n"},
        {"convert --profile MP3\\ -\\ 3", "MP3\\ -\\ 320\\ kbit/s\n"},
        // Ids as well as titles.
        {"convert -p mp3-", "mp3-128\nmp3-192\nmp3-320\n"},
        {"command --profile dvd-pal", "dvd-pal-16x9\ndvd-pal-4x3\n"},
    };
    for (const Case& c : cases) {
        const ShellRun run = complete(c.words);
        EXPECT_EQ(run.status, 0) << c.words;
        EXPECT_EQ(run.output, c.expected) << c.words;
    }
}
