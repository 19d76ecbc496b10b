#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/UpdateOffer.h"
#include "profiles/ProfileParameters.h"

class ConversionProgress;
class EncoderProcess;
class MediaInfo;
class ProfileCatalogue;

// The engine's face to the window and the command line: starts one conversion at a time by
// profile title, stops its own encoder (and no other), and asks UpdateOffer whether the daily
// update offer is due.
//
// No call waits for an encoder: a stop is a request, and the run's worker ends an encoder that
// does not heed it. The registry value OptCode is the stop that every encoder of the user
// shares: the controller sets it to "c" when a run starts and leaves "q" to others.
class ConversionController {
public:
    using DateSource = UpdateOffer::DateSource;

    ConversionController();
    // A run still going is asked to stop and left to end on its own thread (an encoder that
    // does not heed the stop is ended there). The logger and the media support object belong
    // to the program's owner of process-wide objects (EngineObjects).
    ~ConversionController();
    ConversionController(const ConversionController&) = delete;
    ConversionController& operator=(const ConversionController&) = delete;

    // An empty path means "Software\Morvane", also before the first call.
    void SetRegistryPath(const std::string& path);
    const std::string& GetRegistryPath() const { return m_registryPath; }

    // 0 when the encoder was started, else the code of EncoderProcess::Start (StartResult, or a
    // probe's failure in its band, FromProbeResult). The profile is looked up in the catalogue the
    // caller hands in, the same one it offered the user. Writes OptCode "c" first. The output path
    // may be replaced by a free name. A run of this controller still going is asked to stop and
    // ends on its own thread; the new run does not wait for it. The source's facts, when the caller
    // read them already, stand in for the probe, so a caller that must not wait never probes here.
    int Convert(const ProfileCatalogue& catalogue, const std::string& sourcePath,
                std::string& outputPath, const std::string& profileTitle, int renameIfExists,
                const MediaInfo* facts = nullptr);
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

    // The daily update offer (see UpdateOffer), under this controller's registry path: 1 with
    // the process-wide catalogue's update URL when due today, else 0 (URL unchanged).
    int ShouldOfferUpdate(std::string& url) const;
    void MarkUpdateOffered();
    int SetOptCode(const std::string& value);

    void SetDateSource(DateSource source);

    // The most bytes each following run's output may hold; 0 (the default) for no limit. The
    // run's record keeps the plan (ConversionProgress::GetSizePlan); a limit that cannot be
    // reached makes Convert return StartResult::SizeUnreachable.
    void SetSizeLimit(long long bytes) { m_sizeLimit = bytes > 0 ? bytes : 0; }
    long long GetSizeLimit() const { return m_sizeLimit; }

private:
    std::string m_registryPath;
    std::shared_ptr<ConversionProgress> m_progress;
    std::unique_ptr<EncoderProcess> m_runner;
    UpdateOffer m_updateOffer;
    long long m_sizeLimit = 0;
};
