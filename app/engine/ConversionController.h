#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/ConversionProgress.h"
#include "engine/EncoderProcess.h"
#include "profiles/ProfileCatalogue.h"

// The engine's face to the window and the command line: starts one conversion at a time by
// profile title, asks the encoder to stop through the registry value OptCode, and decides the
// daily update offer.
class ConversionController {
public:
    // Today's date text; the default is TimeBean's date. Tests replace it.
    using DateSource = std::function<std::string()>;

    ConversionController();
    // While a run of its own is going: writes OptCode "q" and waits for the worker (terminating an
    // encoder that has not ended 10 s after the stop request). Then releases the logger and the
    // media support object.
    ~ConversionController();
    ConversionController(const ConversionController&) = delete;
    ConversionController& operator=(const ConversionController&) = delete;

    // An empty path means "Software\Morvane", also before the first call.
    void SetRegistryPath(const std::string& path);
    const std::string& GetRegistryPath() const { return m_registryPath; }

    // 0 when the encoder was started, else the code of EncoderProcess::Start. The output path may
    // be replaced by a free name. A run still going is asked to stop first (OptCode "q"), and its
    // encoder is waited for (terminated after 10 s), so it sees its "q" before OptCode goes back
    // to "c".
    int Convert(const std::string& sourcePath, std::string& outputPath,
                const std::string& profileTitle, int renameIfExists);
    // The profile's parameters for a conversion: the catalogue's values for the title (an
    // unknown title leaves a fresh record), completed with rename-if-exists and the product's
    // rename postfix.
    static ProfileParameters MakeParameters(const ProfileCatalogue& catalogue,
                                            const std::string& profileTitle, int renameIfExists);
    // Always 0; writes OptCode "q". The run then ends as stopped unless it completed.
    int RequestStop();
    // Waits for the latest run's encoder; one that has not ended after timeoutMs is terminated
    // (SIGTERM, then SIGKILL).
    void WaitForRun(int timeoutMs) { m_runner.WaitForWorker(timeoutMs); }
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
