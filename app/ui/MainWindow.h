#pragma once

#include <QDialog>
#include <QIcon>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/AppSettings.h"
#include "engine/RunPresenter.h"
#include "engine/SizePlan.h"
#include "engine/SourceReading.h"

class CLanguagePack;
class DesktopRunAnnouncer;
class DeletePartOffer;
class FittedLayout;
class HomeLink;
class OpenFolderOffer;
class OutputField;
class ProfileBox;
class QueuePanel;
class SourcePreview;
class QDBusConnection;
class LinkListCtrl;
class ProfileCatalogue;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class StatusLabel;
class QTimer;
class SkinLayout;

// The program's window: a source video, an output path and a profile, a Convert button that
// runs a conversion and polls it once a second, and the product's links and web search. The
// rules are the engine's: OutputField keeps the Save-as field, RunPresenter starts, stops and
// reads the run; the window maps what they say to its widgets and dialogs. Captions come from the
// language pack, places from the layout, targets from the catalogue. The file dialogs and question
// boxes are virtual, so tests can answer them. Nothing a user types ends a run unasked: Enter acts
// on the focused control, and Escape or the close box ask before they stop a conversion.
class MainWindow : public QDialog {
    Q_OBJECT

public:
    static constexpr int PROGRESS_TIMER_ID = 1521;
    static constexpr int CAPTURE_TIMER_ID = 1522;
    static constexpr int kTimerPeriodMs = 1000;
    // The capture timer saves the window on the tick that finds this many counted ticks.
    static constexpr int kCaptureTicks = 10;
    static constexpr int IDM_ABOUTBOX = 16;
    static constexpr const char* kAboutMenuText = "&About Morvane...";

    // Takes the language pack, the catalogue and the layout, and applies them.
    explicit MainWindow(QWidget* parent = nullptr);
    // The process-wide objects it took stay with the program's owner (WindowObjects). A running
    // conversion is not waited for here: the controller stops it as it is torn down.
    ~MainWindow() override;

    // The control with this id, or nullptr.
    QWidget* GetControl(int id) const;
    // 1 while a conversion or the list of sources runs.
    int IsConverting() const;

    // A source chosen by the file dialog, dropped on the window, or typed and confirmed.
    void OnSourceChosen(const std::string& path);
    // Files the program was started with ("Open with"): one becomes the source as if chosen
    // with Browse, several go into the list of sources.
    void OpenStartFiles(const std::vector<std::string>& files);
    void ApplyLayout();
    void CaptureWindowImage();
    void OnTimer(int id);
    void OnSysCommand(int id);

    // Escape and the close box: while a conversion runs, only after the user agreed to stop it.
    void reject() override;

signals:
    // The controller's end-of-run notice, carried from the encoder's thread to the window's.
    void RunEnded();

protected:
    // Each returns the chosen paths (one or more sources, one output), or none when the dialog
    // was cancelled. The filter is the catalogue's "description|patterns|" form.
    virtual std::vector<std::string> ChooseOpenFiles(const std::string& title,
                                                     const std::string& folder,
                                                     const std::string& filter);
    virtual std::string ChooseSaveFile(const std::string& title, const std::string& folder,
                                       const std::string& filter);
    // A question box without a left button; returns MessageDialog's answer.
    virtual int AskQuestion(const std::string& title, const std::string& message,
                            const std::string& accept, const std::string& decline);
    virtual void ShowMessageBox(const std::string& text, const std::string& caption);

    ConversionController& GetController() { return m_presenter.GetController(); }
    // For tests: the buses the end of a run is announced on and sleep is inhibited through.
    void SetDesktopBuses(const QDBusConnection& session, const QDBusConnection& system);
    // For tests: reads sources with another function than the media probe's.
    void SetSourceReadFunction(std::function<void(SourceReading&, const std::atomic<bool>&)> read);
    // For tests only: the period of both timers.
    void SetTimerPeriod(int milliseconds);

    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    using SearchUrlOf = std::string (ProfileCatalogue::*)(const std::string&) const;

