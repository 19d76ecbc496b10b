/*
 * Turns the conversion controller and the run record it hands out into language-pack texts for the
 * window. A start goes through Check (FindProfileTitle, then CheckStart) and then through the
 * controller's Convert; a code other than 0 becomes a NotStarted view through Refuse and
 * StartFailureText. After a start, the window keeps calling Poll, which reads the record through
 * ProgressEstimate until the record says it is finished. EndRun then gives the Ended view once and
 * drops the record. m_run, m_stopping, m_lastPercent, m_startedAt and m_source are shared by these
 * calls and are set only by a successful Start.
 */
#include "engine/RunPresenter.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <utility>

#include "engine/ConversionProgress.h"
#include "engine/OutputField.h"
#include "engine/ProgressEstimate.h"
#include "engine/SizeLimitText.h"
#include "engine/SourceReading.h"
#include "engine/SourceRequest.h"
#include "engine/StartResult.h"
#include "lang/TextId.h"
#include "media/MediaProbe.h"
#include "mvutil/CFileUtil.h"
#include "mvutil/CStringUtil.h"
#include "profiles/ProfileCatalogue.h"

using namespace TextId;

namespace {

// Seconds since the steady clock's epoch, which the standard leaves unspecified, so only
// differences between two readings mean anything; Poll uses it only as now minus m_startedAt.
double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Why the engine would not start, in the user's words; target is the output it was to write.
RunPresenter::Text StartFailureText(int code, const std::string& source, const std::string& target,
                                    long long sizeLimit) {
    // Codes not matched below go to the default case, where ProbeResultOf turns them back into a
    // probe result and they are worded as an unreadable source.
    switch (code) {
        case ToCode(StartResult::NoAudio):
            return {kNoSoundText};
        case ToCode(StartResult::NoVideo):
            return {kNoPictureText};
        case ToCode(StartResult::ThreadFailed):
            return {kNoEncoderText};
        case ToCode(StartResult::OutputIsSource):
            return {kOutputIsSourceText};
        case ToCode(StartResult::OutputNotFile):
            return {kOutputNotFileText};
        case ToCode(StartResult::OutputFolderUnwritable): {
            // The folder's write error is asked for again here, so the text carries the reason as
            // it stands when the refusal is worded.
            const std::string folder = CFileUtil::GetParentFolder(target);
            return {kOutputFolderFormat, {folder, CFileUtil::GetFolderWriteError(folder)}};
        }
        case ToCode(StartResult::SizeUnreachable):
            return {kSizeUnreachableFormat, {SizeLimitText::Format(sizeLimit)}};
        default:
            return RunPresenter::UnreadableSourceText(ProbeResultOf(code), source);
    }
}

}  // namespace

// An empty std::function falls back to SteadySeconds, so the default argument and a test that
// passes an empty clock both measure on the steady clock.
RunPresenter::RunPresenter(Clock clock)
    : m_clock(clock ? std::move(clock) : Clock(SteadySeconds)) {}

std::string RunPresenter::FindProfileTitle(const ProfileCatalogue& catalogue,
                                           const std::string& text) {
    // Lookup goes from strictest to loosest: exact title, then title ignoring case, then profile
    // id. For the text "VIDEO" with titles "Video" and "video", the first of them in catalogue
    // order wins.
    const std::string trimmed = OutputField::TypedText(text);
    std::vector<std::string> titles;
    catalogue.GetTitles(titles);
    const auto exact = std::find(titles.begin(), titles.end(), trimmed);
    if (exact != titles.end()) {
        return *exact;
    }
    for (const std::string& title : titles) {
        if (CStringUtil::EqualsIgnoreCase(title, trimmed)) {
            return title;
        }
    }
    // A profile's id names it as well as its title does.
    for (const std::string& title : titles) {
        const ProfileItem* item = catalogue.FindItem(title);
        // Without the emptiness test, blank text would match a profile whose id is empty.
        if (!trimmed.empty() && item != nullptr &&
            CStringUtil::EqualsIgnoreCase(item->name, trimmed)) {
            return title;
        }
    }
    return std::string();
}

RunPresenter::StartView RunPresenter::CheckStart(const std::string& source,
                                                 const std::string& output) {
    StartView view;
    // The first failing check decides the view, so a missing source hides a missing output or
    // folder.
    if (source.empty() || !CFileUtil::GetIsFileExist(CFileUtil::GetFullPath(source))) {
        view.refusal = Refusal::NoSource;
        view.status = {kFailedText};
        view.message = {kSearchOfferTitle};
        view.caption = {kNoSourceCaption};
        return view;
    }
    // An empty output only marks the status as failed; there is no message box and no caption.
    if (output.empty()) {
        view.refusal = Refusal::NoOutput;
        view.status = {kFailedText};
        return view;
    }
    const std::string folder = CFileUtil::GetFileDirectory(output);
    if (!CFileUtil::GetIsDirectoryExist(folder)) {
        view.refusal = Refusal::NoOutputFolder;
        view.status = {kFailedText};
        view.message = {kNoOutputFolderFormat, {folder}};
        view.caption = {kNoOutputFolderCaption};
    }
    return view;
}

