/*
 * Tests CProConfigUtil, which reads and writes single keys of the INI file named by SetConfigFile,
 * against real files in a temp folder. Reads match section and key names regardless of case and
 * take the first match. Writes change or add one line and keep every other byte. A write replaces
 * the file in steps reported through CFileUtil's write step hook. Forked children are held and
 * killed at a chosen step to show the file on disk is always whole and no temporary file outlives
 * the next write.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "mvutil/CFileUtil.h"
#include "mvutil/CProConfigUtil.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;
using Step = CFileUtil::WriteStep;

namespace {

// Binary mode keeps CR bytes as written; a missing file reads as an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A writer in a child process, held after one step of its replace (the file step hook) while
// the test looks, then killed there.
Step g_holdAt = Step::ContentWritten;
// Write end of the pipe in the child, set by KillHeldWriter before the hook is installed.
int g_heldSignal = -1;

// Runs as the hook in the child. At the chosen step it sends one byte so the parent knows the step
// was reached, then pauses until SIGKILL, freezing the files in that state. At other steps it
// returns and the write goes on.
void HoldAtStep(Step step) {
    if (step == g_holdAt) {
        const char held = 1;
        if (write(g_heldSignal, &held, 1) == 1) {
            for (;;) {
                pause();
            }
        }
    }
}

void KillHeldWriter(Step step, const std::function<void()>& write) {
    int held[2];
    ASSERT_EQ(pipe(held), 0);
    const pid_t pid = fork();
    if (pid == 0) {
        // Each side closes the pipe end it does not use. Because the parent closes the write end,
        // its read sees end of file if the child exits without reaching the step, instead of
        // blocking.
        close(held[0]);
        g_holdAt = step;
        g_heldSignal = held[1];
        CFileUtil::SetWriteStepHook(HoldAtStep);
        write();
        // Reached only if the write finished without holding; _exit skips the child's exit
        // handlers and static destructors.
        _exit(1);
    }
    close(held[1]);
    char signal = 0;
    // read returns 1 only when the held byte arrived; an early child exit gives 0 and reached
    // stays false.
    const bool reached = read(held[0], &signal, 1) == 1;
    close(held[0]);
    // The child is killed in either case, so it is always reaped before the asserts run.
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(reached) << "the write never reached the step";
    // A signalled status shows the child died from the kill while held, not by its own exit.
    EXPECT_TRUE(WIFSIGNALED(status));
}

class CProConfigUtilTest : public testing::Test {
protected:
    // m_path is declared after m_dir and before m_ini, since members are built in declaration
    // order and m_path needs m_dir's folder.
    CProConfigUtilTest() { m_ini.SetConfigFile(m_path); }

    TempDir m_dir;
    std::string m_path = m_dir.File("config.ini");
    CProConfigUtil m_ini;
};

}  // namespace

TEST_F(CProConfigUtilTest, MissingFileReadsEmptyAndTheFirstWriteCreatesIt) {
    EXPECT_EQ(m_ini.GetPropertyValue("convert", "RegPath"), "");
    // The first save on a missing file writes the section header and the key, with LF line ends,
    // and returns 1.
    EXPECT_EQ(m_ini.SavePropertyValue("convert", "RegPath", "Software\\Morvane"), 1);
    EXPECT_EQ(ReadAll(m_path), "[convert]\nRegPath=Software\\Morvane\n");
    EXPECT_EQ(m_ini.GetPropertyValue("CONVERT", "regpath"), "Software\\Morvane");
}

TEST_F(CProConfigUtilTest, ReadsByTheIniRules) {
    m_dir.Write("config.ini",
                "\xEF\xBB\xBF"
                "orphan=before any section\r\n"
                "; comment=not a key\r\n"
                "[ Convert ]\r\n"
                "  LastProfileItem =  MP4 Video  \r\n"
                "Quoted=\"  spaced  \"\r\n"
                "Single='x'\r\n"
                "Half=\"open\r\n"
                "NoEquals\r\n"
                "Equation=a=b\r\n"
                "lastprofileitem=second key of the same name\r\n"
                "\r\n"
                "[convert]\r\n"
                "Later=in a second section of the same name\r\n"
                "[other]\r\n"
                "Last=no newline at the end");
    // Spaces around section names, keys and values are dropped. Matching single or double quotes
    // are stripped once, with inner spaces kept, while an unmatched quote stays. A line without
    // "=" is a key with an empty value, and the first "=" splits, so "a=b" survives. Of two
    // same-named keys the first wins, and only the first [convert] section is read, so Later is
    // not found. Keys before any section and comment lines belong to no section, and the three
    // leading bytes don't stop the file from being read.
    const struct {
        const char* section;
        const char* key;
        const char* expected;
    } rows[] = {
        {"convert", "LastProfileItem", "MP4 Video"},
        {"CONVERT", "lastprofileitem", "MP4 Video"},
        {"convert", "Quoted", "  spaced  "},
        {"convert", "Single", "x"},
        {"convert", "Half", "\"open"},
        {"convert", "NoEquals", ""},
        {"convert", "Equation", "a=b"},
        {"convert", "Later", ""},
        {"convert", "orphan", ""},
        {"convert", "; comment", ""},
        {"other", "Last", "no newline at the end"},
        {"missing", "Last", ""},
        {"other", "missing", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.section) + "." + row.key);
        EXPECT_EQ(m_ini.GetPropertyValue(row.section, row.key), row.expected);
    }
}

TEST_F(CProConfigUtilTest, WritesChangeOneLineAndKeepTheRest) {
    const struct {
        const char* before;
        const char* section;
        const char* key;
        const char* value;
        const char* after;
    } rows[] = {
        // The key keeps its spelling; comments, blank lines and line breaks stay.
        {"; c\r\n[convert]\r\nA=1\r\nB = 2\r\n\r\n", "CONVERT", "b", "3",
         "; c\r\n[convert]\r\nA=1\r\nB=3\r\n\r\n"},
        {"[a]\nx=1\n\n[b]\ny=2\n", "a", "z", "3", "[a]\nx=1\nz=3\n\n[b]\ny=2\n"},
        {"[a]\nx=1", "b", "k", "v", "[a]\nx=1\n[b]\nk=v\n"},
        {"[a]", "a", "k", "v", "[a]\nk=v\n"},
        {"[a]\nx=1\n[A]\nx=2\n", "a", "x", "9", "[a]\nx=9\n[A]\nx=2\n"},
        {"[a]\nx=1\nX=2\n", "a", "x", "", "[a]\nx=\nX=2\n"},
        {"\xEF\xBB\xBF[a]\r\nk=1\r\n", "a", "k", "2", "\xEF\xBB\xBF[a]\r\nk=2\r\n"},
        {"", "s", "k", "v", "[s]\nk=v\n"},
        {"[s]\n; only a comment\n", "s", "k", "v", "[s]\n; only a comment\nk=v\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.before);
        m_dir.Write("config.ini", row.before);
        EXPECT_EQ(m_ini.SavePropertyValue(row.section, row.key, row.value), 1);
        EXPECT_EQ(ReadAll(m_path), row.after);
        EXPECT_EQ(m_ini.GetPropertyValue(row.section, row.key), row.value);
    }
}

// A 1 << 19 byte line is carried over whole and doesn't hide the key after it. A 5000-character
// value is written whole, but a read returns at most 1023 characters.
TEST_F(CProConfigUtilTest, LongLinesAreKeptWholeAndValuesReadBackCut) {
    const std::string huge(1 << 19, 'h');
    m_dir.Write("config.ini", "[s]\nHuge=" + huge + "\nOther=1\n");
    EXPECT_EQ(m_ini.SavePropertyValue("s", "Long", std::string(5000, 'l')), 1);
    EXPECT_EQ(m_ini.GetPropertyValue("s", "Long"), std::string(1023, 'l'));
    EXPECT_EQ(m_ini.GetPropertyValue("s", "Other"), "1");
    EXPECT_EQ(ReadAll(m_path),
              "[s]\nHuge=" + huge + "\nOther=1\nLong=" + std::string(5000, 'l') + "\n");
}

TEST_F(CProConfigUtilTest, RefusedWritesLeaveEverythingAsItWas) {
    const std::string before = "[s]\nk=1\n";
    m_dir.Write("config.ini", before);
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } rows[] = {
        {"s", "k", "two\nlines"}, {"s", "k", "cr\r"}, {"s\n[t]", "k", "v"}, {"s]x", "k", "v"},
        {"s", "a=b", "v"},        {"s", "", "v"},     {"s", "[t]", "v"},    {"s", "k\nx", "v"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.section) + "." + row.key + "=" + row.value);
        EXPECT_EQ(m_ini.SavePropertyValue(row.section, row.key, row.value), 0);
    }
    EXPECT_EQ(ReadAll(m_path), before);

    // Without SetConfigFile, saves return 0 and reads give empty.
    CProConfigUtil unset;
    EXPECT_EQ(unset.SavePropertyValue("s", "k", "v"), 0);
    EXPECT_EQ(unset.GetPropertyValue("s", "k"), "");

    // A missing parent folder is not created, and a folder as the config path fails both ways.
    CProConfigUtil inMissingFolder;
    inMissingFolder.SetConfigFile(m_dir.File("missing/config.ini"));
    EXPECT_EQ(inMissingFolder.SavePropertyValue("s", "k", "v"), 0);
    EXPECT_EQ(inMissingFolder.GetPropertyValue("s", "k"), "");
    EXPECT_FALSE(fs::exists(m_dir.File("missing")));

    CProConfigUtil onAFolder;
    onAFolder.SetConfigFile(m_dir.Str());
    EXPECT_EQ(onAFolder.SavePropertyValue("s", "k", "v"), 0);
    EXPECT_EQ(onAFolder.GetPropertyValue("s", "k"), "");

    // Only config.ini is left, so refused and failed writes leave no temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir.Path()), {}), 1)
        << "no temp file is left behind";
}

TEST_F(CProConfigUtilTest, WriteKeepsTheModeAndWritesThroughALink) {
    const std::string target = m_dir.Write("real/settings.ini", "[s]\nk=1\n");
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    // The link at m_path stays a link. The file it names is rewritten in place of being replaced
    // by a plain file, and its owner read-write, group read mode is kept.
    fs::create_symlink(target, m_path);
    EXPECT_EQ(m_ini.SavePropertyValue("s", "k", "2"), 1);
    EXPECT_TRUE(fs::is_symlink(m_path));
    EXPECT_EQ(ReadAll(target), "[s]\nk=2\n");
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(CProConfigUtilTest, WritersInTwoProcessesLoseNothing) {
    constexpr int kKeys = 25;
    // Each child adds 25 distinct keys through the m_ini copy it got by fork. Every key read back
    // afterwards shows neither writer's replace dropped the other's lines.
    const auto writer = [&](const std::string& prefix) {
        const pid_t pid = fork();
        if (pid == 0) {
            for (int i = 0; i < kKeys; ++i) {
                if (m_ini.SavePropertyValue("s", prefix + std::to_string(i), "v") != 1) {
                    _exit(1);
                }
            }
            _exit(0);
        }
        return pid;
    };
    const pid_t writers[] = {writer("a"), writer("b")};
    for (pid_t pid : writers) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (const char* prefix : {"a", "b"}) {
        for (int i = 0; i < kKeys; ++i) {
            EXPECT_EQ(m_ini.GetPropertyValue("s", prefix + std::to_string(i)), "v") << prefix << i;
        }
    }
}

// A writer killed after any step of its replace leaves the old file whole until the rename and
// the new one after it.
TEST_F(CProConfigUtilTest, AWriterKilledAtAnyStepLeavesTheOldOrTheNewFileWhole) {
    const std::string old = "[s]\nk=old\n";
    const std::string value(1 << 19, 'n');
    const std::string fresh = "[s]\nk=" + value + "\n";
    // Killed after ContentWritten or Named, the file still holds the old text; killed after
    // Replaced, it holds the new one. A mix of the two never appears.
    const std::pair<Step, const std::string*> rows[] = {
        {Step::ContentWritten, &old}, {Step::Named, &old}, {Step::Replaced, &fresh}};
    for (const auto& [step, expected] : rows) {
        SCOPED_TRACE(static_cast<int>(step));
        m_dir.Write("config.ini", old);
        KillHeldWriter(step, [&] { m_ini.SavePropertyValue("s", "k", value); });
        const std::string now = ReadAll(m_path);
        // Reporting only the size keeps the half-megabyte text out of a failure message.
        EXPECT_TRUE(now == *expected) << "a file of " << now.size() << " bytes";
    }
}

// A writer killed after any step leaves no file the next write keeps: in the moment between
// naming and renaming it leaves its temporary file, which the next write removes.
TEST_F(CProConfigUtilTest, KilledWritersLeaveNoTemporaryFiles) {
    const std::string value(1 << 18, 'v');
    m_dir.Write("config.ini", "[s]\nk=old\n");
    const auto names = [&] {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(m_dir.Path())) {
            found.push_back(entry.path().filename().string());
        }
        return found;
    };
    for (const Step step : {Step::ContentWritten, Step::Named, Step::Replaced}) {
        SCOPED_TRACE(static_cast<int>(step));
        KillHeldWriter(step, [&] { m_ini.SavePropertyValue("s", "k", value); });
        // Only a writer held at Named leaves its temporary file as a second entry. At every step
        // the next good save removes it, leaving config.ini alone.
        if (step == Step::Named) {
            EXPECT_EQ(names().size(), 2u) << "the killed writer's temporary file is left";
        }
        ASSERT_EQ(m_ini.SavePropertyValue("s", "other", "1"), 1);
        EXPECT_EQ(names(), std::vector<std::string>{"config.ini"});
    }
    // k was written whole in the Replaced round; a read returns its first 1023 characters, showing
    // the file still parses.
    EXPECT_EQ(m_ini.GetPropertyValue("s", "k").size(), 1023u) << "the file is whole";
}

// A last line that ends in a lone CR, or in nothing, reads the same once a line follows it.
TEST_F(CProConfigUtilTest, AppendingNeverChangesTheLastLine) {
    const struct {
        const char* before;
        const char* after;
    } rows[] = {
        {"[a]\nx=1\r", "[a]\nx=1\r\nk=v\n"},     {"[a]\r\nx=1\r", "[a]\r\nx=1\r\nk=v\r\n"},
        {"[a]\r\nx=1", "[a]\r\nx=1\r\nk=v\r\n"}, {"[a]\nx=1", "[a]\nx=1\nk=v\n"},
        {"[a]\nx=1\r\r", "[a]\nx=1\r\r\nk=v\n"},
    };
    // Before appending, a last line without an end gets the file's line end, and a trailing lone
    // CR gets just an LF. The new line then uses CR LF if the file already has one, else LF.
    // Reading x before and after shows the old last line's value is unchanged.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.before);
        m_dir.Write("config.ini", row.before);
        const std::string x = m_ini.GetPropertyValue("a", "x");
        ASSERT_EQ(m_ini.SavePropertyValue("a", "k", "v"), 1);
        EXPECT_EQ(ReadAll(m_path), row.after);
        EXPECT_EQ(m_ini.GetPropertyValue("a", "x"), x);
        EXPECT_EQ(m_ini.GetPropertyValue("a", "k"), "v");
    }
}

TEST_F(CProConfigUtilTest, OversizeFilesAreNeitherReadNorRewritten) {
    // A file over the size cap, here 1 << 20 comment bytes after the key, is neither read nor
    // saved.
    const std::string huge = "[s]\nk=1\n" + std::string(1 << 20, ';');
    m_dir.Write("config.ini", huge);
    EXPECT_EQ(m_ini.GetPropertyValue("s", "k"), "");
    EXPECT_EQ(m_ini.SavePropertyValue("s", "k", "2"), 0);
    m_dir.Write("config.ini", "[s]\nk=1\n");
    // A save whose value would push the file over the cap is refused and leaves the file as it
    // was.
    EXPECT_EQ(m_ini.SavePropertyValue("s", "k", std::string(1 << 20, 'x')), 0)
        << "a write never makes a file too large to read";
    EXPECT_EQ(ReadAll(m_path), "[s]\nk=1\n");
    // A FIFO as the config file reads empty and fails to save, and the test would hang if either
    // call blocked on it.
    m_dir.Fifo("fifo.ini");
    CProConfigUtil fifo;
    fifo.SetConfigFile(m_dir.File("fifo.ini"));
    EXPECT_EQ(fifo.GetPropertyValue("s", "k"), "");
    EXPECT_EQ(fifo.SavePropertyValue("s", "k", "v"), 0);
}
