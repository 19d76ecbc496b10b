#include "engine/ConversionProgress.h"

#include <cstdint>

#include "contract/EncoderContract.h"
#include "mvutil/CStringUtil.h"

std::string ConversionProgress::GetOutputPath() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_outputPath;
}

void ConversionProgress::SetOutputPath(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_outputPath = path;
}

int ConversionProgress::ParseProgressLine(const std::string& line) {
    const std::size_t bitrate = line.find(EncoderContract::BITRATE_KEY);
    if (bitrate == std::string::npos || bitrate == 0) {
        return -1;
    }
    const std::size_t time = line.find(EncoderContract::TIME_KEY);
    if (time != std::string::npos && time != 0) {
        const std::size_t start = time + EncoderContract::TIME_KEY.size();
        // "time=" after "bitrate=" leaves nothing between them: the time becomes 0.
        const std::string between =
            start < bitrate ? line.substr(start, bitrate - start) : std::string();
        // Read in the C locale, as the encoder writes it, whatever locale the window switched to.
        SetTime(CStringUtil::ToDouble(between, 0.0));
    }
    return 0;
}

int ConversionProgress::GetPercent() const {
    const std::int64_t scale = static_cast<std::int64_t>(GetDuration() + 1.0);
    if (scale <= 0) {
        return 0;
    }
    const double time = GetTime();
    int percent = 0;
    // A position at or past the scale (a duration the probe underestimated) holds at 99, so
    // only a finished, successful run shows 100.
    if (time >= static_cast<double>(scale)) {
        percent = 99;
    } else if (time > 0) {
        percent = static_cast<int>(time * 100.0 / static_cast<double>(scale));
    }
    if (IsFinished() && GetOutcome() == ConversionOutcome::Succeeded) {
        return 100;
    }
    return percent;
}

ConversionOutcome ConversionProgress::GetOutcome() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_outcome;
}

int ConversionProgress::GetExitStatus() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_exitStatus;
}

std::string ConversionProgress::GetLastErrorLine() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lastErrorLine;
}

void ConversionProgress::SetLastErrorLine(const std::string& line) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lastErrorLine = line;
}

void ConversionProgress::Finish(ConversionOutcome outcome, int exitStatus) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_outcome = outcome;
        m_exitStatus = exitStatus;
    }
    m_finished.store(true, std::memory_order_release);
}