RunPresenter::Text RunPresenter::UnreadableSourceText(int probeResult, const std::string& source) {
    // The probe's codes for a name that is no file: the name says what is there instead. A
    // file that is there was not read for another reason (-2 is also the probe's own code for
    // a stream analysis that failed).
    if (!source.empty() &&
        (probeResult == MediaProbe::kNotAFile || probeResult == -ENOENT ||
         probeResult == -EISDIR) &&
        !CFileUtil::GetIsFileExist(CFileUtil::GetFullPath(source))) {
        return {SourceRequest::WhyNoFile(source, true), {source}};
    }
    switch (probeResult) {
        case MediaProbe::kRefusedPlaylist:
            return {kRefusedPlaylistText};
        case MediaProbe::kRefusedDevice:
            return {kRefusedDeviceText};
        case MediaProbe::kRefusedNetwork:
            return {kRefusedNetworkText};
        case MediaProbe::kRefusedKind:
            return {kRefusedKindText};
        case MediaProbe::kPictureTooLarge:
            return {kPictureTooLargeText};
        default:
            return {kUnreadableSourceText};
    }
}

RunPresenter::StartView RunPresenter::Check(const ProfileCatalogue& catalogue,
                                            const std::string& source, OutputField& output,
                                            const std::string& profileText) const {
    // An unknown profile would convert with settings nobody chose.
    const std::string profile = FindProfileTitle(catalogue, profileText);
    if (profile.empty()) {
        // The view for an unknown profile leaves profile empty, and the output field keeps its
        // extension.
        StartView view;
        view.refusal = Refusal::UnknownProfile;
        view.status = {kUnknownProfileFormat, {profileText}};
        return view;
    }
    // The output field takes the profile's extension before CheckStart, so the folder check looks
    // at the name the run will write.
    output.ChangeProfile(catalogue.GetItemParameter(profile, "extension"));
    StartView view = CheckStart(source, output.GetText());
    view.profile = profile;
    if (view.refusal == Refusal::NoSource && !source.empty()) {
        // A source the window took and that is gone since, or a name that is no file.
        const bool chosen = CFileUtil::GetFullPath(source) == output.GetSource();
        view.detail = {SourceRequest::WhyNoFile(source, chosen), {source}};
    } else if (view.refusal == Refusal::NoOutputFolder) {
        // The detail line copies the message so the reason stays in view after the message box
        // closes.
        view.detail = view.message;
    }
    return view;
}

RunPresenter::StartView RunPresenter::Start(const ProfileCatalogue& catalogue,
                                            const std::string& source, OutputField& output,
                                            const std::string& profileText,
                                            const MediaInfo* facts) {
    StartView view = Check(catalogue, source, output, profileText);
    if (view.refusal != Refusal::None) {
        return view;
    }
    // Canonical, as the file tests match it: any spelling of an existing file is then seen.
    std::string target = CFileUtil::GetFullPath(output.GetText());
    // The clock and flags are reset before Convert, so elapsed time counts from the request and an
    // early Stop or Poll sees 0 percent.
    m_startedAt = m_clock();
    m_lastPercent = 0;
    m_stopping = false;
    const int started = m_controller.Convert(catalogue, source, target, view.profile, 1, facts);
    if (started != 0) {
        // On a refusal m_run stays empty, so the presenter remains idle and later polls return an
        // Idle view.
        return Refuse(std::move(view), started, source, target);
    }
    // The controller may have chosen a free name instead.
    output.SetText(target);
    view.output = target;
    // The shared record keeps the run's state readable by Poll and EndRun, whatever the controller
    // does with its own copy.
    m_run = m_controller.GetProgress();
    m_source = source;
    return view;
}

RunPresenter::StartView RunPresenter::Start(const ProfileCatalogue& catalogue,
                                            const std::string& source, OutputField& output,
                                            const std::string& profileText,
                                            const SourceReading& reading) {
    if (reading.IsReadable()) {
        // Only a pointer to reading.info is passed, and it is used within this call.
        return Start(catalogue, source, output, profileText, &reading.info);
    }
    // The profile, source and output checks run first, so their refusals come before the reading's
    // probe failure. The target is made canonical, as the other Start does.
    StartView view = Check(catalogue, source, output, profileText);
    if (view.refusal != Refusal::None) {
        return view;
    }
    return Refuse(std::move(view), FromProbeResult(reading.probeResult), source,
                  CFileUtil::GetFullPath(output.GetText()));
}

