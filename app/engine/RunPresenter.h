#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/ConversionController.h"
#include "engine/ConversionOutcome.h"

class ConversionProgress;
class MediaInfo;
class OutputField;
class ProfileCatalogue;
struct SourceReading;

// The window's conversion, without the window: starts a run after the start checks, asks it
// to stop, and tells at each poll what the window shows (the bar, the status line, the title
// and, once the run has ended, the offer to make). It owns the controller, the record of the
// run it watches, the stopping flag and the clock the speed is measured with, which a test
// hands in. Texts are language-pack ids with their arguments; the window fills them and never
// decides anything by itself. No call waits for the encoder.
class RunPresenter {
public:
    // Seconds on a steady clock.
    using Clock = std::function<double()>;

    // A language-pack text and the arguments for its placeholders; id 0 is no text.
    struct Text {
        Text() = default;
        Text(int textId, std::vector<std::string> textArguments = {})
            : id(textId), arguments(std::move(textArguments)) {}
        bool operator==(const Text&) const = default;

        int id = 0;
        std::vector<std::string> arguments;
    };

    // Why a run was not started.
    enum class Refusal {
        None,            // started
        UnknownProfile,  // the profile text names no profile of the catalogue
        NoSource,        // no source, or not an existing file
        NoOutput,        // an empty output
        NoOutputFolder,  // the output's folder does not exist
        NotStarted,      // the engine refused the source or the profile (StartResult)
    };

    // After the end of a run or a refused start.
    enum class Offer {
        None,
        OpenFolder,  // the output's folder (a complete run)
        Search,      // a web search for the source's extension, with a message
    };

    struct StartView {
        Refusal refusal = Refusal::None;
        int code = 0;         // the engine's start code for NotStarted
        std::string profile;  // the catalogue's title the profile text named
        std::string output;   // the output the run writes (it may have become a free name)
        Text status;
        Text message;  // a message box to show, with its caption (id 0: none)
        Text caption;
        // The reason, for the status's detail line, so it stays in view after the message box
        // or the offer that told it has gone (id 0: none).
        Text detail;
        Offer offer = Offer::None;
        std::vector<Text> offerMessage;  // paragraphs of the offer's message
        std::string searchExtension;
    };

    enum class State {
        Idle,      // no run
        Running,   // the bar, status line and title follow the run
        Stopping,  // asked to stop: the window keeps what it shows until the end
        Ended,     // given once per run; the presenter is idle again afterwards
    };

    struct RunView {
        State state = State::Idle;
        bool busy = false;  // no length to measure against: a busy bar
        int percent = 0;    // the bar's position (kept at the end of a run that did not complete)
        int titlePercent = -1;  // the percentage for the title, -1 for the plain caption
        Text status;            // id 0: leave the status line as it is
        // The encoder's warning about a complete run, a sentence of its own after the status.
        std::string warning;
        ConversionOutcome outcome = ConversionOutcome::Running;
        std::string output;
        Offer offer = Offer::None;
        std::vector<Text> offerMessage;
        std::string searchExtension;
    };

    // A steady clock unless a test hands in its own.
    explicit RunPresenter(Clock clock = Clock());
    RunPresenter(const RunPresenter&) = delete;
    RunPresenter& operator=(const RunPresenter&) = delete;

    // The catalogue title the text names, ignoring surrounding blanks and letter case, or the
    // title of the profile whose id it is; empty when none.
    static std::string FindProfileTitle(const ProfileCatalogue& catalogue, const std::string& text);

    // The checks before a start: refusal None when the source is an existing file and the
    // output is given in an existing folder; otherwise the status and the message that say so.
    static StartView CheckStart(const std::string& source, const std::string& output);

    // Resolves the profile text, lets the output field follow the profile's extension, checks,
    // and starts the run (with a free name in place of an existing output). The view says what
    // to show: on a start the output the run writes, otherwise why nothing started. The
    // source's facts, read off the caller's thread, spare the start its own probe.
    StartView Start(const ProfileCatalogue& catalogue, const std::string& source,
                    OutputField& output, const std::string& profileText,
                    const MediaInfo* facts = nullptr);
    // The same, going by a reading of the source: its facts, or, when it could not read the
    // source, a refusal with its reason, as a probe's failure refuses.
    StartView Start(const ProfileCatalogue& catalogue, const std::string& source,
                    OutputField& output, const std::string& profileText,
                    const SourceReading& reading);
    // Start's checks alone (profile, source, output), with nothing started: refusal None when
    // the start may go on once the source's facts are in.
    StartView Check(const ProfileCatalogue& catalogue, const std::string& source,
                    OutputField& output, const std::string& profileText) const;
    // Why a source cannot be read, from the probe's code: a kind the input policy refuses
    // (a playlist, a device, a network stream, another kind) in its own sentence, a name that
    // is no file (gone, a folder, a device, a pipe) as what it is when the source is given,
    // anything else as an unreadable source.
    static Text UnreadableSourceText(int probeResult, const std::string& source = std::string());
    // Asks the run to stop (the encoder finalises the part converted so far); true when it
    // was asked now, false when there is no run or it was asked already. Returns at once.
    bool Stop();
    // What the window shows at this moment; a finished run is given once as Ended.
    RunView Poll(double now);
    RunView Poll();

    bool IsRunning() const { return m_run != nullptr; }
    bool IsStopping() const { return m_stopping; }
    ConversionController& GetController() { return m_controller; }

private:
    RunView EndRun();
    // A start the engine refused with the code (StartResult, probe failures in their band).
    StartView Refuse(StartView view, int code, const std::string& source,
                     const std::string& target) const;

    Clock m_clock;
    ConversionController m_controller;
    std::shared_ptr<ConversionProgress> m_run;
    std::string m_source;
    double m_startedAt = 0.0;
    int m_lastPercent = 0;
    bool m_stopping = false;
};
