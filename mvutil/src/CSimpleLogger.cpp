/*
 * Writes timestamped log lines into a log folder through one process-wide logger, which the first
 * GetInstance creates and Release destroys. The folder path and the clock are static, so they
 * outlast Release and carry over to the next instance. Each public call takes one shared mutex,
 * and Init and PrepareLogDirectory run under it, choosing the folder once, on first use. Ordinary
 * messages go to a file kept open across calls, while command messages go to a separate file
 * opened for each call.
 */
#include "mvutil/CSimpleLogger.h"

#include <mutex>

#include "mvutil/CAppUtil.h"
#include "mvutil/CFileUtil.h"
#include "mvutil/CStringBuilder.h"
#include "mvutil/ProcessSingleton.h"
#include "mvutil/TimeBean.h"
#include "posix/FileSystem.h"
#include "posix/LogFile.h"
#include "posix/UserFolders.h"

namespace {

constexpr std::int32_t kThresholdAll = 1;
constexpr std::int32_t kThresholdErrors = 4;

// Every entry point takes this lock: the window's thread and the encoder reader's thread log
// at once, and the first GetInstance may come from either.
std::mutex& LoggerMutex() {
    static std::mutex mutex;
    return mutex;
}

// The program folder's log/, unless the folder is an installed copy or cannot be written.
std::string DefaultLogDirectory() {
    const std::string app = CAppUtil::GetAppPath();
    // Either an existing writable log/ folder or a writable program folder in which log/ can then
    // be made.
    if (CAppUtil::GetIsInstalledCopy() == 0 && (CFileUtil::GetIsDirectoryCanWrite(app + "/log") ||
                                                CFileUtil::GetIsDirectoryCanWrite(app))) {
        return app + "/log";
    }
    const std::string state = mvutil::posix::BaseDirectory("XDG_STATE_HOME", ".local/state");
    // The parent is made here, with mode 0700, because PrepareLogDirectory creates only the last
    // folder level.
    mvutil::posix::MakeDirectories(state + "/morvane", 0700);
    return state + "/morvane/log";
}

ProcessSingleton<CSimpleLogger>& Instance() {
    static ProcessSingleton<CSimpleLogger> instance;
    return instance;
}

}  // namespace

std::string CSimpleLogger::m_path;
std::int64_t (*CSimpleLogger::m_clock)() = nullptr;

CSimpleLogger* CSimpleLogger::GetInstance() {
    return Instance().Get([] { return std::unique_ptr<CSimpleLogger>(new CSimpleLogger()); });
}

void CSimpleLogger::Release() {
    // A message being written finishes before its file is closed.
    const std::lock_guard<std::mutex> lock(LoggerMutex());
    Instance().Reset();
}

void CSimpleLogger::SetLogDirectory(const std::string& directory) {
    const std::lock_guard<std::mutex> lock(LoggerMutex());
    m_path = directory;
}

void CSimpleLogger::SetClock(std::int64_t (*secondsNow)()) {
    const std::lock_guard<std::mutex> lock(LoggerMutex());
    m_clock = secondsNow;
}

TimeBean CSimpleLogger::Now() {
    // Without a set clock the time comes from TimeBean's default constructor.
    return m_clock != nullptr ? TimeBean(m_clock()) : TimeBean();
}

CSimpleLogger::CSimpleLogger()
    : m_name("converter"),
      m_level(kThresholdAll),
      m_file(std::make_unique<mvutil::posix::LogFile>()) {}

CSimpleLogger::~CSimpleLogger() = default;

void CSimpleLogger::SetDefaultLevel(int flag) {
    const std::lock_guard<std::mutex> lock(LoggerMutex());
    // Nonzero passes every level from 1 up; zero passes only levels from 4 up.
    m_level = flag != 0 ? kThresholdAll : kThresholdErrors;
}

int CSimpleLogger::GetIsLogger(LOG_LEVEL level) {
    const std::lock_guard<std::mutex> lock(LoggerMutex());
    return level >= m_level ? 1 : 0;
}

void CSimpleLogger::ChangeLogFile(const std::string& fileName) {
    const std::lock_guard<std::mutex> lock(LoggerMutex());
    m_fileName = fileName;
    Init();
}

void CSimpleLogger::Logger(const std::string& text, LOG_LEVEL level, bool command, bool timeStamp) {
    const std::lock_guard<std::mutex> lock(LoggerMutex());
    if (level < m_level) {
        return;
    }
    const std::string line = timeStamp ? "[" + Now().GetTimeString() + "] " + text : text;
    if (command) {
        // Each command line opens its file anew under a name carrying the current second, so
        // commands logged in different seconds land in different files; the file closes on return.
        PrepareLogDirectory();
        mvutil::posix::LogFile file;
        if (file.Open(m_path + "/" + GetLogFilename("command"), true)) {
            file.Write(line + "\n");
        }
        return;
    }
    // A file that failed to open is tried again here, under a name stamped with the current time.
    if (!m_file->IsOpen()) {
        Init();
    }
    m_file->Write(line + "\r\n");
}

void CSimpleLogger::Init() {
    m_file->Close();
    PrepareLogDirectory();
    // A name set by ChangeLogFile wins over the default name, which is stamped with the time of
    // this call.
    const std::string name = m_fileName.empty() ? GetLogFilename(m_name) : m_fileName;
    // A file that cannot be opened drops the line; the next message tries again.
    m_file->Open(m_path + "/" + name, true);
}

void CSimpleLogger::PrepareLogDirectory() {
    if (m_path.empty()) {
        m_path = DefaultLogDirectory();
    }
    if (!CFileUtil::GetIsDirectoryExist(m_path)) {
        mvutil::posix::MakeDirectory(m_path);
    }
}

std::string CSimpleLogger::GetLogFilename(const std::string& name) const {
    const TimeBean now = Now();
    return CStringBuilder()
        .AppendEx("%s.%d-%02d-%02d %02d-%02d-%02d.log", (name.empty() ? m_name : name).c_str(),
                  now.GetYear(), now.GetMonth(), now.GetDay(), now.GetHour(), now.GetMinute(),
                  now.GetSecond())
        ->ToCString();
}
