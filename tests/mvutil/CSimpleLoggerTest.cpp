/*
 * Tests CSimpleLogger, a process-wide logger reached through GetInstance, which writes lines into
 * time-stamped files in a log folder. Main lines end in "\r\n" and go to a converter file; command
 * lines end in "\n" and go to a separate command file. Either kind may carry a "[hh:mm:ss] "
 * prefix. Both the instance and the chosen folder are static, so each fixture calls Release and
 * sets or clears the folder before and after every test. The tests cover level filtering,
 * switching files, Release, unusable folders, many threads, two processes on one file, and how the
 * default folder is chosen.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <latch>
#include <regex>
#include <thread>
#include <vector>

#include "mvutil/CAppUtil.h"
#include "mvutil/CSimpleLogger.h"
#include "mvutil/TimeBean.h"
#include "support/ProgramFolder.h"
#include "support/Shell.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// The prefix "[hh:mm:ss] " is 11 characters long, which is why stamped lines are compared from
// substr(11).
const std::regex kStampedLine(R"(\[\d\d:\d\d:\d\d\] .*)");

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Names of the files in a folder, sorted; none when it does not exist.
std::vector<std::string> FilesIn(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    // The error_code overload makes a missing folder yield no entries instead of throwing.
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> SplitLines(const std::string& text, const std::string& end) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Splits text on the terminator: "a\r\nb\r\n" gives {"a", "b"} and ends with start at 6, the
    // text's size. Leftover text after the last terminator is reported as an incomplete line.
    for (auto stop = text.find(end); stop != std::string::npos; stop = text.find(end, start)) {
        lines.push_back(text.substr(start, stop - start));
        start = stop + end.size();
    }
    EXPECT_EQ(start, text.size()) << "the last line is complete";
    return lines;
}

// The file name a log opened at that time has: "converter.2009-03-07 14-05-09.log".
std::string LogName(const std::string& base, const TimeBean& time) {
    std::string clock = time.GetTimeString();
    // The time string's colons become dashes to form the file name.
    std::replace(clock.begin(), clock.end(), ':', '-');
    return base + "." + time.GetDateString() + " " + clock + ".log";
}

// True when the name is that of a log opened between the two times.
bool OpenedBetween(const std::string& name, const std::string& base, const TimeBean& before,
                   const TimeBean& after) {
    // before and after bracket the logging calls, so the file's second equals one of them or lies
    // between. This relies on names sorting in time order.
    return name == LogName(base, before) || name == LogName(base, after) ||
           (name > LogName(base, before) && name < LogName(base, after));
}

// The logger's clock of a test that moves it on.
std::int64_t g_seconds = 1'700'000'000;
// Given to SetClock, so a test moves the logger's time forward by changing g_seconds.
std::int64_t TestClock() {
    return g_seconds;
}

// Each test starts without an instance and logs into its own folder, log/ of a temp folder.
class CSimpleLoggerTest : public testing::Test {
protected:
    CSimpleLoggerTest() {
        // Release comes first, so the next GetInstance builds an instance that uses the new
        // folder.
        CSimpleLogger::Release();
        CSimpleLogger::SetLogDirectory(m_log);
    }
    ~CSimpleLoggerTest() override {
        CSimpleLogger::Release();
        CSimpleLogger::SetLogDirectory("");
    }
    static CSimpleLogger* Log() { return CSimpleLogger::GetInstance(); }
    std::vector<std::string> Files() const { return FilesIn(m_log); }
    std::string Content(const std::string& name) const { return ReadAll(m_log + "/" + name); }

    TempDir m_dir;
    // Initialised after m_dir, the member declared before it.
    std::string m_log = m_dir.File("log");
};

}  // namespace

TEST_F(CSimpleLoggerTest, FirstMessageCreatesTheFolderAndTheTimeStampedLog) {
    ASSERT_FALSE(fs::exists(m_log));
    const TimeBean before;
    // The LOG_ERROR call with empty text still writes a line holding only "\r\n".
    Log()->Logger("Error On CreateProcess.", LOG_INFO, false, false);
    Log()->Logger("with a stamp", LOG_INFO, false, true);
    Log()->Logger("", LOG_ERROR, false, false);
    const TimeBean after;

    const auto files = Files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(OpenedBetween(files[0], "converter", before, after)) << files[0];
    const auto lines = SplitLines(Content(files[0]), "\r\n");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Error On CreateProcess.");
    EXPECT_TRUE(std::regex_match(lines[1], kStampedLine)) << lines[1];
    EXPECT_EQ(lines[1].substr(11), "with a stamp");
    EXPECT_EQ(lines[2], "");
}

TEST_F(CSimpleLoggerTest, ThresholdFourKeepsLevelOneOutAndCreatesNothing) {
    // Default level 0 lets only LOG_ERROR through GetIsLogger, while level 1 lets all four levels
    // through.
    Log()->SetDefaultLevel(0);
    const struct {
        LOG_LEVEL level;
        int atFour;
        int atOne;
    } rows[] = {{LOG_INFO, 0, 1}, {LOG_NOTICE, 0, 1}, {LOG_WARNING, 0, 1}, {LOG_ERROR, 1, 1}};
    for (const auto& row : rows) {
        Log()->SetDefaultLevel(0);
        EXPECT_EQ(Log()->GetIsLogger(row.level), row.atFour) << row.level;
        Log()->SetDefaultLevel(1);
        EXPECT_EQ(Log()->GetIsLogger(row.level), row.atOne) << row.level;
    }

    Log()->SetDefaultLevel(0);
    // Lines that are dropped create neither the folder nor a file; both appear only with the first
    // line written.
    Log()->Logger("dropped", LOG_INFO, false, false);
    Log()->Logger("dropped", LOG_WARNING, true, false);
    EXPECT_FALSE(fs::exists(m_log));
    Log()->Logger("kept", LOG_ERROR, false, false);
    const auto files = Files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(Content(files[0]), "kept\r\n");
}

TEST_F(CSimpleLoggerTest, CommandMessageGoesIntoAFileOfItsOwn) {
    const TimeBean before;
    // A command message is stamped and ends in "\n", and it opens no converter file.
    Log()->Logger("first command", LOG_INFO, true, true);
    const TimeBean after;
    auto files = Files();
    ASSERT_EQ(files.size(), 1u) << "the main log is not opened";
    EXPECT_TRUE(OpenedBetween(files[0], "command", before, after)) << files[0];
    const std::string line = Content(files[0]);
    EXPECT_TRUE(std::regex_match(line, std::regex(R"(\[\d\d:\d\d:\d\d\] first command\n)")))
        << line;

    Log()->Logger("main line", LOG_INFO, false, false);
    files = Files();
    ASSERT_EQ(files.size(), 2u);
    // "command" sorts before "converter", so the main log is the second entry.
    EXPECT_EQ(Content(files[1]), "main line\r\n") << "command files sort before converter files";
}

TEST_F(CSimpleLoggerTest, ChangeLogFileContinuesInTheNamedFile) {
    Log()->Logger("a", LOG_INFO, false, false);
    Log()->Logger("b", LOG_INFO, false, false);
    const std::string first = Files().at(0);
    m_dir.Write("log/x.log", "earlier content\n");
    // The old text of x.log is gone after the switch, and the earlier file keeps its two lines.
    Log()->ChangeLogFile("x.log");
    Log()->Logger("c", LOG_INFO, false, false);
    EXPECT_EQ(Files(), (std::vector<std::string>{first, "x.log"}));
    EXPECT_EQ(Content(first), "a\r\nb\r\n");
    EXPECT_EQ(Content("x.log"), "c\r\n");
}

TEST_F(CSimpleLoggerTest, ReleaseThenAMessageStartsANewFile) {
    // A fixed clock gives the two files names exactly one second apart. The real clock is restored
    // before the asserts, so a failure cannot leave the test clock in place.
    CSimpleLogger::SetClock(TestClock);
    Log()->Logger("one", LOG_INFO, false, false);
    CSimpleLogger::Release();
    ++g_seconds;
    Log()->Logger("two", LOG_INFO, false, false);
    CSimpleLogger::SetClock(nullptr);
    const auto files = Files();
    ASSERT_EQ(files, (std::vector<std::string>{LogName("converter", TimeBean(g_seconds - 1)),
                                               LogName("converter", TimeBean(g_seconds))}));
    EXPECT_EQ(Content(files[0]), "one\r\n");
    EXPECT_EQ(Content(files[1]), "two\r\n");
}

TEST_F(CSimpleLoggerTest, LogFolderThatCannotBeMadeDropsLinesQuietly) {
    // Only the last folder of the path is made, and its parent is missing, so both lines are lost
    // without an error.
    CSimpleLogger::SetLogDirectory(m_dir.File("missing/log"));
    Log()->Logger("lost", LOG_INFO, false, false);
    Log()->Logger("lost", LOG_INFO, true, false);
    EXPECT_FALSE(fs::exists(m_dir.File("missing"))) << "only the last folder is made";

    // The same instance starts writing again once the folder is usable.
    CSimpleLogger::SetLogDirectory(m_log);
    Log()->Logger("found", LOG_INFO, false, false);
    const auto files = Files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(Content(files[0]), "found\r\n");
}

TEST_F(CSimpleLoggerTest, ThreadsNeverMixTheirLines) {
    constexpr int kThreads = 8;
    constexpr int kLines = 400;
    // 300 characters of padding make each line long enough that mixed writes would show.
    const std::string padding(300, 'x');
    std::vector<CSimpleLogger*> instances(kThreads);
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // The latch releases all threads together, so they race on the first GetInstance.
            // Every one must get the same pointer.
            start.arrive_and_wait();
            instances[t] = CSimpleLogger::GetInstance();
            for (int i = 0; i < kLines; ++i) {
                instances[t]->Logger(std::to_string(t) + " " + std::to_string(i) + " " + padding,
                                     LOG_INFO, false, i % 2 == 1);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_TRUE(std::all_of(instances.begin(), instances.end(),
                            [&](CSimpleLogger* p) { return p == instances[0]; }));

    const auto files = Files();
    ASSERT_EQ(files.size(), 1u);
    const auto lines = SplitLines(Content(files[0]), "\r\n");
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLines));
    std::vector<int> next(kThreads, 0);
    const std::regex shape(R"((\[\d\d:\d\d:\d\d\] )?(\d+) (\d+) x{300})");
    for (const std::string& line : lines) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(line, match, shape)) << line;
        const int t = std::stoi(match[2]);
        ASSERT_EQ(std::stoi(match[3]), next[t]) << "lines of one thread keep their order";
        // The stamp group matches exactly on odd indices, the lines logged with a stamp.
        EXPECT_EQ(match[1].matched, next[t] % 2 == 1);
        ++next[t];
    }
}

TEST_F(CSimpleLoggerTest, TwoProcessesShareOneLogWithoutWipingIt) {
    constexpr int kLines = 300;
    // Both processes append to the same named file, and the child's opening must not erase what
    // the parent already wrote.
    Log()->ChangeLogFile("shared.log");
    Log()->Logger("parent opened", LOG_INFO, false, false);
    const pid_t child = fork();
    if (child == 0) {
        // A fresh instance of its own, as a second program opening the same name would have.
        CSimpleLogger::Release();
        CSimpleLogger::GetInstance()->ChangeLogFile("shared.log");
        for (int i = 0; i < kLines; ++i) {
            CSimpleLogger::GetInstance()->Logger("child " + std::to_string(i), LOG_INFO, false,
                                                 false);
        }
        _exit(0);
    }
    for (int i = 0; i < kLines; ++i) {
        Log()->Logger("parent " + std::to_string(i), LOG_INFO, false, false);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const auto lines = SplitLines(Content("shared.log"), "\r\n");
    // 300 lines from each process plus the parent's first line, and no line may be a mix of two.
    EXPECT_EQ(lines.size(), static_cast<std::size_t>(2 * kLines + 1));
    EXPECT_EQ(lines.at(0), "parent opened");
    EXPECT_TRUE(std::all_of(lines.begin(), lines.end(), [](const std::string& line) {
        return std::regex_match(line, std::regex(R"((parent|child) \d+|parent opened)"));
    }));
}

namespace {

// The default log folder of a private program folder: each test starts and ends without a
// logger and without a chosen folder.
class CSimpleLoggerFolderTest : public testing::Test {
protected:
    CSimpleLoggerFolderTest() {
        // SetLogDirectory("") clears the chosen folder, so the logger falls back to its default.
        m_folder.MakeCurrent();
        CSimpleLogger::Release();
        CSimpleLogger::SetLogDirectory("");
    }
    ~CSimpleLoggerFolderTest() override {
        CSimpleLogger::Release();
        CSimpleLogger::SetLogDirectory("");
    }

    ProgramFolder m_folder;
};

}  // namespace

TEST_F(CSimpleLoggerFolderTest, DefaultFolderIsTheProgramFoldersLog) {
    const std::string log = CAppUtil::GetAppPath() + "/log";
    ASSERT_FALSE(fs::exists(log));
    CSimpleLogger::GetInstance()->Logger("a command first", LOG_INFO, true, false);
    CSimpleLogger::GetInstance()->Logger("hello", LOG_INFO, false, false);
    CSimpleLogger::Release();
    // m_path is static and still names the folder after Release.
    EXPECT_EQ(CSimpleLogger::m_path, log);
    const auto files = FilesIn(log);
    ASSERT_EQ(files.size(), 2u);
    // The command file sorts first, and its line ends in "\n" where the main log's ends in "\r\n".
    EXPECT_EQ(ReadAll(log + "/" + files[0]), "a command first\n");
    EXPECT_EQ(ReadAll(log + "/" + files[1]), "hello\r\n");
}

TEST_F(CSimpleLoggerFolderTest, ReadOnlyProgramFolderLogsUnderTheStateFolder) {
    const std::string app = CAppUtil::GetAppPath();
    // The superuser writes anywhere a mode allows nobody to, but not into an immutable folder.
    fs::permissions(app, fs::perms::owner_read | fs::perms::owner_exec);
    const bool immutable =
        access(app.c_str(), W_OK) == 0 && RunShell("chattr +i " + ShellQuote(app)).status == 0;
    const bool readOnly = access(app.c_str(), W_OK) != 0;
    // Logging happens only if the folder really is read-only; otherwise the test restores the
    // folder and skips.
    if (readOnly) {
        CSimpleLogger::GetInstance()->Logger("hello", LOG_INFO, false, false);
        CSimpleLogger::Release();
    }
    if (immutable) {
        RunShell("chattr -i " + ShellQuote(app));
    }
    // Write access is restored before any skip or assert, so the temporary folder can be removed.
    fs::permissions(app, fs::perms::owner_all);
    if (!readOnly) {
        GTEST_SKIP() << "no way to make a folder read-only here";
    }
    const std::string state = std::getenv("XDG_STATE_HOME");
    // The fallback is a log folder under XDG_STATE_HOME, and nothing is created in the program
    // folder.
    EXPECT_EQ(CSimpleLogger::m_path, state + "/morvane/log");
    const auto files = FilesIn(state + "/morvane/log");
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(ReadAll(state + "/morvane/log/" + files[0]), "hello\r\n");
    EXPECT_FALSE(fs::exists(app + "/log"));
}
