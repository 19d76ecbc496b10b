#pragma once

#include <string>

struct FfmpegLogLine;

// Why a run of ffmpeg failed, from the lines it wrote (each with its log level). The reason is
// the most telling error-level line: a system error ("No space left on device") wins over any
// other line, a specific line over ffmpeg's generic closing words, and info and statistics
// lines never count. With no such line, ffmpeg's exit status or signal is the reason.
class FailureReason {
public:
    // writtenPath: the file ffmpeg writes, so that an error about it is known as one.
    explicit FailureReason(std::string writtenPath = {});

    // One line of ffmpeg's log, in order.
    void TakeLine(const FfmpegLogLine& line);

    // An error about writing the output: ffmpeg may exit 0 after one (a full disk while it
    // writes the trailer), and the file is broken then.
    bool HasOutputError() const { return !m_outputError.empty(); }
    // How many error-level lines there were.
    int GetErrorCount() const { return m_errorCount; }
    // The first error-level line, as it was written; empty when there was none.
    const std::string& GetFirstError() const { return m_firstError; }

    // The reason for a run of ffmpeg that ended with this exit code or signal.
    std::string Describe(int exitCode, int termSignal) const;

    // The system's or the media libraries' words for an error at the end of a line ("...:
    // No space left on device"), or empty when the line ends in none.
    static std::string SystemCause(const std::string& message);

private:
    std::string m_writtenPath;
    std::string m_outputError;  // the last error about the output file
    std::string m_systemError;  // the first system error named by an error-level line
    std::string m_specific;     // the last error-level line that names a cause of its own
    std::string m_generic;      // the last of ffmpeg's generic error lines
    std::string m_firstError;
    int m_errorCount = 0;
};
