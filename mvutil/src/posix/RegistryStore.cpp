#include "posix/RegistryStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "posix/FileDescriptor.h"
#include "posix/FileSystem.h"
#include "posix/UserFolders.h"

namespace mvutil::posix {

const int kRegistryInvalidArgument = SQLITE_MISUSE;

namespace {

// Long enough to outlast another process's write; a write that still finds the store locked
// returns SQLITE_BUSY.
constexpr int kBusyTimeoutMs = 5000;
constexpr int kRetryMs = 10;

// A root's row has parent 0 and the root's number as its name; ids start at 1. Names compare
// ignoring ASCII case and keep the spelling of the write that created them. Writers create the
// tables within their transaction; a reader of a store without them finds nothing, and so never
// needs the write lock.
constexpr const char* kCreateSchema =
    "CREATE TABLE IF NOT EXISTS reg_keys("
    " id INTEGER PRIMARY KEY,"
    " parent INTEGER NOT NULL,"
    " name TEXT NOT NULL COLLATE NOCASE,"
    " UNIQUE(parent, name));"
    "CREATE TABLE IF NOT EXISTS reg_values("
    " key INTEGER NOT NULL,"
    " name TEXT NOT NULL COLLATE NOCASE,"
    " type INTEGER NOT NULL,"
    " data BLOB NOT NULL,"
    " PRIMARY KEY(key, name)) WITHOUT ROWID;";
constexpr const char* kSelectKey = "SELECT id FROM reg_keys WHERE parent = ?1 AND name = ?2";
constexpr const char* kInsertKey =
    "INSERT INTO reg_keys(parent, name) VALUES(?1, ?2) ON CONFLICT DO NOTHING";
constexpr const char* kSelectValue = "SELECT data FROM reg_values WHERE key = ?1 AND name = ?2";
constexpr const char* kUpsertValue =
    "INSERT INTO reg_values(key, name, type, data) VALUES(?1, ?2, ?3, ?4)"
    " ON CONFLICT(key, name) DO UPDATE SET type = excluded.type, data = excluded.data";
constexpr const char* kSelectSubKeys = "SELECT name FROM reg_keys WHERE parent = ?1 ORDER BY name";

struct DatabaseCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

// One connection per process, opened on first use and kept, so a poll of a value costs a few
// prepared-statement steps.
class Connection {
public:
    static int Open(const std::string& path, std::unique_ptr<Connection>& connection);

