#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QIcon>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/AppSettings.h"
#include "engine/ConversionController.h"
#include "engine/SizePlan.h"

class CLanguagePack;
class DesktopRunAnnouncer;
class DeletePartOffer;
class OpenFolderOffer;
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
// runs the conversion controller and polls it once a second, and the product's links and web
// search. Captions come from the language pack, places from the layout, targets from the
// catalogue. The file dialogs and question boxes are virtual, so tests can answer them.
// Nothing a user types ends a run unasked: Enter acts on the focused control, and Escape or the
// close box ask before they stop a conversion.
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
    int IsConverting() const { return m_converting; }

    // A source chosen by the file dialog, dropped on the window, or typed and confirmed.
    void OnSourceChosen(const std::string& path);
    // Files the program was started with ("Open with"): the first becomes the source as if
    // chosen with Browse; a message names the others, since one file is converted at a time.
    void OpenStartFiles(const std::vector<std::string>& files);
    // A file of the profile's extension beside the source (or in the output text's folder)
    // that does not exist yet; an unwritable folder gives way to the default output folder.
    std::string MakeOutputPath(const std::string& sourcePath, const std::string& outputText) const;
    // Whether the source exists and an output is given in an existing folder; tells the user
    // when the source or the output's folder is missing.
    bool CanStart();
    void SetConverting(int flag);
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
    // Each returns the chosen path, or empty when the dialog was cancelled. The filter is the
    // catalogue's "description|patterns|" form.
    virtual std::string ChooseOpenFile(const std::string& title, const std::string& folder,
                                       const std::string& filter);
    virtual std::string ChooseSaveFile(const std::string& title, const std::string& folder,
                                       const std::string& filter);
    // A question box without a left button; returns MessageDialog's answer.
    virtual int AskQuestion(const std::string& title, const std::string& message,
                            const std::string& accept, const std::string& decline);
    virtual void ShowMessageBox(const std::string& text, const std::string& caption);

    ConversionController& GetController() { return m_controller; }
    // For tests: the buses the end of a run is announced on and sleep is inhibited through.
    void SetDesktopBuses(const QDBusConnection& session, const QDBusConnection& system);
    // For tests only: the period of both timers.
    void SetTimerPeriod(int milliseconds);

    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using SearchUrlOf = std::string (ProfileCatalogue::*)(const std::string&) const;

    void CreateControls();
    void OnInitDialog();
    void OfferUpdate();
    void FillProfileBox();
    void FillSizeLimitBox();
    void FillLinkList();

    void SetUpKeyboardAndNames();
    void OrderTabs();
    void PaintHomeLink();

    void OnSourceBrowse();
    void OnSourceTyped();
    void OnOutputBrowse();
    // The output field with the name the run will write: the profile's extension, the first
    // free name (the window's own proposal made again for the source).
    void UpdateOutputName();
    void OnConvert();
    void OnStop();
    void OnProfileSelected(int index);
    void OnProfileTyped(const QString& text);
    void OnProfileChanged(const std::string& title);
    void OnOutputChanged();
    // Remembers a size limit that reads as one.
    void OnSizeLimitChanged();
    // The plan of the run under a size limit, as the status shows it.
    std::string DescribePlan(const SizePlan& plan) const;
    void OnTopButton(int index);
    void OnHomeLink();
    void OnSearch();
    void PollStatus();
    void ShowRunProgress();
    void EndRun();
    void CountCaptureTick();
    void ShowSearchOffer(const std::string& message, SearchUrlOf searchUrl,
                         const std::string& extension);
    std::string StartFailureReason(int code) const;
    // The output with the profile's extension under the first free name, as it will be
    // written; an output in a folder that does not exist is left for CanStart to name.
    std::string FollowProfile(const std::string& output) const;
    // The catalogue title the text names, ignoring letter case; empty when none.
    std::string FindProfileTitle(const std::string& text) const;

    std::string Text(int id) const;
    // The text with its placeholders filled (CStringUtil::FillPlaceholders).
    std::string Format(int id, const QStringList& arguments) const;
    void SetStatus(const std::string& text);
    std::string FieldText(int id) const;
    void SetFieldText(int id, const std::string& text);
    std::string ProfileText() const;
    std::string ProfileExtension() const;
    std::string DefaultInputFolder() const;
    std::string DefaultOutputFolder() const;
    QTimer* TimerOf(int id) const;
    void SetTimer(int id);
    void KillTimer(int id);

    QIcon m_icon;
    CLanguagePack* m_languagePack = nullptr;
    ProfileCatalogue* m_catalogue = nullptr;
    AppSettings m_settings;
    ConversionController m_controller;
    QProgressBar* m_progress = nullptr;
    int m_converting = 0;
    QComboBox* m_profileBox = nullptr;
    QComboBox* m_sizeLimitBox = nullptr;
    SkinLayout* m_layout = nullptr;
    LinkListCtrl* m_linkList = nullptr;
    QLabel* m_homeLink = nullptr;
    StatusLabel* m_status = nullptr;
    OpenFolderOffer* m_openFolder = nullptr;
    DeletePartOffer* m_deletePart = nullptr;
    DesktopRunAnnouncer* m_announcer = nullptr;
    int m_captureTicks = 0;
    bool m_stopping = false;
    // The source the fields were last filled for, and the output proposed for it.
    std::string m_source;
    std::string m_proposal;
    // The run the window watches, and the wall time since it started.
    std::shared_ptr<ConversionProgress> m_run;
    QElapsedTimer m_runClock;

    std::map<int, QWidget*> m_controls;
    QTimer* m_progressTimer = nullptr;
    QTimer* m_captureTimer = nullptr;
    int m_timerPeriodMs = kTimerPeriodMs;
    bool m_shown = false;
};
