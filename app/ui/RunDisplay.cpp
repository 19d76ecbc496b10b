/*
 * Shows the state of a run on the window: the progress bar, the status label with its detail line,
 * the window title's percent, and the open-folder, delete-part and search offers. Clear returns
 * all of it to ready; ShowStarted, through ShowBegun, withdraws earlier offers and shows the size
 * plan; ShowRunning follows progress, with a busy bar when no percent is known; ShowEnded restores
 * the title, shows the final status and makes the offer the view names. ShowQueue serves list runs
 * with a percent and a status already made.
 */
#include "ui/RunDisplay.h"

#include <QProgressBar>
#include <QWidget>

#include "engine/SizeLimitText.h"
#include "lang/TextId.h"
#include "mvutil/CFileUtil.h"
#include "mvutil/CLanguagePack.h"
#include "mvutil/CStringUtil.h"
#include "ui/DeletePartOffer.h"
#include "ui/OpenFolderOffer.h"
#include "ui/StatusLabel.h"

using namespace TextId;

RunDisplay::RunDisplay(QWidget& window, QProgressBar& progress, StatusLabel& status,
                       OpenFolderOffer& openFolder, DeletePartOffer& deletePart,
                       const CLanguagePack& texts, SearchOffer searchOffer)
    : m_window(window),
      m_progress(progress),
      m_status(status),
      m_openFolder(openFolder),
      m_deletePart(deletePart),
      m_texts(texts),
      m_searchOffer(std::move(searchOffer)) {}

std::string RunDisplay::Text(int id) const {
    return m_texts.GetValueString(id);
}

// Turns the Qt arguments into standard strings and fills the text's placeholders with them in
// order.
std::string RunDisplay::Format(int id, const QStringList& arguments) const {
    std::vector<std::string> texts;
    for (const QString& argument : arguments) {
        texts.push_back(argument.toStdString());
    }
    return CStringUtil::FillPlaceholders(Text(id), texts);
}

std::string RunDisplay::Fill(const RunPresenter::Text& text) const {
    // Id 0 stands for no text and gives an empty string without a lookup.
    return text.id == 0 ? std::string()
                        : CStringUtil::FillPlaceholders(Text(text.id), text.arguments);
}

void RunDisplay::SetStatus(const std::string& text, const std::string& detail) {
    m_status.Show(QString::fromStdString(text), QString::fromStdString(detail));
}

void RunDisplay::Clear() {
    m_progress.setRange(0, 100);
    m_progress.setValue(0);
    m_openFolder.Withdraw();
    m_deletePart.Withdraw();
    SetStatus(Text(kReadyText));
}

void RunDisplay::ShowBegun() {
    m_progress.setRange(0, 100);
    // The bar's value is left as it was; ShowStarted sets it to 0 after this.
    m_openFolder.Withdraw();
    m_deletePart.Withdraw();
}

void RunDisplay::ShowStarted(const SizePlan* plan) {
    ShowBegun();
    m_progress.setValue(0);
    const QString text = plan != nullptr ? QString::fromStdString(DescribePlan(*plan)) : QString();
    // The plan's description doubles as the bar's tooltip; an empty text clears the tooltip and
    // leaves the status as it was.
    m_progress.setToolTip(text);
    if (!text.isEmpty()) {
        SetStatus(text.toStdString());
    }
}

void RunDisplay::ShowRunning(const RunPresenter::RunView& view) {
    // A range of 0 to 0 makes the bar show busy with no value, so the percent is set only when not
    // busy.
    m_progress.setRange(0, view.busy ? 0 : 100);
    if (!view.busy) {
        m_progress.setValue(view.percent);
    }
    SetStatus(Fill(view.status));
    ShowTitle(view.titlePercent);
}

void RunDisplay::ShowEnded(const RunPresenter::RunView& view) {
    // -1 gives the plain caption, dropping the running percent from the title.
    ShowTitle(-1);
    m_progress.setRange(0, 100);
    m_progress.setValue(view.percent);
    // The encoder's warning is a sentence of its own after the status; a failure's reason
    // stays on the detail line once its offer is gone.
    const bool reason = view.offer == RunPresenter::Offer::Search && view.offerMessage.size() > 1;
    SetStatus(view.warning.empty() ? Fill(view.status) : Fill(view.status) + " " + view.warning,
              reason ? Fill(view.offerMessage.front()) : std::string());
    ShowOffer(view.offer, view.offerMessage, view.searchExtension, view.output);
    // The part a stopped run saved can be deleted at once.
    if (view.outcome == ConversionOutcome::Stopped && CFileUtil::GetIsFileExist(view.output) == 1) {
        // Once the part is deleted, the callback names its file on the status line.
        m_deletePart.Offer(view.output, [this](const std::string& part) {
            SetStatus(
                Format(kPartDeletedFormat, {QString::fromStdString(CFileUtil::GetFileName(part))}));
        });
    }
}

void RunDisplay::ShowQueue(int percent, const std::string& status) {
    m_progress.setValue(percent);
    SetStatus(status);
}

// A negative percent gives the caption alone; otherwise the title format is filled with the
// percent, then the caption, e.g. 40 and the caption.
void RunDisplay::ShowTitle(int percent) {
    const std::string caption = Text(kCaptionText);
    m_window.setWindowTitle(QString::fromStdString(
        percent < 0 ? caption
                    : CStringUtil::FillPlaceholders(Text(kTitleFormat),
                                                    {std::to_string(percent), caption})));
}

void RunDisplay::ShowOffer(RunPresenter::Offer offer,
                           const std::vector<RunPresenter::Text>& message,
                           const std::string& extension, const std::string& output) {
    if (offer == RunPresenter::Offer::OpenFolder) {
        // When the folder cannot be opened, the callback names it on the status line.
        m_openFolder.Offer(output, [this](const std::string& folder) {
            SetStatus(Format(kFolderNotOpenedFormat, {QString::fromStdString(folder)}));
        });
    } else if (offer == RunPresenter::Offer::Search) {
        // Paragraphs are joined with a blank line between them: two give "first\n\nsecond".
        std::string text;
        for (const RunPresenter::Text& paragraph : message) {
            text += (text.empty() ? "" : "\n\n") + Fill(paragraph);
        }
        m_searchOffer(text, extension);
    }
}

// Rates are shown in whole thousands: an audio rate of 128000 shows as 128. A sound-only plan
// names the limit and sound rate; a video plan adds the video rate and the frame, e.g. 1280 and
// 720 give "1280x720", or an empty frame when either side is not above 0.
std::string RunDisplay::DescribePlan(const SizePlan& plan) const {
    const QString limit = QString::fromStdString(SizeLimitText::Format(plan.limitBytes));
    const QString sound = QString::number(plan.audioRate / 1000);
    if (plan.audioOnly) {
        return Format(kSoundPlanFormat, {limit, sound});
    }
    const QString frame = plan.width > 0 && plan.height > 0
                              ? QString::number(plan.width) + "x" + QString::number(plan.height)
                              : QString();
    return Format(kVideoPlanFormat, {limit, QString::number(plan.videoRate / 1000), sound, frame});
}
