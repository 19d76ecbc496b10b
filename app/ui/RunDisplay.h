#pragma once

#include <QStringList>
#include <functional>
#include <string>

#include "engine/RunPresenter.h"
#include "engine/SizePlan.h"

class CLanguagePack;
class DeletePartOffer;
class OpenFolderOffer;
class QProgressBar;
class QWidget;
class StatusLabel;

// The run's views land on the same few widgets: the bar, the status line, the title and the two
// offers beside the bar. Mapping them in one place keeps the window to wiring, and keeps a
// start, a poll and an end from each having their own idea of what a run shows. The question
// that offers a web search is the window's (its dialogs are test seams), so it is handed in.
class RunDisplay {
public:
    // The message and the source's extension the search offer is about.
    using SearchOffer = std::function<void(const std::string&, const std::string&)>;

    RunDisplay(QWidget& window, QProgressBar& progress, StatusLabel& status,
               OpenFolderOffer& openFolder, DeletePartOffer& deletePart, const CLanguagePack& texts,
               SearchOffer searchOffer);

    std::string Text(int id) const;
    // The text with its placeholders filled (CStringUtil::FillPlaceholders).
    std::string Format(int id, const QStringList& arguments) const;
    std::string Fill(const RunPresenter::Text& text) const;
    // The status, and the reason behind it on a line of its own (kept after a dialog that said
    // it has gone).
    void SetStatus(const std::string& text, const std::string& detail = std::string());

    // A new source or profile: the last run's bar, offers and message go.
    void Clear();
    // A run or the list began: the bar counts from its start and the last offers go.
    void ShowBegun();
    // One run began; under a size limit its plan stands in the status until the first progress,
    // and stays as the bar's tip.
    void ShowStarted(const SizePlan* plan);
    void ShowRunning(const RunPresenter::RunView& view);
    // The end, once: bar, title, status with the encoder's warning, the offer, and for a stopped
    // run the part it saved to delete.
    void ShowEnded(const RunPresenter::RunView& view);
    // The list's share and counts.
    void ShowQueue(int percent, const std::string& status);
    // The caption, or the caption with the run's percentage.
    void ShowTitle(int percent);
    void ShowOffer(RunPresenter::Offer offer, const std::vector<RunPresenter::Text>& message,
                   const std::string& extension, const std::string& output);

private:
    // The plan of the run under a size limit, as the status shows it.
    std::string DescribePlan(const SizePlan& plan) const;

    QWidget& m_window;
    QProgressBar& m_progress;
    StatusLabel& m_status;
    OpenFolderOffer& m_openFolder;
    DeletePartOffer& m_deletePart;
    const CLanguagePack& m_texts;
    SearchOffer m_searchOffer;
};
