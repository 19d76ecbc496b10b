#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/ConversionBatch.h"

class CLanguagePack;
class ProfileCatalogue;
class QPushButton;
class QTreeWidget;

// The window's list of sources to convert in turn: a row per source with its output, profile
// and state, and buttons (and keys: Delete, Alt+Up, Alt+Down) to remove and move the selected
// row, to skip the row being converted and to convert a failed or stopped row again. The rules are
// ConversionBatch's: a row is a view of a job; the panel hands the user's requests to the batch,
// polls it when told a reading or run ended, and has it keep the unfinished jobs in the settings
// store whenever they change.
class QueuePanel : public QWidget {
    Q_OBJECT

public:
    QueuePanel(const ProfileCatalogue& catalogue, const CLanguagePack& texts,
               const std::string& registryPath, QWidget* parent = nullptr);
    ~QueuePanel() override;

    ConversionBatch& Batch() { return *m_batch; }
    const ConversionBatch& Batch() const { return *m_batch; }
    int Count() const { return static_cast<int>(m_batch->GetJobs().size()); }
    // The sources come last, each with the profile and an output beside it, the first of them
    // selected. Those that cannot go into the list (missing, or of a type the catalogue does
    // not permit) are left out and named in the message returned (empty when none was).
    std::string AddSources(const std::vector<std::string>& sources, const std::string& profile);
    // The rows the last window left unfinished, offered with the question: yes puts them back
    // as waiting rows after those of this window (a row this window has already is not added
    // twice), no forgets them. This window's rows stay.
    void OfferKept(const std::function<bool(const std::string& question)>& ask);
    void Clear();

    // Runs the waiting rows from the next turn of the event loop on, each under the size limit
    // (0 for none); false when none waits.
    bool Run(long long sizeLimit);
    void Stop();
    // Polls the queue and shows its rows.
    void Poll();
    // The row the fields above edit, or -1.
    int Selected() const;
    void EditSelected(const std::string& output, const std::string& profile);
    // The status line while and after the list runs.
    std::string Status() const;
    // For the desktop, once the list has run: failed when a row failed, else stopped when one
    // was stopped, else succeeded; and the output of the last row that has one.
    ConversionOutcome Outcome() const;
    std::string LastOutput() const;

    QTreeWidget* List() const { return m_list; }

signals:
    // The selected row, for the fields above to show.
    void RowChosen(const QString& source, const QString& output, const QString& profile);
    // Rows came or went.
    void CountChanged(int count);
    // After each poll of a running list, and once at its end.
    void Progressed(int percent);
    void Ended();
    // A sentence for the status line: why a request was not followed.
    void Told(const QString& text);
    // From any thread: a reading or a run ended.
    void Notified();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RemoveSelected();
    void MoveSelected(int delta);
    void SkipConverting();
    void RetrySelected();
    // Makes the row current and tells which row it is.
    void Select(int index);
    void ShowChosen();
    void ShowRows();
    std::string StateText(const ConversionJob& job) const;
    std::string Text(int id) const;
    std::string Fill(const RunPresenter::Text& text) const;

    const ProfileCatalogue& m_catalogue;
    const CLanguagePack& m_texts;
    std::string m_registryPath;
    std::unique_ptr<ConversionBatch> m_batch;
    QTreeWidget* m_list = nullptr;
    QPushButton* m_remove = nullptr;
    QPushButton* m_up = nullptr;
    QPushButton* m_down = nullptr;
    QPushButton* m_skip = nullptr;
    QPushButton* m_retry = nullptr;
    bool m_wasRunning = false;
    // The jobs the last window left, read before this one adds any.
    std::vector<ConversionJob> m_kept;
};