    void CreateControls();
    void OnInitDialog();
    void OfferUpdate();
    void FillSizeLimitBox();

    void SetUpKeyboardAndNames();

    void OnSourceBrowse();
    // One source chosen while the list is closed is the source; otherwise they join the list.
    void ChooseSources(const std::vector<std::string>& paths);
    // The selected row of the list in the fields, which then edit it.
    void ShowQueueRow(const QString& source, const QString& output, const QString& profile);
    // The list shows while it holds several sources; one left becomes the source again.
    void OnQueueCountChanged(int count);
    void OnSourceTyped();
    void OnOutputBrowse();
    void OnOutputEdited();
    // The output field's text, set only when it differs (setting it moves the cursor).
    void ShowOutput(const std::string& output);
    void OnConvert();
    // The list's waiting rows, in order, with the fields locked as for one run.
    void RunQueue(long long sizeLimit);
    void OnStop();
    void OnProfileSelected(int index);
    void OnProfileTyped(const QString& text);
    void OnProfileChanged(const std::string& title);
    // A new source or profile: the last run's bar, offer and message go.
    void ClearLastRun();
    // The source's reading came in: the profiles it cannot serve are marked and a chosen one
    // that does not fit is said.
    void OnSourceRead();
    void ShowFit();
    void OnOutputChanged();
    // Remembers a size limit that reads as one.
    void OnSizeLimitChanged();
    // The plan of the run under a size limit, as the status shows it.
    std::string DescribePlan(const SizePlan& plan) const;
    void OnTopButton(int index);
    void OnHomeLink();
    void OnSearch();
    void PollStatus();
    void LockForRun(bool running);
    // The caption, or the caption with the run's percentage.
    void ShowTitle(int percent);
    void ShowOffer(RunPresenter::Offer offer, const std::vector<RunPresenter::Text>& message,
                   const std::string& extension, const std::string& output);
    void CountCaptureTick();
    void ShowSearchOffer(const std::string& message, SearchUrlOf searchUrl,
                         const std::string& extension);

    std::string Text(int id) const;
    // The text with its placeholders filled (CStringUtil::FillPlaceholders).
    std::string Format(int id, const QStringList& arguments) const;
    std::string Fill(const RunPresenter::Text& text) const;
    void SetStatus(const std::string& text);
    std::string FieldText(int id) const;
    void SetFieldText(int id, const std::string& text);
    std::string ProfileText() const;
    std::string ProfileExtension() const;
    std::string DefaultInputFolder() const;
    QTimer* TimerOf(int id) const;
    void SetTimer(int id);
    void KillTimer(int id);

    QIcon m_icon;
    CLanguagePack* m_languagePack = nullptr;
    ProfileCatalogue* m_catalogue = nullptr;
    AppSettings m_settings;
    RunPresenter m_presenter;
    std::unique_ptr<OutputField> m_outputField;
    QProgressBar* m_progress = nullptr;
    ProfileBox* m_profileBox = nullptr;
    QComboBox* m_sizeLimitBox = nullptr;
    SourcePreview* m_preview = nullptr;
    QueuePanel* m_queue = nullptr;
    FittedLayout* m_fitted = nullptr;
    SkinLayout* m_layout = nullptr;
    LinkListCtrl* m_linkList = nullptr;
    HomeLink* m_homeLink = nullptr;
    StatusLabel* m_status = nullptr;
    OpenFolderOffer* m_openFolder = nullptr;
    DeletePartOffer* m_deletePart = nullptr;
    DesktopRunAnnouncer* m_announcer = nullptr;
    int m_captureTicks = 0;

    std::map<int, QWidget*> m_controls;
    QTimer* m_progressTimer = nullptr;
    QTimer* m_captureTimer = nullptr;
    int m_timerPeriodMs = kTimerPeriodMs;
    bool m_shown = false;
};
