#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/ConversionProgress.h"
#include "engine/EncoderProcess.h"
#include "profiles/ProfileCatalogue.h"

// The engine's face to the window and the command line: starts one conversion at a time by
// profile title, stops its own encoder (and no other), and decides the daily update offer.
//
// No call waits for an encoder: a stop is a request, and the run's worker ends an encoder that
// does not heed it. The registry value OptCode is the stop that every encoder of the user
// shares: the controller sets it to "c" when a run starts and leaves "q" to others.
class ConversionController {
public:
    // Today's date text; the default is TimeBean's date. Tests replace it.
    using DateSource = std::function<std::string()>;

    ConversionController();
    // A run still going is asked to stop and left to end on its own thread (an encoder that
    // does not heed the stop is ended there); then the logger and the media support object are
    // released.
    ~ConversionController();
    ConversionController(const ConversionController&) = delete;
    ConversionController& operator=(const ConversionController&) = delete;

    // An empty path means "Software\Morvane", also before the first call.
    void SetRegistryPath(const std::string& path);
    const std::string& GetRegistryPath() const { return m_registryPath; }

    // 0 when the encoder was started, else the code of EncoderProcess::Start. Writes OptCode
    // "c" first. The output path may be replaced by a free name. A run of this controller still
    // going is asked to stop and ends on its own thread; the new run does not wait for it.
    int Convert(const std::string& sourcePath, std::string& outputPath,
                const std::string& profileTitle, int renameIfExists);
    // The profile's parameters for a conversion: the catalogue's values for the title (an
    // unknown title leaves a fresh record), completed with rename-if-exists and the product's
    // rename postfix.
    static ProfileParameters MakeParameters(const ProfileCatalogue& catalogue,
                                            const std::string& profileTitle, int renameIfExists);
    // Always 0, at once. Asks the encoder of this controller's run, and no other, to stop: the
    // run ends as stopped once the encoder has finalised its output (kept under the final
    // name), or as failed when it had to be ended.
    int RequestStop();
    // Waits until the latest run has ended, at most timeoutMs (< 0: no limit); true when it
    // has. For callers that may wait, such as the command line; the window never does.
    bool WaitForRun(int timeoutMs);
    // Called on the worker's thread once for each run started afterwards, when its progress
    // record is final (outcome, exit status and failure reason set): post from it to the
    // owner's thread, and never call back into the controller from it. Not called for a run
    // that a later Convert replaced, nor after the controller is gone.
    void SetRunEndedCallback(std::function<void()> callback);
    // The latest run's record, or null before the first Convert.
    std::shared_ptr<ConversionProgress> GetProgress() const { return m_progress; }

    // 1 with the update URL when the offer is due today, else 0 (URL unchanged).
    int ShouldOfferUpdate(std::string& url) const;
    void MarkUpdateOffered();
    int SetOptCode(const std::string& value);

    void SetDateSource(DateSource source);

private:
    std::string m_registryPath;
    std::shared_ptr<ConversionProgress> m_progress;
    EncoderProcess m_runner;
    DateSource m_today;
};
