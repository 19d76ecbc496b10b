#include "cli/ConvertVerb.h"

#include <chrono>
#include <filesystem>
#include <ostream>
#include <system_error>

#include "cli/CliVerbs.h"
#include "cli/ConversionRequest.h"
#include "cli/ProgressMeter.h"
#include "engine/AppSettings.h"
#include "engine/ConversionController.h"
#include "mvutil/CConsole.h"
#include "mvutil/CFileUtil.h"

namespace {

using Clock = std::chrono::steady_clock;

// How often a stop request is looked for and the progress shown; the end of the run itself
// ends the wait at once.
constexpr int kPollIntervalMs = 10;
constexpr auto kBarInterval = std::chrono::milliseconds(200);
constexpr auto kLineInterval = std::chrono::seconds(1);
constexpr int kDefaultColumns = 80;
constexpr const char* kPrefix = "morvane-cli: ";

// What is wrong with a source that is no readable file, in a sentence, or empty when it is one.
// A pipe is refused here because opening it to probe would wait for a writer for ever.
std::string SourceProblem(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    switch (status.type()) {
        case fs::file_type::not_found:
            return "no such file: " + path;
        case fs::file_type::regular:
            return CFileUtil::GetIsFileCanRead(path) == 1
                       ? std::string()
                       : path + " cannot be read: permission denied";
        case fs::file_type::directory:
            return path + " is a folder; give one media file";
        case fs::file_type::fifo:
            return path + " is a pipe, not a media file";
        case fs::file_type::block:
        case fs::file_type::character:
            return path + " is a device, not a media file";
        case fs::file_type::none:
        case fs::file_type::unknown:
            return path + " cannot be reached: " + error.message();
        default:
            return path + " is not a regular file";
    }
}

// Shows a run's progress on standard error: a bar redrawn in place, or plain lines.
class ProgressView {
public:
    explicit ProgressView(std::ostream& err)
        : m_err(err), m_terminal(CConsole::IsTerminal(CConsole::kError) == 1) {}

    void Show(const ConversionProgress& progress, bool force = false) {
        const auto now = Clock::now();
        if (!force && now < m_next) {
            return;
        }
        m_next = now + (m_terminal ? kBarInterval : kLineInterval);
        const ProgressMeter::Reading reading =
            ProgressEstimate::Read(progress, std::chrono::duration<double>(now - m_start).count());
        if (m_terminal) {
            const int columns = CConsole::GetColumns(CConsole::kError);
            // One column short of the edge, so the cursor never wraps to the next line.
            m_err << "\r"
                  << ProgressMeter::FormatBar(reading,
                                              (columns > 0 ? columns : kDefaultColumns) - 1)
                  << "\033[K" << std::flush;
            m_barShown = true;
        } else {
            m_err << ProgressMeter::FormatLine(reading) << "\n" << std::flush;
        }
    }

    // Ends the bar's line, so that messages start on a line of their own.
    void EndLine() {
        if (m_barShown) {
            m_err << "\n";
            m_barShown = false;
        }
    }

private:
    std::ostream& m_err;
    const bool m_terminal;
    const Clock::time_point m_start = Clock::now();
    Clock::time_point m_next = m_start + kLineInterval;
    bool m_barShown = false;
};

}  // namespace

int ConvertVerb::Run(const ProfileCatalogue& catalogue, const std::string& profileTitle,
                     const std::string& sourcePath, const std::string& outputPath,
                     const StopRequested& stopRequested, std::ostream& out, std::ostream& err) {
    const std::string problem = SourceProblem(sourcePath);
    if (!problem.empty()) {
        err << kPrefix << problem << "\n";
        return CliVerbs::EXIT_USAGE;
    }
    ConversionRequest request(catalogue);
    const int prepared =
        CliVerbs::PrepareRequest(request, profileTitle, sourcePath, outputPath, err);
    if (prepared != CliVerbs::EXIT_OK) {
        return prepared;
    }

    ConversionController controller;
    controller.SetRegistryPath(AppSettings().GetRegPath());
    std::string output = request.GetOutputPath();
    const int started = controller.Convert(request.GetSourcePath(), output, profileTitle, 1);
    if (started == EncoderProcess::START_NO_AUDIO || started == EncoderProcess::START_NO_VIDEO ||
        started == EncoderProcess::START_BAD_PROFILE) {
        return CliVerbs::ReportStartFailure(started, request, err);
    }
    if (started != 0) {
        err << kPrefix << request.GetSourcePath()
            << " is not a media file that can be converted, or it is damaged\n";
        return CliVerbs::EXIT_USAGE;
    }
    const std::shared_ptr<ConversionProgress> progress = controller.GetProgress();
    ProgressView view(err);
    bool stopping = false;
    while (!controller.WaitForRun(kPollIntervalMs)) {
        if (!stopping && stopRequested && stopRequested()) {
            // The controller ends an encoder that does not heed the stop; this only waits.
            stopping = true;
            controller.RequestStop();
            view.EndLine();
            err << kPrefix << "stopping; the encoder finishes the file first\n";
        }
        view.Show(*progress);
    }
    view.Show(*progress, true);
    view.EndLine();

    switch (progress->GetOutcome()) {
        case ConversionOutcome::Succeeded:
            out << output << "\n";
            return CliVerbs::EXIT_OK;
        case ConversionOutcome::Stopped:
            if (CFileUtil::GetIsFileExist(output) == 1) {
                err << kPrefix << "stopped; the part converted so far is in " << output << "\n";
                out << output << "\n";
            } else {
                err << kPrefix << "stopped before any output was written\n";
            }
            return CliVerbs::EXIT_STOPPED;
        case ConversionOutcome::Running:
        case ConversionOutcome::Failed:
            break;
    }
    err << kPrefix << "the conversion failed: " << progress->GetFailureReason() << "\n";
    return CliVerbs::EXIT_FAILED;
}