    // True while the connection is this process's own and still names the file at the path; a
    // store replaced or removed by someone else is opened afresh.
    bool Serves(const std::string& path) const {
        struct stat info {};
        return IsOwnedHere() && path == m_path && stat(path.c_str(), &info) == 0 &&
               info.st_dev == m_device && info.st_ino == m_inode;
    }
    bool IsOwnedHere() const { return m_pid == getpid(); }
    int Exec(const char* sql) { return sqlite3_exec(m_db.get(), sql, nullptr, nullptr, nullptr); }
    // The statement of the text, prepared once per connection; the texts are the constants above.
    sqlite3_stmt* Prepare(const char* sql, int& rc);

private:
    std::unique_ptr<sqlite3, DatabaseCloser> m_db;  // first member: closed after the statements
    std::map<const char*, std::unique_ptr<sqlite3_stmt, StatementFinalizer>> m_statements;
    std::string m_path;
    pid_t m_pid = 0;
    dev_t m_device = 0;
    ino_t m_inode = 0;
};

sqlite3_stmt* Connection::Prepare(const char* sql, int& rc) {
    auto& slot = m_statements[sql];
    if (!slot) {
        sqlite3_stmt* statement = nullptr;
        rc =
            sqlite3_prepare_v3(m_db.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
        slot.reset(statement);
        if (rc != SQLITE_OK) {
            m_statements.erase(sql);
            return nullptr;
        }
    }
    rc = SQLITE_OK;
    return slot.get();
}

// One use of a cached statement, reset for the next use when it ends.
class Query {
public:
    Query(Connection& connection, const char* sql) : m_statement(connection.Prepare(sql, m_rc)) {}
    ~Query() {
        if (m_statement != nullptr) {
            sqlite3_reset(m_statement);
            sqlite3_clear_bindings(m_statement);
        }
    }
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    Query& Bind(int index, sqlite3_int64 number) {
        if (m_rc == SQLITE_OK) {
            m_rc = sqlite3_bind_int64(m_statement, index, number);
        }
        return *this;
    }
    Query& BindText(int index, const std::string& text) {
        if (m_rc == SQLITE_OK) {
            m_rc = sqlite3_bind_text64(m_statement, index, text.data(), text.size(),
                                       SQLITE_TRANSIENT, SQLITE_UTF8);
        }
        return *this;
    }
    Query& BindBlob(int index, const std::string& bytes) {
        if (m_rc == SQLITE_OK) {
            m_rc = sqlite3_bind_blob64(m_statement, index, bytes.data(), bytes.size(),
                                       SQLITE_TRANSIENT);
        }
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE, or the error code.
    int Step() { return m_rc != SQLITE_OK ? m_rc : sqlite3_step(m_statement); }
    sqlite3_int64 Number(int column) const { return sqlite3_column_int64(m_statement, column); }
    std::string Bytes(int column) const {
        const void* data = sqlite3_column_blob(m_statement, column);
        const int size = sqlite3_column_bytes(m_statement, column);
        return data != nullptr ? std::string(static_cast<const char*>(data), size) : std::string();
    }

private:
    int m_rc = SQLITE_OK;
    sqlite3_stmt* m_statement;
};

int Connection::Open(const std::string& path, std::unique_ptr<Connection>& connection) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos || !MakeDirectories(path.substr(0, slash), 0700)) {
        return SQLITE_CANTOPEN;
    }
    auto opened = std::make_unique<Connection>();
    {
        // Created here rather than by SQLite so that it is private from the start; the journal
        // files SQLite adds take the database file's mode. This descriptor is closed before
        // SQLite takes any lock, since closing any descriptor of a file drops the process's
        // record locks on it.
        FileDescriptor fd(open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
        struct stat info {};
        if (!fd.IsOpen() || fstat(fd.Get(), &info) != 0) {
            return SQLITE_CANTOPEN;
        }
        if ((info.st_mode & 077) != 0) {
            fchmod(fd.Get(), 0600);
        }
        opened->m_device = info.st_dev;
        opened->m_inode = info.st_ino;
    }
    sqlite3* db = nullptr;
    int rc =
        sqlite3_open_v2(path.c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    opened->m_db.reset(db);
    if (rc != SQLITE_OK) {
        return rc;
    }
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // WAL lets readers go on while another process writes; FULL syncs each commit, so a
    // returned 0 means the value is on disk. Switching a new store to WAL needs a lock that
    // SQLite does not wait for, so the switch is tried again while another process holds it.
    for (int waited = 0;; waited += kRetryMs) {
        rc = opened->Exec("PRAGMA journal_mode=WAL");
        if (rc != SQLITE_BUSY || waited >= kBusyTimeoutMs) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kRetryMs));
    }
    if (rc == SQLITE_OK) {
        rc = opened->Exec("PRAGMA synchronous=FULL");
    }
    if (rc != SQLITE_OK) {
        return rc;
    }
    opened->m_path = path;
    opened->m_pid = getpid();
    connection = std::move(opened);
    return SQLITE_OK;
}

// A write transaction, rolled back unless committed.
class Transaction {
public:
    explicit Transaction(Connection& connection)
        : m_connection(connection), m_rc(connection.Exec("BEGIN IMMEDIATE")) {}
    ~Transaction() {
        if (m_rc == SQLITE_OK && !m_done) {
            m_connection.Exec("ROLLBACK");
        }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    int Begun() const { return m_rc; }
    int Commit() {
        m_done = true;
        const int rc = m_connection.Exec("COMMIT");
        if (rc != SQLITE_OK) {
            m_connection.Exec("ROLLBACK");
        }
        return rc;
    }

private:
    Connection& m_connection;
    int m_rc;
    bool m_done = false;
};

// The child key's id, creating the key when asked. SQLITE_OK when found, SQLITE_NOTFOUND when
// missing, else the error.
int ChildKey(Connection& connection, sqlite3_int64 parent, const std::string& name, bool create,
             sqlite3_int64& id) {
    if (create) {
        const int rc = Query(connection, kInsertKey).Bind(1, parent).BindText(2, name).Step();
        if (rc != SQLITE_DONE) {
            return rc;
        }
    }
    Query select(connection, kSelectKey);
    const int rc = select.Bind(1, parent).BindText(2, name).Step();
    if (rc == SQLITE_ROW) {
        id = select.Number(0);
        return SQLITE_OK;
    }
    return rc == SQLITE_DONE ? SQLITE_NOTFOUND : rc;
}

int ResolveKey(Connection& connection, const RegistryKey& key, bool create, sqlite3_int64& id) {
    int rc = ChildKey(connection, 0, std::to_string(key.root), create, id);
    for (auto name = key.names.begin(); rc == SQLITE_OK && name != key.names.end(); ++name) {
        rc = ChildKey(connection, id, *name, create, id);
    }
    return rc;
}

std::mutex g_mutex;

// The process's connection. A child made by fork inherits its parent's: that one is neither
// used nor closed there, since closing it would also drop locks and journal state the parent
// relies on.
struct ConnectionSlot {
    std::unique_ptr<Connection> connection;
    ~ConnectionSlot() { Forget(); }
    void Forget() {
        if (connection && !connection->IsOwnedHere()) {
            static_cast<void>(connection.release());
        }
        connection.reset();
    }
} g_slot;

// Runs the work on the process's connection under the process's lock (one connection serves
// one transaction at a time); the result of a failed open otherwise.
template <typename Work>
int WithConnection(Work&& work) {
    const std::lock_guard<std::mutex> lock(g_mutex);
    const std::string path = RegistryStorePath();
    if (!g_slot.connection || !g_slot.connection->Serves(path)) {
        g_slot.Forget();
        const int rc = Connection::Open(path, g_slot.connection);
        if (rc != SQLITE_OK) {
            g_slot.connection.reset();
            return rc;
        }
    }
    return work(*g_slot.connection);
}

}  // namespace

std::string RegistryStorePath() {
    return BaseDirectory("XDG_CONFIG_HOME", ".config") + "/morvane/registry.db";
}

bool ReadRegistryValue(const RegistryKey& key, const std::string& valueName, std::string& data) {
    const int rc = WithConnection([&](Connection& connection) {
        sqlite3_int64 id = 0;
        int result = ResolveKey(connection, key, false, id);
        if (result != SQLITE_OK) {
            return result;
        }
        Query select(connection, kSelectValue);
        result = select.Bind(1, id).BindText(2, valueName).Step();
        if (result != SQLITE_ROW) {
            return result == SQLITE_DONE ? SQLITE_NOTFOUND : result;
        }
        data = select.Bytes(0);
        return SQLITE_OK;
    });
    return rc == SQLITE_OK;
}

int WriteRegistryValue(const RegistryKey& key, const std::string& valueName, int type,
                       const std::string& data) {
    return UpdateRegistryValue(key, valueName, type, [&data](const std::string&) { return data; });
}

int UpdateRegistryValue(const RegistryKey& key, const std::string& valueName, int type,
                        const std::function<std::string(const std::string&)>& change) {
    const int rc = WithConnection([&](Connection& connection) {
        // An immediate transaction holds the store's write lock from the read on.
        Transaction transaction(connection);
        if (transaction.Begun() != SQLITE_OK) {
            return transaction.Begun();
        }
        int result = connection.Exec(kCreateSchema);
        sqlite3_int64 id = 0;
        if (result == SQLITE_OK) {
            result = ResolveKey(connection, key, true, id);
        }
        if (result != SQLITE_OK) {
            return result;
        }
        std::string old;
        {
            Query select(connection, kSelectValue);
            result = select.Bind(1, id).BindText(2, valueName).Step();
            if (result == SQLITE_ROW) {
                old = select.Bytes(0);
            } else if (result != SQLITE_DONE) {
                return result;
            }
        }
        const std::string data = change(old);
        result = Query(connection, kUpsertValue)
                     .Bind(1, id)
                     .BindText(2, valueName)
                     .Bind(3, type)
                     .BindBlob(4, data)
                     .Step();
        return result == SQLITE_DONE ? transaction.Commit() : result;
    });
    return rc;
}

bool ListRegistrySubKeys(const RegistryKey& key, std::vector<std::string>& names) {
    const int rc = WithConnection([&](Connection& connection) {
        sqlite3_int64 id = 0;
        int result = ResolveKey(connection, key, false, id);
        if (result != SQLITE_OK) {
            return result;
        }
        Query select(connection, kSelectSubKeys);
        select.Bind(1, id);
        std::vector<std::string> found;
        while ((result = select.Step()) == SQLITE_ROW) {
            found.push_back(select.Bytes(0));
        }
        if (result != SQLITE_DONE) {
            return result;
        }
        names.insert(names.end(), found.begin(), found.end());
        return SQLITE_OK;
    });
    return rc == SQLITE_OK;
}

}  // namespace mvutil::posix
