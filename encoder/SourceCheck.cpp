#include "encoder/SourceCheck.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "media/InputPolicy.h"
#include "media/MediaProbe.h"

SourceCheck::SourceCheck(int probeDeadlineMs) : m_deadlineMs(probeDeadlineMs) {}

int SourceCheck::Read(const std::string& path) {
    if (m_read) {
        return m_result;
    }
    m_read = true;
    m_path = path;
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(path, ignored)) {
        return m_result;
    }
    MediaProbe::Limits limits;
    limits.deadlineMs = m_deadlineMs;
    m_result = MediaProbe::Probe(path, m_info, limits);
    return m_result;
}

OptionTranslator::SourceReader SourceCheck::Reader() {
    return [this](const std::string& path, MediaInfo& info) {
        const int result = Read(path);
        if (result == 0 && path == m_path) {
            info = m_info;
            return 0;
        }
        return result == 0 ? -1 : result;
    };
}

std::string SourceCheck::GetRefusal() const {
    switch (m_result) {
        case MediaProbe::kRefusedPlaylist:
        case MediaProbe::kRefusedDevice:
        case MediaProbe::kRefusedNetwork:
        case MediaProbe::kRefusedKind:
        case MediaProbe::kTimedOut:
        case MediaProbe::kTooLarge:
            return m_path + ": " + MediaProbe::DescribeResult(m_result);
        default:
            return {};
    }
}

double SourceCheck::GetKnownDuration() const {
    return m_result == 0 && m_info.GetDuration() != MediaInfo::kFallbackDuration
               ? m_info.GetDuration()
               : 0.0;
}

void SourceCheck::AddInputOptions(std::vector<std::string>& arguments) const {
    const auto input = std::find(arguments.begin(), arguments.end(), std::string("-i"));
    if (input == arguments.end()) {
        return;
    }
    const std::vector<std::string> options =
        InputPolicy::FfmpegInputOptions(m_result == 0 ? m_info.GetFormatName() : std::string());
    arguments.insert(input, options.begin(), options.end());
}