RunPresenter::StartView RunPresenter::Refuse(StartView view, int code, const std::string& source,
                                             const std::string& target) const {
    // The offer's message has two paragraphs, the reason and then the general failure; the detail
    // line repeats the reason.
    view.refusal = Refusal::NotStarted;
    view.code = code;
    view.status = {kFailedText};
    view.offer = Offer::Search;
    view.offerMessage = {StartFailureText(code, source, target, m_controller.GetSizeLimit()),
                         {kConversionFailedText}};
    view.detail = view.offerMessage.front();
    view.searchExtension = CFileUtil::GetFileExtension(source);
    return view;
}

bool RunPresenter::Stop() {
    // A second Stop, or a Stop with no run, does nothing and returns false, so the stop request is
    // sent at most once per run.
    if (m_run == nullptr || m_stopping) {
        return false;
    }
    // The run ends once the encoder has finalised the part converted so far; the polls go on
    // to say where it went.
    m_stopping = true;
    // m_run is kept, so the following polls report Stopping and then Ended with where the output
    // went.
    m_controller.RequestStop();
    return true;
}

RunPresenter::RunView RunPresenter::Poll() {
    return Poll(m_clock());
}

RunPresenter::RunView RunPresenter::Poll(double now) {
    RunView view;
    if (m_run == nullptr) {
        return view;
    }
    // Finishing is checked before stopping, so a run that ended after a stop request is reported
    // as Ended and not as Stopping.
    if (m_run->IsFinished()) {
        return EndRun();
    }
    if (m_stopping) {
        view.state = State::Stopping;
        // While stopping, the bar holds the last percentage a poll saw.
        view.percent = m_lastPercent;
        return view;
    }
    view.state = State::Running;
    const ProgressEstimate::Reading reading = ProgressEstimate::Read(*m_run, now - m_startedAt);
    // A zero duration marks an unknown length; titlePercent stays -1, so the title shows the plain
    // caption.
    if (reading.duration <= 0.0) {
        // No length to measure against: the time so far and the size written.
        view.busy = true;
        m_lastPercent = 0;
        view.status = {
            kUnknownLengthFormat,
            {ProgressEstimate::FormatClock(reading.elapsed),
             ProgressEstimate::FormatSize(std::max<std::int64_t>(reading.outputBytes, 0))}};
        return view;
    }
    const std::string percent = std::to_string(reading.percent);
    view.percent = reading.percent;
    view.titlePercent = reading.percent;
    m_lastPercent = reading.percent;
    // Example: the encoder at 120 s of a 300 s source after 60 s of wall time gives a speed of
    // 2.00x and (300 - 120) / 2 = 90 s left, shown as "00:01:30". A result of -1 shows only the
    // percentage.
    const long left = ProgressEstimate::GetSecondsLeft(reading);
    view.status = left < 0
                      ? Text{kProgressFormat, {percent}}
                      : Text{kEstimateFormat,
                             {percent, ProgressEstimate::FormatClock(static_cast<double>(left)),
                              ProgressEstimate::FormatSpeed(ProgressEstimate::GetSpeed(reading))}};
    return view;
}

RunPresenter::RunView RunPresenter::EndRun() {
    // Moving the record out of m_run makes IsRunning false, so Ended is given once. The local
    // pointer keeps the record alive for the rest of this call.
    const std::shared_ptr<ConversionProgress> run = std::move(m_run);
    m_stopping = false;
    RunView view;
    view.state = State::Ended;
    view.outcome = run->GetOutcome();
    view.output = run->GetOutputPath();
    view.percent = m_lastPercent;
    switch (view.outcome) {
        case ConversionOutcome::Succeeded:
            view.percent = 100;
            view.status = {kFinishedText};
            // With a size limit, the finished text is replaced by the output's size set against
            // the limit.
            if (const long long limit = run->GetSizePlan().limitBytes; limit > 0) {
                std::error_code ignored;
                const auto bytes =
                    static_cast<long long>(std::filesystem::file_size(view.output, ignored));
                view.status = {kFitsFormat,
                               {SizeLimitText::Format(bytes), SizeLimitText::Format(limit)}};
            }
            view.warning = run->GetWarning();
            view.offer = Offer::OpenFolder;
            break;
        case ConversionOutcome::Stopped:
            // The name fits the status line; the Save-as field shows the whole path.
            view.status = CFileUtil::GetIsFileExist(view.output)
                              ? Text{kStoppedSavedFormat, {CFileUtil::GetFileName(view.output)}}
                              : Text{kStoppedNothingText};
            break;
        // A run still marked Running when it ends is reported the same way as a failed one.
        case ConversionOutcome::Running:
        case ConversionOutcome::Failed: {
            // A failed run is never reported as finished, and its reason comes first.
            view.status = {kFailedText};
            view.offer = Offer::Search;
            const std::string reason = run->GetFailureReason();
            if (!reason.empty()) {
                view.offerMessage.push_back({kFailureReasonFormat, {reason}});
            }
            view.offerMessage.push_back({kConversionFailedText});
            // The search offer uses the extension of the source stored at Start.
            view.searchExtension = CFileUtil::GetFileExtension(m_source);
            break;
        }
    }
    return view;
}
