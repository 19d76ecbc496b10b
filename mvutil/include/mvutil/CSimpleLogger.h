#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "mvutil/Export.h"

class TimeBean;

namespace mvutil::posix {
class LogFile;
}

// The level of a message. A message is written when its level is at or above the threshold,
// which is 1 (everything) or 4 (errors only).
enum LOG_LEVEL : std::int32_t {
    LOG_INFO = 1,
    LOG_NOTICE = 2,
    LOG_WARNING = 3,
    LOG_ERROR = 4,
};

// The program's diagnostic log, a process-wide singleton. The main log is
// "<base name>.YYYY-MM-DD hh-mm-ss.log" in the log folder, named after the moment it was
// opened, one line per message ending in "\r\n"; a command message goes alone into a
// "command.YYYY-MM-DD hh-mm-ss.log" of its own, ending in "\n". The log folder is the one set
// by SetLogDirectory, else <program folder>/log, or $XDG_STATE_HOME/morvane/log when the
// program folder is not writable; it is created on first use.
//
// Every operation may be called from any thread: calls take turns, and each line reaches the
// file in one piece, also when another process logs into the same file.
class MVUTIL_API CSimpleLogger {
public:
    // Creates the instance on the first call: base name "converter", threshold 1, no file yet.
    static CSimpleLogger* GetInstance();
    // Closes the main log and destroys the instance; the next GetInstance starts afresh.
    static void Release();
    // Takes effect for files opened afterwards; an empty folder restores the default.
    static void SetLogDirectory(const std::string& directory);
    // The clock that names the files and stamps the lines, in seconds since 1970-01-01 UTC;
    // null restores the system's. A test moves its own clock on instead of waiting for a second.
    static void SetClock(std::int64_t (*secondsNow)());

    // Threshold 1 when the flag is non-zero, 4 when it is zero.
    void SetDefaultLevel(int flag);
    // 1 when a message of the level would be written.
    int GetIsLogger(LOG_LEVEL level);
    // Continues the main log in the named file of the log folder, emptying it first.
    void ChangeLogFile(const std::string& fileName);
    // Writes the text as one line, prefixed with "[hh:mm:ss] " when timeStamp is set, into the
    // main log, or into a command log of its own when command is set.
    void Logger(const std::string& text, LOG_LEVEL level, bool command, bool timeStamp);

    static std::string m_path;

private:
    friend struct std::default_delete<CSimpleLogger>;

    CSimpleLogger();
    ~CSimpleLogger();
    // The instance owns its open file, so it is never copied.
    CSimpleLogger(const CSimpleLogger&) = delete;
    CSimpleLogger& operator=(const CSimpleLogger&) = delete;

    // Opens (or reopens) the main log file.
    void Init();
    // Sets m_path when it is empty and creates the folder when it is missing.
    static void PrepareLogDirectory();
    // The logger's clock's present moment.
    static TimeBean Now();
    // The time-stamped file name for the base name; empty means the instance's.
    std::string GetLogFilename(const std::string& name) const;

    std::string m_name;
    std::string m_fileName;
    std::int32_t m_level;
    std::unique_ptr<mvutil::posix::LogFile> m_file;
    static std::int64_t (*m_clock)();
};
