/*
 * Tests CRegUtil, a registry-style store of typed values under backslash-separated keys, kept in
 * an SQLite file under XDG_CONFIG_HOME. The tests check that text, 4-byte numbers and bytes
 * round-trip, that keys and value names match whatever their case, and how subkeys are listed and
 * ordered. They also cover the store file's permissions, a corrupt file, and locking across
 * processes. Each fixture owns a temporary folder and points XDG_CONFIG_HOME into it, so the store
 * starts absent. RawStore opens the same file directly to inspect the reg_values table or hold its
 * lock, Fork and ExitCode run code in child processes, and a sleep-counting VFS reveals when a
 * connection waits for a lock.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>
#include <vector>

#include "mvutil/CRegUtil.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/Wait.h"

namespace fs = std::filesystem;

namespace {

// Most tests write under this key, and other paths are built by appending "\\" and a subkey name
// to it.
const std::string kKey = "Software\\Morvane\\Convert";

// A second client of the store, opened as another program would open it.
class RawStore {
public:
    // The flags omit SQLITE_OPEN_CREATE, so the store must already exist; tests save through
    // CRegUtil first. The 5000 ms busy timeout makes this client wait on a lock held elsewhere
    // rather than get SQLITE_BUSY at once.
    explicit RawStore(const std::string& path) {
        sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_busy_timeout(m_db, 5000);
    }
    ~RawStore() { sqlite3_close(m_db); }
    RawStore(const RawStore&) = delete;
    RawStore& operator=(const RawStore&) = delete;

    // Returns the SQLite result code, so a caller can tell whether, for example, BEGIN IMMEDIATE
    // really took the write lock.
    int Exec(const std::string& sql) const {
        return sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr);
    }
    // The first column of the first row, as bytes.
    std::string Scalar(const std::string& sql) const {
        sqlite3_stmt* statement = nullptr;
        std::string result;
        // Returns an empty string when the statement fails to prepare or yields no row, so a
        // missing value and an empty value read the same.
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            // Reading as a blob with its byte count keeps embedded NULs, and an integer column
            // comes back as its text, so the type column reads as "1", "3" or "4".
            const void* data = sqlite3_column_blob(statement, 0);
            result.assign(static_cast<const char*>(data), sqlite3_column_bytes(statement, 0));
        }
        sqlite3_finalize(statement);
        return result;
    }

private:
    sqlite3* m_db = nullptr;
};

// Runs the body in a child process, which ends with the body's result.
template <typename Body>
pid_t Fork(Body body) {
    // The child runs body and leaves with _exit, which skips atexit handlers and static
    // destructors, so the copied gtest state never reports from the child. Only the low 8 bits of
    // body's result reach the parent.
    const pid_t pid = fork();
    if (pid == 0) {
        _exit(body());
    }
    return pid;
}

int ExitCode(pid_t pid) {
    int status = 0;
    // Gives -1 if waitpid fails or the child was ended by a signal rather than by exiting.
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// SQLite waits for a lock by sleeping through its VFS between two tries. The system's default
// VFS, copied under another name with a sleep that counts and made the default, tells when a
// client opened afterwards waits for a lock. A connection keeps its VFS, so the copy stays for
// the rest of the process.
std::atomic<int> g_sleeps{0};
// Stays null until the first call, which makes UseSleepCountingVfs a no-op on later calls. The
// copy is static because connections keep using it after the test ends.
sqlite3_vfs* g_systemVfs = nullptr;
sqlite3_vfs g_countingVfs;

int CountingSleep(sqlite3_vfs*, int microseconds) {
    ++g_sleeps;
    // Delegates to the system VFS, so waiting lasts as long as it normally would; only the count
    // is added.
    return g_systemVfs->xSleep(g_systemVfs, microseconds);
}

void UseSleepCountingVfs() {
    if (g_systemVfs == nullptr) {
        g_systemVfs = sqlite3_vfs_find(nullptr);
        // Copying the whole struct keeps every other method of the system VFS; only the name and
        // xSleep differ.
        g_countingVfs = *g_systemVfs;
        g_countingVfs.zName = "sleep-counting";
        g_countingVfs.xSleep = CountingSleep;
        // The second argument 1 makes it the default VFS, so connections opened afterwards use it,
        // including those CRegUtil opens.
        sqlite3_vfs_register(&g_countingVfs, 1);
    }
}

class CRegUtilTest : public testing::Test {
protected:
    std::string StorePath() const { return m_dir.File("config/morvane/registry.db"); }
    std::string Get(const std::string& subKey, const std::string& name) const {
        return m_reg.GetCStringRegSZValue(HKEY_CURRENT_USER, subKey, name);
    }
    int Save(const std::string& subKey, const std::string& name, const std::string& text) const {
        return m_reg.SaveCStringRegSZValue(HKEY_CURRENT_USER, subKey, name, text);
    }

    // Members are built in declaration order, so m_config can use m_dir's path and m_reg is
    // created after XDG_CONFIG_HOME is set. On destruction the variable is restored before the
    // folder is removed.
    TempDir m_dir;
    // The store's folder does not exist until the first use.
    ScopedEnv m_config{"XDG_CONFIG_HOME", m_dir.File("config")};
    CRegUtil m_reg;
};

}  // namespace

TEST_F(CRegUtilTest, TextComesBackAsSaved) {
    // The texts cover empty text, backslashes and quotes, non-ASCII UTF-8 and 100000 bytes; the
    // trace shows only the first 40 characters.
    const std::string texts[] = {
        "c", "", "q", "C:\\Videos\\\"odd\" name", "vidéo ✓", std::string(100000, 'x')};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 40));
        EXPECT_EQ(Save(kKey, "OptCode", text), 0);
        EXPECT_EQ(Get(kKey, "OptCode"), text);
    }
    // The string holds 5 bytes with a NUL at index 2, yet only "ab" comes back.
    EXPECT_EQ(Save(kKey, "OptCode", std::string("ab\0cd", 5)), 0);
    EXPECT_EQ(Get(kKey, "OptCode"), "ab") << "text ends at its first NUL";
    // Text values carry type 1 in the store.
    EXPECT_EQ(RawStore(StorePath()).Scalar("SELECT type FROM reg_values WHERE name = 'OptCode'"),
              "1");
}

TEST_F(CRegUtilTest, KeysAndValuesAreFoundWhateverTheirCase) {
    ASSERT_EQ(Save(kKey, "OptCode", "c"), 0);
    EXPECT_EQ(Get("SOFTWARE\\morvane\\CONVERT", "optcode"), "c");
    // A second save spelled differently updates the same value instead of adding one. It also
    // creates Sub under the same key.
    ASSERT_EQ(Save("software\\MORVANE\\convert", "OPTCODE", "q"), 0);
    ASSERT_EQ(Save("software\\MORVANE\\convert\\Sub", "X", "x"), 0);
    EXPECT_EQ(Get(kKey, "OptCode"), "q") << "one value, whatever the spelling";

    // Names keep the spelling of the write that created them.
    std::vector<std::string> names;
    // The count returned is the number of names appended, 1 each time, so names collects both
    // calls' results. The first save's spelling is the one listed.
    EXPECT_EQ(m_reg.EnumAllSubNode(HKEY_CURRENT_USER, "Software", names), 1);
    EXPECT_EQ(m_reg.EnumAllSubNode(HKEY_CURRENT_USER, kKey, names), 1);
    EXPECT_EQ(names, (std::vector<std::string>{"Morvane", "Sub"}));
    // The value name stays as first written, even after the "OPTCODE" save.
    EXPECT_EQ(RawStore(StorePath()).Scalar("SELECT name FROM reg_values WHERE type = 1"),
              "OptCode");

    // Empty key names are skipped, so stray separators name the same key.
    EXPECT_EQ(Get("\\Software\\\\Morvane\\Convert\\", "OptCode"), "q");
}

TEST_F(CRegUtilTest, MissingDataAndTheDefaultValue) {
    ASSERT_EQ(Save(kKey, "OptCode", "c"), 0);
    // An empty value name is the key's default value, and an empty subKey is the root itself.
    ASSERT_EQ(Save(kKey, "", "default"), 0);
    ASSERT_EQ(Save("", "Top", "top"), 0);
    // Values do not show through other keys: "Top" at the root is absent under Software, and
    // OptCode is absent in a child of kKey.
    const struct {
        std::string subKey;
        std::string name;
        std::string expected;
    } rows[] = {
        {kKey, "", "default"},
        {kKey, "OptCode", "c"},
        {kKey, "Missing", ""},
        {"Software\\Missing", "OptCode", ""},
        {"", "Top", "top"},
        {"Software", "Top", ""},
        {kKey + "\\Deeper", "OptCode", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.subKey + " / " + row.name);
        EXPECT_EQ(Get(row.subKey, row.name), row.expected);
    }
    // A root handle other than HKEY_CURRENT_USER sees none of the values saved above.
    const HKEY otherRoot = static_cast<HKEY>(0x80000002u);
    EXPECT_EQ(m_reg.GetCStringRegSZValue(otherRoot, kKey, "OptCode"), "")
        << "each root is a tree of its own";
}

TEST_F(CRegUtilTest, StoreIsCreatedPrivateInAMissingFolder) {
    // ScopedEnv only sets the variable; the first save must create config/morvane itself.
    ASSERT_FALSE(fs::exists(m_dir.File("config")));
    ASSERT_EQ(Save(kKey, "OptCode", "c"), 0);
    ASSERT_TRUE(fs::is_regular_file(StorePath()));
    // The file must be 0600 and its folder 0700. WAL mode lets readers go on while another
    // connection writes, which the locking test relies on.
    EXPECT_EQ(fs::status(StorePath()).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(m_dir.File("config/morvane")).permissions() & fs::perms::all,
              fs::perms::owner_all);
    EXPECT_EQ(RawStore(StorePath()).Scalar("PRAGMA journal_mode"), "wal");
}

TEST_F(CRegUtilTest, NumbersAndBytesKeepTheirTypeAndFourBytes) {
    // A DWORD is stored as type 4 in 4 little-endian bytes: 0x11223344 becomes 44 33 22 11.
    ASSERT_EQ(m_reg.SaveRegDwordValue(HKEY_CURRENT_USER, kKey, "Count", 0x11223344u), 0);
    const unsigned char bytes[] = {0x01, 0x00, 0xFF, 0x7F, 0xAA};
    // The buffer holds 5 bytes, but only the first 4 are stored, as type 3.
    ASSERT_EQ(m_reg.SaveRegBinaryValue(HKEY_CURRENT_USER, kKey, "Bytes", bytes), 0);
    const RawStore raw(StorePath());
    EXPECT_EQ(raw.Scalar("SELECT type FROM reg_values WHERE name = 'Count'"), "4");
    EXPECT_EQ(raw.Scalar("SELECT data FROM reg_values WHERE name = 'Count'"), "\x44\x33\x22\x11");
    EXPECT_EQ(raw.Scalar("SELECT type FROM reg_values WHERE name = 'Bytes'"), "3");
    EXPECT_EQ(raw.Scalar("SELECT data FROM reg_values WHERE name = 'Bytes'"),
              std::string("\x01\x00\xFF\x7F", 4));

    std::uint32_t number = 0;
    EXPECT_EQ(m_reg.GetRegDwordValue(HKEY_CURRENT_USER, kKey, "Count", &number), 0);
    EXPECT_EQ(number, 0x11223344u);
    unsigned char buffer[6];
    // The 0xEE fill shows how many bytes a read writes: here 4, leaving the last two untouched.
    std::fill(std::begin(buffer), std::end(buffer), 0xEE);
    EXPECT_EQ(m_reg.GetRegBinaryValue(HKEY_CURRENT_USER, kKey, "Bytes", buffer), 0);
    EXPECT_EQ(std::vector<unsigned char>(buffer, buffer + 6),
              (std::vector<unsigned char>{0x01, 0x00, 0xFF, 0x7F, 0xEE, 0xEE}));

    // The stored type is not checked; a read never writes more than 4 bytes.
    ASSERT_EQ(Save(kKey, "Long", "abcdefgh"), 0);
    std::fill(std::begin(buffer), std::end(buffer), 0xEE);
    // Reading 8 bytes of text as binary copies only "abcd".
    m_reg.GetRegBinaryValue(HKEY_CURRENT_USER, kKey, "Long", buffer);
    EXPECT_EQ(std::string(buffer, buffer + 6), "abcd\xEE\xEE");
    ASSERT_EQ(Save(kKey, "Short", "c"), 0);
    // The sentinel shows that only the stored length is copied: 'c' is 0x63, so 0xAABBCCDD becomes
    // 0xAABBCC63.
    number = 0xAABBCCDDu;
    m_reg.GetRegDwordValue(HKEY_CURRENT_USER, kKey, "Short", &number);
    EXPECT_EQ(number, 0xAABBCC63u) << "a 1-byte value replaces the low byte only";

    number = 7;
    // A missing value still returns 0 and leaves the output as it was. Null output pointers also
    // return 0, while saving from a null buffer fails.
    EXPECT_EQ(m_reg.GetRegDwordValue(HKEY_CURRENT_USER, kKey, "Missing", &number), 0);
    EXPECT_EQ(number, 7u);
    EXPECT_EQ(m_reg.GetRegDwordValue(HKEY_CURRENT_USER, kKey, "Count", nullptr), 0);
    EXPECT_EQ(m_reg.GetRegBinaryValue(HKEY_CURRENT_USER, kKey, "Bytes", nullptr), 0);
    EXPECT_NE(m_reg.SaveRegBinaryValue(HKEY_CURRENT_USER, kKey, "Bytes", nullptr), 0);
}

TEST_F(CRegUtilTest, EnumerationsAppendSubkeysInNameOrder) {
    // "beta\\Child" goes under the key saved as "Beta" because matching ignores case, so kKey
    // gains four direct subkeys, not five.
    for (const char* name : {"Gamma", "alpha", "Beta", "ALPS", "beta\\Child"}) {
        ASSERT_EQ(Save(kKey + "\\" + name, "v", "1"), 0);
    }
    std::vector<std::string> names = {"kept"};
    EXPECT_EQ(m_reg.EnumAllSubNode(HKEY_CURRENT_USER, kKey, names), 4);
    // New names are appended after "kept". The order ignores case: "alpha" sorts before "ALPS"
    // because 'h' comes before 's', then "Beta" and "Gamma".
    EXPECT_EQ(names, (std::vector<std::string>{"kept", "alpha", "ALPS", "Beta", "Gamma"}));

    const struct {
        std::string prefix;
        std::vector<std::string> expected;
    } rows[] = {
        {"", {"alpha", "ALPS", "Beta", "Gamma"}},
        {"al", {"alpha"}},
        {"AL", {"ALPS"}},
        {"Beta", {"Beta"}},
        {"x", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.prefix);
        std::vector<std::string> found;
        EXPECT_EQ(m_reg.EnumSpecialKey(HKEY_CURRENT_USER, kKey, row.prefix, found),
                  static_cast<int>(row.expected.size()));
        EXPECT_EQ(found, row.expected);
    }
    std::vector<std::string> none;
    // A missing key and a key without subkeys both return 0 and append nothing.
    EXPECT_EQ(m_reg.EnumAllSubNode(HKEY_CURRENT_USER, "Software\\Missing", none), 0);
    EXPECT_EQ(m_reg.EnumAllSubNode(HKEY_CURRENT_USER, kKey + "\\Gamma", none), 0);
    EXPECT_TRUE(none.empty());
}

TEST_F(CRegUtilTest, CorruptStoreReadsEmptyAndRefusesWrites) {
    fs::create_directories(m_dir.File("config/morvane"));
    std::string garbage;
    // About 8 KB of repeated text, which SQLite cannot open as a database.
    while (garbage.size() < 8192) {
        garbage += "this is not a registry store. ";
    }
    m_dir.Write("config/morvane/registry.db", garbage);

    // A corrupt store reads as empty, and each save returns nonzero without overwriting the file.
    EXPECT_EQ(Get(kKey, "OptCode"), "");
    EXPECT_NE(Save(kKey, "OptCode", "c"), 0);
    EXPECT_NE(m_reg.SaveRegDwordValue(HKEY_CURRENT_USER, kKey, "Count", 1), 0);
    std::uint32_t number = 7;
    EXPECT_EQ(m_reg.GetRegDwordValue(HKEY_CURRENT_USER, kKey, "Count", &number), 0);
    EXPECT_EQ(number, 7u);
    std::vector<std::string> names;
    EXPECT_EQ(m_reg.EnumAllSubNode(HKEY_CURRENT_USER, "", names), 0);
    std::ifstream in(StorePath(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), garbage)
        << "the user's file is left for them to look at";

    // Once it is moved away, a fresh store takes its place.
    fs::rename(StorePath(), StorePath() + ".broken");
    EXPECT_EQ(Save(kKey, "OptCode", "c"), 0);
    EXPECT_EQ(Get(kKey, "OptCode"), "c");
}

TEST_F(CRegUtilTest, WriteWaitsWhileAnotherProcessHoldsTheStore) {
    UseSleepCountingVfs();
    // The store must exist before the child's RawStore opens it, since RawStore cannot create it.
    ASSERT_EQ(Save(kKey, "OptCode", "old"), 0);
    int ready[2];
    int release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    // The child takes the write lock with BEGIN IMMEDIATE, reports over the ready pipe, waits for
    // a byte on the release pipe, then commits. It exits 1 if any step fails.
    const pid_t holder = Fork([&] {
        const RawStore raw(StorePath());
        const bool held = raw.Exec("BEGIN IMMEDIATE") == SQLITE_OK;
        const char signal = held ? '1' : '0';
        char go = 0;
        if (write(ready[1], &signal, 1) != 1 || !held || read(release[0], &go, 1) != 1) {
            return 1;
        }
        return raw.Exec("COMMIT") == SQLITE_OK ? 0 : 1;
    });
    char signal = 0;
    ASSERT_EQ(read(ready[0], &signal, 1), 1);
    // A '0' means the child could not take the lock, so the rest of the test would prove nothing.
    ASSERT_EQ(signal, '1');

    EXPECT_EQ(Get(kKey, "OptCode"), "old") << "readers go on while another process writes";
    // Reset after the read, because every connection on the default VFS adds to the count.
    g_sleeps = 0;
    int saved = -1;
    std::thread writer([&] { saved = Save(kKey, "OptCode", "new"); });
    // The holder lets go only once the write has found the store locked and waits for it.
    EXPECT_TRUE(WaitUntil([] { return g_sleeps.load() > 0; }));
    // Releasing only after a sleep was counted proves the save actually met the lock, rather than
    // finishing before the child held it.
    EXPECT_EQ(write(release[1], "1", 1), 1);
    writer.join();
    EXPECT_EQ(saved, 0) << "the write waits for the lock instead of failing";
    EXPECT_EQ(Get(kKey, "OptCode"), "new");
    // Also reaps the child, so no zombie outlives the test.
    EXPECT_EQ(ExitCode(holder), 0);
    for (const int fd : {ready[0], ready[1], release[0], release[1]}) {
        close(fd);
    }
}

TEST_F(CRegUtilTest, TwoProcessesWritingOneValueNeverTearIt) {
    // Both writers and the reader start on a store that does not exist yet.
    constexpr int kWrites = 150;
    // For example, stamp('a', 7) is 200 'a' characters followed by ":7".
    const auto stamp = [](char letter, int index) {
        return std::string(200, letter) + ":" + std::to_string(index);
    };
    const auto writer = [&](char letter) {
        return [&, letter] {
            // Each child creates its own CRegUtil after the fork, so nothing is shared with the
            // parent's instance.
            const CRegUtil reg;
            for (int i = 0; i < kWrites; ++i) {
                if (reg.SaveCStringRegSZValue(HKEY_CURRENT_USER, kKey, "OptCode",
                                              stamp(letter, i)) != 0) {
                    return 1;
                }
            }
            return 0;
        };
    };
    // Both writers start on a store that does not yet exist, so either may be the one to create
    // it.
    std::vector<pid_t> writers = {Fork(writer('a')), Fork(writer('b'))};

    std::map<char, int> latest = {{'a', -1}, {'b', -1}};
    int reads = 0;
    while (!writers.empty()) {
        const std::string value = Get(kKey, "OptCode");
        ++reads;
        if (!value.empty()) {
            const char letter = value[0];
            // The index starts after the 200 letters and the colon. The min keeps a short value
            // from pointing past its end, and comparing the whole value to a rebuilt stamp catches
            // any mix of two writes.
            const int index = std::atoi(value.c_str() + std::min<std::size_t>(201, value.size()));
            ASSERT_TRUE(latest.count(letter) == 1 && value == stamp(letter, index))
                << "torn value: " << value;
            // Each writer's indices only rise, so a read must never see an older stamp than one
            // already seen.
            EXPECT_GE(index, latest[letter]) << "a reader never goes back in time";
            latest[letter] = index;
        }
        // Reaps finished writers without blocking; the loop ends once both have exited.
        std::erase_if(writers, [](pid_t pid) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) != pid) {
                return false;
            }
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a write failed";
            return true;
        });
    }
    const std::string last = Get(kKey, "OptCode");
    // The final value is the last stamp of whichever writer finished later.
    EXPECT_TRUE(last == stamp('a', kWrites - 1) || last == stamp('b', kWrites - 1)) << last;
    EXPECT_EQ(RawStore(StorePath()).Scalar("PRAGMA integrity_check"), "ok");
    // More than one read shows the polling overlapped the writes instead of running after them.
    EXPECT_GT(reads, 1);
}
