#include "encoder/FailureReason.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <set>
#include <string_view>
#include <utility>

#include "encoder/FfmpegLogLine.h"

namespace {

// ffmpeg's words after a failure that name no cause of their own: the cause was on an earlier
// line.
constexpr std::array<std::string_view, 4> kGenericStarts = {
    "Conversion failed!", "Error initializing output stream", "Error while filtering",
    "Nothing was written into output file"};
// How ffmpeg starts an error in writing a packet to the output.
constexpr std::string_view kWriteFailure = "av_interleaved_write_frame()";

// The media libraries' own error texts, beside the system's.
constexpr std::array<std::string_view, 14> kLibraryErrors = {
    "Invalid data found when processing input",
    "End of file",
    "Decoder not found",
    "Encoder not found",
    "Demuxer not found",
    "Muxer not found",
    "Protocol not found",
    "Option not found",
    "Stream not found",
    "Filter not found",
    "Bitstream filter not found",
    "Internal bug, should not have happened",
    "Immediate exit requested",
    "Not yet implemented in FFmpeg, patches welcome"};

const std::set<std::string>& SystemErrors() {
    static const std::set<std::string> texts = [] {
        std::set<std::string> all(kLibraryErrors.begin(), kLibraryErrors.end());
        // The C library's texts, as ffmpeg prints them for -errno codes.
        for (int code = 1; code < 134; ++code) {
            const char* text = std::strerror(code);
            if (text != nullptr && std::strncmp(text, "Unknown error", 13) != 0) {
                all.insert(text);
            }
        }
        return all;
    }();
    return texts;
}

bool StartsWithAny(const std::string& text, const std::array<std::string_view, 4>& starts) {
    return std::any_of(starts.begin(), starts.end(),
                       [&text](std::string_view start) { return text.rfind(start, 0) == 0; });
}

// A line's own words, without trailing spaces and the dashes ffmpeg leaves at the end of some.
std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '-')) {
        text.pop_back();
    }
    return text;
}

}  // namespace

FailureReason::FailureReason(std::string writtenPath) : m_writtenPath(std::move(writtenPath)) {}

std::string FailureReason::SystemCause(const std::string& message) {
    const std::size_t colon = message.rfind(": ");
    std::string tail = colon == std::string::npos ? message : message.substr(colon + 2);
    tail = Trimmed(tail);
    return SystemErrors().count(tail) != 0 ? tail : std::string();
}

void FailureReason::TakeLine(const FfmpegLogLine& line) {
    const std::string& message = line.message;
    if (!line.IsError() || Trimmed(message).empty()) {
        return;
    }
    ++m_errorCount;
    if (m_firstError.empty()) {
        m_firstError = message;
    }
    if ((!m_writtenPath.empty() && message.find(m_writtenPath) != std::string::npos) ||
        message.rfind(kWriteFailure, 0) == 0) {
        m_outputError = message;
    }
    const std::string cause = SystemCause(message);
    if (!cause.empty()) {
        if (m_systemError.empty()) {
            m_systemError = cause;
        }
    } else if (StartsWithAny(message, kGenericStarts)) {
        m_generic = Trimmed(message);
    } else {
        m_specific = message;
    }
}

std::string FailureReason::Describe(int exitCode, int termSignal) const {
    // ffmpeg's own words say why; a signal after them (an abort on a failed check, most often)
    // is only how it ended.
    std::string words;
    if (!m_outputError.empty()) {
        const std::string cause = SystemCause(m_outputError);
        words = cause.empty() ? m_outputError : cause;
    }
    for (const std::string* reason : {&m_systemError, &m_specific, &m_generic}) {
        if (words.empty() && !reason->empty()) {
            words = *reason;
        }
    }
    if (termSignal != 0) {
        const std::string killed = "killed by signal " + std::to_string(termSignal);
        return words.empty() ? "ffmpeg was " + killed : words + " (ffmpeg was then " + killed + ")";
    }
    if (!words.empty()) {
        return words;
    }
    return exitCode == 0 ? std::string("ffmpeg wrote no output")
                         : "ffmpeg exited with status " + std::to_string(exitCode);
}
