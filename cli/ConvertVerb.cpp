#include "cli/ConvertVerb.h"

#include <chrono>
#include <ostream>
#include <thread>

#include "cli/CliVerbs.h"
#include "cli/ConversionRequest.h"
#include "cli/ProgressMeter.h"
#include "engine/AppSettings.h"
#include "engine/ConversionController.h"
#include "mvutil/CConsole.h"
#include "mvutil/CFileUtil.h"

namespace {

using Clock = std::chrono::steady_clock;

// Short, so that the end of a run is seen at once; a poll only reads a few atomics.
constexpr auto kPollInterval = std::chrono::milliseconds(10);
constexpr auto kBarInterval = std::chrono::milliseconds(200);
constexpr auto kLineInterval = std::chrono::seconds(1);
// How long an encoder asked to stop may take before it is terminated, as the controller allows.
constexpr auto kStopGrace = std::chrono::seconds(10);
constexpr int kDefaultColumns = 80;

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
    if (started != 0) {
        return CliVerbs::ReportStartFailure(started, request, err);
    }
    const std::shared_ptr<ConversionProgress> progress = controller.GetProgress();
    ProgressView view(err);
    bool stopping = false;
    Clock::time_point stopDeadline;
    while (!progress->IsFinished()) {
        if (!stopping && stopRequested && stopRequested()) {
            stopping = true;
            stopDeadline = Clock::now() + kStopGrace;
            controller.RequestStop();
            view.EndLine();
            err << "morvane-cli: stopping; the encoder finishes the file first\n";
        }
        // The stop signals are caught, so an encoder that ignores the stop would otherwise keep
        // this program waiting for ever.
        if (stopping && Clock::now() >= stopDeadline) {
            controller.WaitForRun(0);
        }
        view.Show(*progress);
        std::this_thread::sleep_for(kPollInterval);
    }
    view.Show(*progress, true);
    view.EndLine();

    const ConversionOutcome outcome = progress->GetOutcome();
    if (outcome == ConversionOutcome::Succeeded) {
        out << output << "\n";
        return CliVerbs::EXIT_OK;
    }
    if (stopping || outcome == ConversionOutcome::Stopped) {
        err << "morvane-cli: stopped\n";
        if (CFileUtil::GetIsFileExist(output) == 1) {
            out << output << "\n";
        }
        return CliVerbs::EXIT_STOPPED;
    }
    const std::string reason = progress->GetLastErrorLine();
    err << "morvane-cli: the conversion failed" << (reason.empty() ? std::string() : ": " + reason)
        << "\n";
    return CliVerbs::EXIT_FAILED;
}
