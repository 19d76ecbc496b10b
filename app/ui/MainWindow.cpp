/*
 * The main conversion window: it creates its controls under numeric ids, connects them to its
 * slots, and runs either one conversion through the presenter or a list of sources through the
 * queue panel. Sources arrive by browsing, typing, dropping or start files, and all pass through
 * TakeSources or ChooseSources. One source fills the fields and starts a background reading by the
 * preview; several go to the queue. A start checks the typed source and the size limit, then
 * either runs the queue or waits through PendingStart for a reading before the presenter starts.
 * Progress comes from a timer tick that polls the queue or the presenter, and from a queued
 * RunEnded signal sent from the encoder's thread. CreateControls must run before OnInitDialog,
 * because OnInitDialog reads the filled control map.
 */
#include "ui/MainWindow.h"

#include <QAction>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <vector>

#include "engine/ConversionProgress.h"
#include "engine/OutputField.h"
#include "engine/OutputPathProposal.h"
#include "lang/TextId.h"
#include "mvutil/CAppUtil.h"
#include "mvutil/CFileUtil.h"
#include "mvutil/CLanguagePack.h"
#include "mvutil/CStringUtil.h"
#include "profiles/ProfileCatalogue.h"
#include "ui/AboutDialog.h"
#include "ui/ControlId.h"
#include "ui/DeletePartOffer.h"
#include "ui/DesktopRunAnnouncer.h"
#include "ui/FileDialogFilter.h"
#include "ui/FittedLayout.h"
#include "ui/HomeLink.h"
#include "ui/KeyboardAndNames.h"
#include "ui/LinkListCtrl.h"
#include "ui/MessageDialog.h"
#include "ui/OpenFolderOffer.h"
#include "ui/ProfileBox.h"
#include "ui/ProgramIcon.h"
#include "ui/QueuePanel.h"
#include "ui/RunDisplay.h"
#include "ui/SizeLimitBox.h"
#include "ui/SkinLayout.h"
#include "ui/SkinPlacement.h"
#include "ui/SourcePreview.h"
#include "ui/StatusLabel.h"
#include "ui/UrlOpener.h"
#include "ui/WebLinks.h"
#include "ui/WindowCapture.h"

using namespace ControlId;
using namespace TextId;

namespace {

// The size of the window when the layout gives none.
constexpr int kTemplateWidth = 640;
constexpr int kTemplateHeight = 460;

// True for Return or keypad Enter with no modifier besides the keypad flag. Ctrl+Enter, which is
// the start shortcut, and Shift+Enter therefore do not count as Enter here.
bool IsEnter(const QKeyEvent* event) {
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
           (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

}  // namespace

// The order matters: OnInitDialog and ApplyLayout look controls up through GetControl, which only
// finds what CreateControls has already registered.
MainWindow::MainWindow(QWidget* parent) : QDialog(parent) {
    CreateControls();
    OnInitDialog();
}

MainWindow::~MainWindow() {
    // The rest of the window is going: a run that ends from now on tells nobody.
    m_presenter.GetController().SetRunEndedCallback(nullptr);
    // The dialog's own teardown still moves focus and edits text in the child controls; their
    // signals must not reach the window's slots once this part of the object is gone.
    for (QObject* child : findChildren<QObject*>()) {
        QObject::disconnect(child, nullptr, this, nullptr);
    }
}

// Returns nullptr for an id that was never registered. Most callers cast the result and use it at
// once, so they require the id to have been added in CreateControls or OnInitDialog.
QWidget* MainWindow::GetControl(int id) const {
    const auto found = m_controls.find(id);
    return found == m_controls.end() ? nullptr : found->second;
}

// Each control gets its id as its object name and an entry in m_controls. That map is what
// SkinPlacement, FittedLayout, WebLinks and KeyboardAndNames receive to find controls.
void MainWindow::CreateControls() {
    resize(kTemplateWidth, kTemplateHeight);
    // Returns the control it was given, so creating and registering a control is one expression. A
    // repeated id would replace the earlier map entry.
    auto add = [this](int id, QWidget* control) {
        control->setObjectName(QString::number(id));
        m_controls[id] = control;
        return control;
    };
    // These labels get no text here; ApplyLayout sets their captions from the language pack.
    for (int id : {kSourceLabel, kOutputLabel, kProfileLabel, kSizeLimitLabel, kSearchLabel}) {
        add(id, new QLabel(this));
    }
    // The source label is right-aligned by itself; the layout only ever adds alignment.
    static_cast<QLabel*>(GetControl(kSourceLabel))->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (int id : {kSourcePath, kOutputPath, kSearchWords}) {
        add(id, new QLineEdit(this));
    }
    for (int id : {kSourceBrowse, kOutputBrowse, kConvert, kSearchButton, kTopButton1, kTopButton2,
                   kTopButton3, kTopButton4, kTopButton5}) {
        add(id, new QPushButton(this));
    }
    // The cast back to the concrete type holds because add returns the same pointer it was passed.
    m_profileBox = static_cast<ProfileBox*>(add(kProfileBox, new ProfileBox(this)));
    add(kSourceFacts, new StatusLabel(this, Qt::ElideRight));
    add(kSourcePicture, new QLabel(this));
    m_sizeLimitBox = static_cast<SizeLimitBox*>(add(kSizeLimitBox, new SizeLimitBox(this)));
    m_progress = static_cast<QProgressBar*>(add(kProgress, new QProgressBar(this)));
    // The bar counts in percent, from 0 to 100, with its own text hidden; RunDisplay shows the
    // words in the status label.
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_status = static_cast<StatusLabel*>(add(kStatus, new StatusLabel(this)));
    m_linkList = static_cast<LinkListCtrl*>(add(kLinkList, new LinkListCtrl(this)));
    auto* separator = static_cast<QFrame*>(add(kSeparator, new QFrame(this)));
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    // Both offers start with empty text; ApplyLayout gives them their captions and places them.
    m_openFolder = static_cast<OpenFolderOffer*>(
        add(OpenFolderOffer::kControlId, new OpenFolderOffer(std::string(), this)));
    m_deletePart = static_cast<DeletePartOffer*>(
        add(DeletePartOffer::kControlId, new DeletePartOffer(std::string(), this)));
    // An announcer with no buses given; SetDesktopBuses may later replace it.
    m_announcer = new DesktopRunAnnouncer(this);

    add(kHomeLink, new HomeLink(this));

    connect(static_cast<QPushButton*>(GetControl(kSourceBrowse)), &QPushButton::clicked, this,
            &MainWindow::OnSourceBrowse);
    connect(static_cast<QPushButton*>(GetControl(kOutputBrowse)), &QPushButton::clicked, this,
            &MainWindow::OnOutputBrowse);
    connect(static_cast<QPushButton*>(GetControl(kConvert)), &QPushButton::clicked, this,
            &MainWindow::OnConvert);
    // activated fires only when the user picks a row. editTextChanged also fires when code changes
    // the text, which is why Fill and ShowQueueRow block the box's signals.
    connect(m_profileBox, &QComboBox::activated, this, &MainWindow::OnProfileSelected);
    connect(m_profileBox, &QComboBox::editTextChanged, this, &MainWindow::OnProfileTyped);
    // A size limit counts both when picked from the list and when typed text is finished in the
    // box's edit field.
    connect(m_sizeLimitBox, &QComboBox::activated, this, &MainWindow::OnSizeLimitChanged);
    connect(m_sizeLimitBox->lineEdit(), &QLineEdit::editingFinished, this,
            &MainWindow::OnSizeLimitChanged);
    // textChanged also fires on code's setText. Every SetFieldText on the output path therefore
    // runs OnOutputChanged, which cancels a waiting start and edits the selected queue row.
    connect(static_cast<QLineEdit*>(GetControl(kOutputPath)), &QLineEdit::textChanged, this,
            &MainWindow::OnOutputChanged);
    // A typed or pasted path counts once the user confirms it with Enter or leaves the field.
    connect(static_cast<QLineEdit*>(GetControl(kSourcePath)), &QLineEdit::editingFinished, this,
            &MainWindow::OnSourceTyped);
    connect(static_cast<QLineEdit*>(GetControl(kOutputPath)), &QLineEdit::editingFinished, this,
            &MainWindow::OnOutputEdited);
    // Queued, so the window hears of a run's end on its own thread, whichever thread told it.
    connect(this, &MainWindow::RunEnded, this, &MainWindow::PollStatus, Qt::QueuedConnection);

    // Ctrl+Return starts a conversion from any field; it never stops one, so a slip of the
    // keyboard cannot end a run.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)}) {
        // The shortcut is parented to the window, so it fires from any child field. The lambda
        // decides whether it acts.
        connect(new QShortcut(keys, this), &QShortcut::activated, this, [this] {
            // Also does nothing while a start waits for a reading, since OnConvert would treat
            // that second press as a cancel.
            if (IsConverting() == 0 && !m_pendingStart.IsWaiting()) {
                OnConvert();
            }
        });
    }

    // Created idle. ShowStart and RunQueue start it with m_timerPeriodMs; PollStatus and the
    // queue's Ended handler stop it.
    m_progressTimer = new QTimer(this);
    connect(m_progressTimer, &QTimer::timeout, this, &MainWindow::OnProgressTick);
}

void MainWindow::OnInitDialog() {
    // The window system keeps the system menu to itself; the About entry lives in the
    // window's context menu instead.
    const QString aboutText = QString::fromUtf8(kAboutMenuText);
    // With an empty menu text, no action is added and the default context-menu policy stays.
    if (!aboutText.isEmpty()) {
        auto* about = new QAction(aboutText, this);
        // Goes through OnSysCommand with the About id, the same path as any system command.
        connect(about, &QAction::triggered, this, [this] { OnSysCommand(IDM_ABOUTBOX); });
        addAction(about);
        setContextMenuPolicy(Qt::ActionsContextMenu);
    }
    m_icon = ProgramIcon::Get();
    setWindowIcon(m_icon);

    m_languagePack = CLanguagePack::GetInstance();
    m_catalogue = ProfileCatalogue::GetInstance();
    m_layout = SkinLayout::GetInstance();
    // The preview writes the source's facts and picture into the two controls and emits SourceRead
    // when a reading is done.
    m_preview =
        new SourcePreview(static_cast<StatusLabel*>(GetControl(kSourceFacts)),
                          static_cast<QLabel*>(GetControl(kSourcePicture)), *m_languagePack, this);
    connect(m_preview, &SourcePreview::SourceRead, this, &MainWindow::OnSourceRead);
    // The callback lets RunDisplay offer a web search for the source's extension after a failed
    // conversion, using the catalogue's conversion-failure search address.
    m_display = std::make_unique<RunDisplay>(
        *this, *m_progress, *m_status, *m_openFolder, *m_deletePart, *m_languagePack,
        [this](const std::string& message, const std::string& extension) {
            ShowSearchOffer(message, &ProfileCatalogue::GetConvertFailSearchUrl, extension);
        });
    // WebLinks receives the control map, so it must exist before ApplyLayout calls ShowCaptions
    // and HideUnused on it.
    m_links = new WebLinks(*m_catalogue, *m_languagePack, m_controls, this);
    // The queue is registered in m_controls here rather than in CreateControls, and still before
    // ApplyLayout, so placement and fitting include it.
    m_queue = new QueuePanel(*m_catalogue, *m_languagePack, m_settings.GetRegPath(), this);
    m_queue->setObjectName(QString::number(kQueue));
    m_controls[kQueue] = m_queue;
    connect(m_queue, &QueuePanel::RowChosen, this, &MainWindow::ShowQueueRow);
    connect(m_queue, &QueuePanel::CountChanged, this, &MainWindow::OnQueueCountChanged);
    connect(m_queue, &QueuePanel::Told, this,
            [this](const QString& text) { SetStatus(text.toStdString()); });
    connect(m_queue, &QueuePanel::Progressed, this,
            [this](int percent) { m_display->ShowQueue(percent, m_queue->Status()); });
    // Does for a list what the Ended case of PollStatus does for one run: stops the timer, unlocks
    // the controls, announces the outcome and shows the final percent.
    connect(m_queue, &QueuePanel::Ended, this, [this] {
        m_progressTimer->stop();
        LockForRun(false);
        m_announcer->RunEnded(m_queue->Outcome(), m_queue->LastOutput(), isActiveWindow());
        m_display->ShowQueue(m_queue->Batch().Percent(), m_queue->Status());
        // The end of a list that made files offers their folder, as one run's end does.
        if (m_queue->Batch().Count(ConversionJob::State::Done) > 0) {
            m_display->ShowOffer(RunPresenter::Offer::OpenFolder, {}, "", m_queue->LastOutput());
        }
    });
    // Holds the source, the output text and its proposals. It is built from the catalogue's rename
    // postfix and default output folder.
    m_outputField = std::make_unique<OutputField>(m_catalogue->GetRenamePostfix(),
                                                  m_catalogue->GetDefaultOutputFolder());
    m_presenter.GetController().SetRegistryPath(m_settings.GetRegPath());
    // Called on the encoder's thread; the queued signal brings the end to the window's thread,
    // so it is shown at once rather than at the next poll.
    m_presenter.GetController().SetRunEndedCallback([this] { emit RunEnded(); });

    // Needs m_links, m_queue and m_display to exist, since it places, fills and sizes them.
    ApplyLayout();
    m_linkList->Fill(m_catalogue->GetAccessories());
    // The keyboard starts where the work starts.
    GetControl(kSourcePath)->setFocus();
    setAcceptDrops(true);
    // In capture mode, WindowCapture reads the design size through the lambda each time. It gets
    // an empty QSize when no fitted layout was made.
    if (m_layout->IsCaptureMode()) {
        m_capture = new WindowCapture(*this, *m_layout, [this] {
            return m_fitted != nullptr ? m_fitted->GetDesignSize() : QSize();
        });
        const int tickMs = m_layout->GetCaptureTickMs();
        // The layout's own tick is used only when positive; otherwise the capture follows the
        // progress timer's period.
        m_capture->Start(tickMs > 0 ? tickMs : m_timerPeriodMs);
    }
}

// Sets every caption from the language pack, places the controls from the skin layout, fills the
// two combo boxes, and then either fits the window to its layout or fixes its size.
void MainWindow::ApplyLayout() {
    setWindowTitle(QString::fromStdString(Text(kCaptionText)));
    m_links->ShowCaptions();
    // Pairs of control id and text id. A control that is neither a QLabel nor a QPushButton by
    // qobject_cast is left unchanged by the loop.
    const std::pair<int, int> captions[] = {
        {kSourceLabel, kSourceLabelText},   {kOutputLabel, kOutputLabelText},
        {kProfileLabel, kProfileLabelText}, {kSizeLimitLabel, kSizeLimitLabelText},
        {kSourceBrowse, kSourceBrowseText}, {kOutputBrowse, kOutputBrowseText},
        {kConvert, kConvertText},           {kStatus, kReadyText},
        {kSearchButton, kSearchButtonText}, {kSearchLabel, kSearchLabelText},
    };
    for (const auto& [controlId, textId] : captions) {
        const QString text = QString::fromStdString(Text(textId));
        QWidget* control = GetControl(controlId);
        if (auto* label = qobject_cast<QLabel*>(control)) {
            label->setText(text);
        } else if (auto* button = qobject_cast<QPushButton*>(control)) {
            button->setText(text);
        }
    }
    // Each offer gets its caption before it places itself, so the placement can go by the text it
    // will show.
    m_openFolder->setText(QString::fromStdString(Text(kOpenFolderText)));
    m_openFolder->Place(*m_layout);
    m_deletePart->setText(QString::fromStdString(Text(kDeletePartText)));
    m_deletePart->Place(*m_layout);

    SkinPlacement::PlaceControls(*m_layout, SkinPlacement::kMainDialog, m_controls,
                                 SkinPlacement::MainWindowSteps());
    // Runs after placement, so links without a use are hidden even where the layout gave them a
    // place.
    m_links->HideUnused();
    {
        // Filling is not the user choosing: nothing is remembered or renamed by it.
        const QSignalBlocker quiet(m_profileBox);
        m_profileBox->Fill(*m_catalogue, *m_languagePack, m_settings.GetLastProfileItem());
    }
    // The no-limit entry comes from the language pack; the stored limit is the value shown.
    m_sizeLimitBox->Fill(Text(kNoSizeLimitText), m_settings.GetSizeLimit());
    const DialogLayout* dialog = m_layout->GetDialog(SkinPlacement::kMainDialog);
    // Only a dialog entry with a positive width and height makes the window resizable and fitted;
    // a zero or missing size takes the else branch.
    if (dialog != nullptr && dialog->width > 0 && dialog->height > 0) {
        // Sized for the user's font, screen and language, and free to grow.
        setWindowFlag(Qt::WindowMinMaxButtonsHint, true);
        for (int id : {kConvert, kHomeLink}) {
            // Only the convert button and the home link have their fixed font scaled to the
            // window's font.
            FittedLayout::ScaleFixedFont(GetControl(id), font());
        }
        m_fitted = new FittedLayout(this, *dialog, m_controls);
        m_fitted->Fit();
        m_fitted->PlaceLike(kDeletePart, kOpenFolder);
        // Applies the queue's visibility and collapse now that m_fitted exists; earlier
        // CountChanged signals found it null.
        OnQueueCountChanged(m_queue->Count());
    } else {
        // Without a layout the controls have no places to follow: the window keeps its size.
        setFixedSize(size());
    }
    // Runs last, after every caption is set, since names and mnemonics come from the language pack
    // and the controls.
    KeyboardAndNames::SetUp(*this, m_controls, *m_languagePack);
}

// Any reading other than NotASize counts, and bytes holds the limit. The setting is written only
// when the value differs, so picking the same limit again writes nothing.
void MainWindow::OnSizeLimitChanged() {
    long long bytes = 0;
    if (m_sizeLimitBox->Read(bytes) != SizeLimitChoice::Reading::NotASize &&
        bytes != m_settings.GetSizeLimit()) {
        m_settings.SetSizeLimit(bytes);
    }
}

// m_shown limits the questions to the first show; later hides and shows ask nothing.
void MainWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        // Asked once the window is on the screen, so the question has its owner in view.
        if (!m_layout->IsCaptureMode()) {
            // A zero-delay single shot runs after the show event has finished and the window is on
            // screen.
            QTimer::singleShot(0, this, [this] {
                OfferUpdate();
                // OfferKept gets a question function that is true only when the accept button, the
                // middle one, is chosen.
                m_queue->OfferKept([this](const std::string& question) {
                    return AskQuestion(Text(kCaptionText), question, Text(kAcceptText),
                                       Text(kNoText)) == MessageDialog::kMiddleButton;
                });
            });
        }
    }
}

void MainWindow::OfferUpdate() {
    std::string url;
    ConversionController& controller = m_presenter.GetController();
    // Only a result of exactly 1 together with a non-empty address leads to the question.
    if (controller.ShouldOfferUpdate(url) != 1 || url.empty()) {
        return;
    }
    // Declining stores nothing, so the offer comes again at the next start.
    if (AskQuestion(Text(kUpdateTitle), Text(kUpdateMessage), Text(kAcceptText),
                    Text(kDeclineText)) == MessageDialog::kMiddleButton) {
        UrlOpener::Current().Open(url);
        controller.MarkUpdateOffered();
    }
}

void MainWindow::OnSysCommand(int id) {
    // The id is compared with its low four bits cleared, in the manner of system-menu command ids.
    if ((id & 0xFFF0) == IDM_ABOUTBOX) {
        AboutDialog about(this);
        about.exec();
    }
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    // Escape while a start waits for the source's reading drops the start, not the window.
    if (event->key() == Qt::Key_Escape && m_pendingStart.Cancel()) {
        SetStatus(Text(kReadyText));
        event->accept();
        return;
    }
    // Enter never ends the window: a focused button is pressed, and the fields have acted on
    // it already (the search searches, the source is taken).
    if (IsEnter(event) && qobject_cast<QPushButton*>(focusWidget()) == nullptr) {
        event->accept();
        return;
    }
    // Other keys, including Escape with no waiting start, go to QDialog, where Escape leads to
    // reject.
    QDialog::keyPressEvent(event);
}

// Closing always drops a waiting start first. The question is asked only when a run or list is
// going and neither is already stopping.
void MainWindow::reject() {
    m_pendingStart.Cancel();
    if (IsConverting() != 0 && !m_presenter.IsStopping() && !m_queue->Batch().IsStopping()) {
        if (AskQuestion(Text(kCaptionText), Text(kCloseQuestion), Text(kAcceptText),
                        Text(kNoText)) != MessageDialog::kMiddleButton) {
            // Anything but the accept button keeps the window open and the run going.
            return;
        }
        // A user's stop: the encoder finalises the part converted so far.
        OnStop();
    }
    QDialog::reject();
}

// Starts in the last source directory while it still exists, otherwise in DefaultInputFolder.
void MainWindow::OnSourceBrowse() {
    std::string folder = m_settings.GetLastSourceDirectory();
    if (folder.empty() || !CFileUtil::GetIsDirectoryExist(folder)) {
        folder = DefaultInputFolder();
    }
    std::vector<std::string> paths =
        ChooseOpenFiles(KeyboardAndNames::WithoutMnemonic(Text(kSourceLabelText)), folder,
                        m_catalogue->GetExtensionFilter());
    // Full paths let OutputField and the queue compare each source with the paths they already
    // hold.
    for (std::string& path : paths) {
        path = CFileUtil::GetFullPath(path);
    }
    ChooseSources(paths);
}

void MainWindow::ChooseSources(const std::vector<std::string>& paths) {
    // A single file goes straight into the fields only while the queue has fewer than two rows and
    // no list runs. For example, one file dropped while the list holds three rows becomes its
    // fourth row.
    if (paths.size() == 1 && m_queue->Count() < 2 && !m_queue->Batch().IsRunning()) {
        OnSourceChosen(paths.front());
        return;
    }
    // AddSources uses the current profile's text for the new rows and returns a message naming any
    // files it left out; an empty message means all were taken.
    const std::string leftOut = m_queue->AddSources(paths, ProfileText());
    if (!leftOut.empty()) {
        ShowMessageBox(leftOut, Text(kCaptionText));
    }
}

void MainWindow::ShowQueueRow(const QString& source, const QString& output,
                              const QString& profile) {
    // During a list run, choosing a row changes nothing in the fields.
    if (m_queue->Batch().IsRunning()) {
        return;
    }
    const int index = m_profileBox->findText(profile);
    if (index >= 0) {
        // With signals blocked, the profile change neither writes settings nor edits the queue row
        // through OnProfileTyped.
        const QSignalBlocker quiet(m_profileBox);
        m_profileBox->setCurrentIndex(index);
    }
    // ChooseSource tells the output field the row's source and extension first. SetText then
    // replaces its proposal with the row's own output.
    m_outputField->ChooseSource(source.toStdString(), ProfileExtension());
    m_outputField->SetText(output.toStdString());
    SetFieldText(kSourcePath, source.toStdString());
    ShowOutput(output.toStdString());
    ClearLastRun();
    m_preview->Read(source.toStdString());
}

void MainWindow::OnQueueCountChanged(int count) {
    // A list that has shrunk to one row while nothing runs is dissolved: its source is taken out
    // of the list and goes into the fields as a single source.
    if (count == 1 && !m_queue->Batch().IsRunning()) {
        const std::string source = m_queue->Batch().GetJobs().front().source;
        m_queue->Clear();
        OnSourceChosen(source);
        return;
    }
    // One source alone looks as the window always did: the list gives its rows back.
    m_queue->setVisible(count > 1);
    if (m_fitted != nullptr) {
        // FittedLayout gives the queue's space back to the other controls while fewer than two
        // rows remain.
        m_fitted->SetCollapsed(kQueue, count < 2);
    }
}

void MainWindow::OnSourceChosen(const std::string& path) {
    const std::string extension = CFileUtil::GetFileExtension(path);
    // A refused extension leaves the fields, the settings and any waiting start untouched.
    if (!m_catalogue->IsExtensionPermitted(extension)) {
        // Nothing was converted, so nothing "failed": the file was only not taken.
        SetStatus(Text(kSourceNotOpenedText));
        // An empty extension gets the general text; otherwise the message names the extension.
        ShowSearchOffer(extension.empty() ? Text(kUnsupportedSourceText)
                                          : m_display->Format(kRefusedTypeFormat,
                                                              {QString::fromStdString(extension)}),
                        &ProfileCatalogue::GetOpenFailSearchUrl, extension);
        return;
    }
    m_pendingStart.Cancel();
    // A new source always gets a new proposal, in the folder the output was going to.
    const std::string current = FieldText(kOutputPath);
    // The folder the output was meant for: that of the current output, or of the source when the
    // output is empty. For /a/b.mkv with an empty output, that is /a.
    const std::string wantedFolder = CFileUtil::GetParentFolder(current.empty() ? path : current);
    const std::string output = m_outputField->ChooseSource(path, ProfileExtension());
    SetFieldText(kSourcePath, path);
    // This fires OnOutputChanged, which stores the text in the output field and may save its
    // directory as the last destination.
    SetFieldText(kOutputPath, output);
    m_settings.SetLastSourceDirectory(CFileUtil::GetFileDirectory(path));
    ClearLastRun();
    // The proposal goes elsewhere when its folder cannot take a file; the user is told where.
    if (!OutputPathProposal::IsUsableFolder(wantedFolder)) {
        SetStatus(m_display->Format(kProposalMovedFormat,
                                    {QString::fromStdString(CFileUtil::GetParentFolder(output))}));
    }
    // Marks every profile as fitting until the new reading arrives; OnSourceRead then sets each
    // profile's real fit.
    m_profileBox->MarkFit([](ProfileItemType) { return SourceFit::Result::Fits; }, *m_languagePack);
    m_preview->Read(path);
}

void MainWindow::ClearLastRun() {
    // A running conversion keeps its progress and status on display.
    if (m_presenter.IsRunning()) {
        return;
    }
    m_display->Clear();
}

void MainWindow::OnSourceRead() {
    m_profileBox->MarkFit([this](ProfileItemType type) { return m_preview->Fit(type); },
                          *m_languagePack);
    // A start that was waiting for this reading begins now, and its own status replaces the fit
    // message.
    if (m_pendingStart.Arrive(m_preview->GetReading()) == PendingStart::Step::Start) {
        StartFromReading();
        return;
    }
    ShowFit();
}

void MainWindow::ShowFit() {
    // Nothing changes while a run is going, or before any reading exists.
    if (m_presenter.IsRunning()) {
        return;
    }
    const std::shared_ptr<const SourceReading> reading = m_preview->GetReading();
    if (reading == nullptr) {
        return;
    }
    if (!reading->IsReadable()) {
        SetStatus(m_display->Fill(
            RunPresenter::UnreadableSourceText(reading->probeResult, reading->path)));
        return;
    }
    const ProfileItem* profile =
        m_catalogue->FindItem(RunPresenter::FindProfileTitle(*m_catalogue, ProfileText()));
    // A box text that matches no catalogue profile is treated as fitting, so the status falls back
    // to Ready.
    const SourceFit::Result fit =
        profile == nullptr ? SourceFit::Result::Fits : m_preview->Fit(profile->type);
    SetStatus(fit == SourceFit::Result::NoPicture ? Text(kNoPictureText)
              : fit == SourceFit::Result::NoSound ? Text(kNoSoundText)
                                                  : Text(kReadyText));
}

// Replaces the preview's reader. The function fills the reading it is given and receives an atomic
// flag from the preview.
void MainWindow::SetSourceReadFunction(
    std::function<void(SourceReading&, const std::atomic<bool>&)> read) {
    m_preview->SetReadFunction(std::move(read));
}

// SourceRequest compares the typed text with the source the output field already has; the field is
// ignored while one run goes.
void MainWindow::OnSourceTyped() {
    if (!m_presenter.IsRunning()) {
        TakeSources(SourceRequest::Typed(FieldText(kSourcePath), m_outputField->GetSource()));
    }
}

void MainWindow::OpenStartFiles(const std::vector<std::string>& files) {
    // A running list takes more files; one run alone does not.
    if (!m_presenter.IsRunning()) {
        TakeSources(SourceRequest::StartFiles(files));
    }
}

void MainWindow::TakeSources(const SourceRequest::Answer& request) {
    // Any kind other than Missing or Take leaves the fields and the status as they are.
    if (request.kind == SourceRequest::Kind::Missing) {
        // The name stays in the field beside the message, so a slip of the keyboard is mended
        // there.
        SetFieldText(kSourcePath, request.missing);
        SetStatus(m_display->Format(request.reason, {QString::fromStdString(request.missing)}));
    } else if (request.kind == SourceRequest::Kind::Take) {
        ChooseSources(request.paths);
    }
}

// 1 while either a single run or a list runs, otherwise 0.
int MainWindow::IsConverting() const {
    return m_presenter.IsRunning() || m_queue->Batch().IsRunning() ? 1 : 0;
}

void MainWindow::SetDesktopBuses(const QDBusConnection& session, const QDBusConnection& system) {
    // The Ended handlers read m_announcer when they run, so they use the replacement.
    delete m_announcer;
    m_announcer = new DesktopRunAnnouncer(session, system, this);
}

void MainWindow::OnOutputBrowse() {
    const std::string extension = ProfileExtension();
    const std::string chosen =
        ChooseSaveFile(KeyboardAndNames::WithoutMnemonic(Text(kOutputLabelText)),
                       m_outputField->SaveAsFolder(), OutputField::SaveAsFilter(extension));
    const std::string directory = CFileUtil::GetFileDirectory(chosen);
    // A cancelled dialog returns an empty string, and a directory that does not exist is refused
    // as well; neither changes anything.
    if (chosen.empty() || !CFileUtil::GetIsDirectoryExist(directory)) {
        return;
    }
    // ChooseSaveAs applies the profile's extension to the chosen name and returns the output to
    // show.
    ShowOutput(m_outputField->ChooseSaveAs(chosen, extension));
    m_settings.SetLastDestDirectory(directory);
}

// Only on editingFinished does OutputField rework the typed text for the profile's extension.
// While typing, only OnOutputChanged runs.
void MainWindow::OnOutputEdited() {
    if (!m_presenter.IsRunning()) {
        ShowOutput(m_outputField->Edit(ProfileExtension()));
    }
}

void MainWindow::ShowOutput(const std::string& output) {
    // Setting the same text would still fire textChanged, so the check keeps OnOutputChanged from
    // cancelling a waiting start for nothing.
    if (output != FieldText(kOutputPath)) {
        SetFieldText(kOutputPath, output);
    }
}

void MainWindow::OnProfileSelected(int index) {
    OnProfileChanged(m_profileBox->itemText(index).toStdString());
}

void MainWindow::OnProfileTyped(const QString& text) {
    // Typed text counts only when FindProfileTitle gives a non-empty title, so a partly typed name
    // changes nothing.
    const std::string title = RunPresenter::FindProfileTitle(*m_catalogue, text.toStdString());
    if (!title.empty()) {
        OnProfileChanged(title);
    }
}

void MainWindow::OnProfileChanged(const std::string& title) {
    m_pendingStart.Cancel();
    // The setting is compared ignoring case, so a title that differs only in case writes nothing.
    if (!CStringUtil::EqualsIgnoreCase(title, m_settings.GetLastProfileItem())) {
        m_settings.SetLastProfileItem(title);
    }
    if (!m_presenter.IsRunning()) {
        // The proposal is made again with the new profile's extension, and the selected queue row
        // takes both the output and the title.
        ShowOutput(m_outputField->ChangeProfile(ProfileExtension()));
        m_queue->EditSelected(FieldText(kOutputPath), title);
    }
    ClearLastRun();
    // Re-checks the source's last reading against the new profile.
    ShowFit();
}

// Runs on every change of the output text, whether typed or set by code.
void MainWindow::OnOutputChanged() {
    m_pendingStart.Cancel();
    const std::string output = FieldText(kOutputPath);
    m_outputField->SetText(output);
    // The selected queue row follows the field even when it is emptied; only the directory
    // bookkeeping needs a path.
    m_queue->EditSelected(output, RunPresenter::FindProfileTitle(*m_catalogue, ProfileText()));
    if (output.empty()) {
        return;
    }
    const std::string directory = CFileUtil::GetFileDirectory(output);
    // The last destination is stored only for a directory that exists and differs from the stored
    // one ignoring case.
    if (CFileUtil::GetIsDirectoryExist(directory) &&
        !CStringUtil::EqualsIgnoreCase(directory, m_settings.GetLastDestDirectory())) {
        m_settings.SetLastDestDirectory(directory);
    }
}

// The steps run in order: cancel a waiting start, stop a run, take the typed source, check the
// size limit, then run the list or one file.
void MainWindow::OnConvert() {
    // A second press while the source is read: nothing starts.
    if (m_pendingStart.Cancel()) {
        SetStatus(Text(kReadyText));
        return;
    }
    if (IsConverting() != 0) {
        OnStop();
        return;
    }
    // A path typed into the source field and not yet confirmed is taken now, with its checks;
    // a refused one starts nothing, a missing one is named by the start checks.
    const std::string typed = FieldText(kSourcePath);
    // The field holds something other than the source the output field knows, so it was typed and
    // not yet confirmed.
    if (!typed.empty() && typed != m_outputField->GetSource()) {
        OnSourceTyped();
        // After OnSourceTyped, a field that still differs while its file exists means the source
        // was refused. The start stops here instead of running the old source.
        if (FieldText(kSourcePath) != m_outputField->GetSource() &&
            CFileUtil::GetIsFileExist(CFileUtil::GetFullPath(OutputField::TypedPath(typed)))) {
            SetStatus(Text(kFailedText));
            return;
        }
    }
    long long sizeLimit = 0;
    if (m_sizeLimitBox->Read(sizeLimit) == SizeLimitChoice::Reading::NotASize) {
        SetStatus(m_display->Format(kBadSizeLimitFormat, {m_sizeLimitBox->currentText()}));
        return;
    }
    // The limit just read is also saved, as when the box is left.
    OnSizeLimitChanged();
    // More than one row means the list runs, with the same limit.
    if (m_queue->Count() > 1) {
        RunQueue(sizeLimit);
        return;
    }
    m_presenter.GetController().SetSizeLimit(sizeLimit);
    const std::string source = FieldText(kSourcePath);
    // Check refuses early, before any reading is asked for.
    const RunPresenter::StartView checked =
        m_presenter.Check(*m_catalogue, source, *m_outputField, ProfileText());
    if (checked.refusal != RunPresenter::Refusal::None) {
        ShowStart(checked);
        return;
    }
    ShowOutput(m_outputField->GetText());
    // The run goes by a reading of the source made on the reader's thread, never by a probe on
    // this one: the latest reading while the file is unchanged, else a fresh one it waits for.
    if (m_pendingStart.Begin(source, m_preview->GetReading()) == PendingStart::Step::Read) {
        // The preview's read handle is what PendingStart waits on. OnSourceRead's Arrive then
        // reports Start.
        m_pendingStart.WaitFor(m_preview->Read(source));
        SetStatus(Text(kReadingSourceText));
        return;
    }
    StartFromReading();
}

void MainWindow::StartFromReading() {
    // Requires PendingStart to hold a reading, from Begin or from Arrive; the pointer is
    // dereferenced.
    ShowStart(m_presenter.Start(*m_catalogue, FieldText(kSourcePath), *m_outputField, ProfileText(),
                                *m_pendingStart.GetReading()));
}

void MainWindow::ShowStart(const RunPresenter::StartView& view) {
    // The presenter may settle on another profile than the box shows; the box follows it.
    if (!view.profile.empty() && view.profile != ProfileText()) {
        m_profileBox->setCurrentIndex(m_profileBox->findText(QString::fromStdString(view.profile)));
    }
    ShowOutput(m_outputField->GetText());
    if (view.refusal == RunPresenter::Refusal::None) {
        LockForRun(true);
        m_progressTimer->start(m_timerPeriodMs);
        m_announcer->RunStarted(view.output);
        const std::shared_ptr<ConversionProgress> run = m_presenter.GetController().GetProgress();
        // A size plan is shown only when a limit is set and the controller has a progress object.
        const bool planned = m_presenter.GetController().GetSizeLimit() > 0 && run != nullptr;
        const SizePlan plan = planned ? run->GetSizePlan() : SizePlan();
        m_display->ShowStarted(planned ? &plan : nullptr);
        return;
    }
    // A message id of 0 means no message box for this refusal.
    if (view.message.id != 0) {
        ShowMessageBox(m_display->Fill(view.message), m_display->Fill(view.caption));
    }
    m_display->SetStatus(m_display->Fill(view.status), m_display->Fill(view.detail));
    m_display->ShowOffer(view.offer, view.offerMessage, view.searchExtension, "");
}

void MainWindow::RunQueue(long long sizeLimit) {
    // Run returns false when no row waits to be converted; nothing is locked then.
    if (!m_queue->Run(sizeLimit)) {
        SetStatus(Text(kQueueNothingWaitsText));
        return;
    }
    LockForRun(true);
    // Files may join a running list.
    GetControl(kSourceBrowse)->setEnabled(true);
    m_display->ShowBegun();
    m_progressTimer->start(m_timerPeriodMs);
    m_announcer->RunStarted(FieldText(kOutputPath));
}

void MainWindow::OnStop() {
    // A running list takes precedence. For one run, the status changes only when the presenter's
    // Stop reports that it stopped something.
    if (m_queue->Batch().IsRunning()) {
        m_queue->Stop();
        SetStatus(Text(kStoppingText));
    } else if (m_presenter.Stop()) {
        SetStatus(Text(kStoppingText));
    }
}

void MainWindow::LockForRun(bool running) {
    // The convert button doubles as the stop button, its caption following the state.
    static_cast<QPushButton*>(GetControl(kConvert))
        ->setText(QString::fromStdString(Text(running ? kStopText : kConvertText)));
    // Only the source, output, profile and size-limit controls are locked; the convert button
    // stays enabled to stop the run.
    for (int id :
         {kOutputPath, kSourcePath, kOutputBrowse, kSourceBrowse, kProfileBox, kSizeLimitBox}) {
        GetControl(id)->setEnabled(!running);
    }
}

void MainWindow::OnProgressTick() {
    // One timer serves both: a running list is polled through the queue, otherwise the single run.
    if (m_queue->Batch().IsRunning()) {
        m_queue->Poll();
    } else {
        PollStatus();
    }
}

// Reached both from the timer tick and from the queued RunEnded signal, so an end shows without
// waiting for the next tick.
void MainWindow::PollStatus() {
    const RunPresenter::RunView view = m_presenter.Poll();
    switch (view.state) {
        // Idle and Stopping change nothing on screen; the Stopping status was set by OnStop.
        case RunPresenter::State::Idle:
        case RunPresenter::State::Stopping:
            break;
        case RunPresenter::State::Running:
            m_display->ShowRunning(view);
            break;
        case RunPresenter::State::Ended:
            m_progressTimer->stop();
            LockForRun(false);
            m_announcer->RunEnded(view.outcome, view.output, isActiveWindow());
            // The encoder gives a free name when the one it was to take was taken by the end.
            if (view.outcome != ConversionOutcome::Failed && !view.output.empty()) {
                ShowOutput(view.output);
            }
            m_display->ShowEnded(view);
            break;
    }
}

void MainWindow::ShowSearchOffer(const std::string& message, SearchUrlOf searchUrl,
                                 const std::string& extension) {
    if (AskQuestion(Text(kOfferTitle), message, Text(kAcceptText), Text(kDeclineText)) ==
        MessageDialog::kMiddleButton) {
        // searchUrl is a ProfileCatalogue member function taking the extension, called on the
        // window's catalogue.
        UrlOpener::Current().Open((m_catalogue->*searchUrl)(extension));
    }
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    // While one run goes the source and output fields are locked, for drops as for typing; a
    // running list takes the files dropped.
    if (!m_presenter.IsRunning() && event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    }
}

void MainWindow::dropEvent(QDropEvent* event) {
    if (m_presenter.IsRunning()) {
        event->ignore();
        return;
    }
    std::vector<std::string> files;
    // Only local files are kept; a drop of remote addresses alone gives SourceRequest an empty
    // list.
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) {
            files.push_back(url.toLocalFile().toStdString());
        }
    }
    TakeSources(SourceRequest::Dropped(files));
    event->acceptProposedAction();
}

std::vector<std::string> MainWindow::ChooseOpenFiles(const std::string& title,
                                                     const std::string& folder,
                                                     const std::string& filter) {
    std::vector<std::string> paths;
    // The catalogue's filter text is turned into Qt's filter form; a cancelled dialog returns an
    // empty list.
    for (const QString& path : QFileDialog::getOpenFileNames(this, QString::fromStdString(title),
                                                             QString::fromStdString(folder),
                                                             FileDialogFilter::ToQt(filter))) {
        paths.push_back(path.toStdString());
    }
    return paths;
}

std::string MainWindow::ChooseSaveFile(const std::string& title, const std::string& folder,
                                       const std::string& filter) {
    // No question about replacing a file: a taken name gives way to a free one, never replaced.
    return QFileDialog::getSaveFileName(
               this, QString::fromStdString(title), QString::fromStdString(folder),
               FileDialogFilter::ToQt(filter), nullptr, QFileDialog::DontConfirmOverwrite)
        .toStdString();
}

// Two buttons, with the third left empty. Callers treat MessageDialog::kMiddleButton as the accept
// text being chosen.
int MainWindow::AskQuestion(const std::string& title, const std::string& message,
                            const std::string& accept, const std::string& decline) {
    MessageDialog dialog(this);
    dialog.SetTitle(title);
    dialog.SetMessage(message);
    dialog.SetButtons(accept, decline, "");
    return dialog.DoModal();
}

void MainWindow::ShowMessageBox(const std::string& text, const std::string& caption) {
    QMessageBox::information(this, QString::fromStdString(caption), QString::fromStdString(text));
}

// A running timer is restarted with the new period; an idle one takes it at its next start.
void MainWindow::SetTimerPeriod(int milliseconds) {
    m_timerPeriodMs = milliseconds;
    if (m_progressTimer->isActive()) {
        m_progressTimer->start(milliseconds);
    }
    if (m_capture != nullptr) {
        m_capture->SetPeriod(milliseconds);
    }
}

std::string MainWindow::Text(int id) const {
    return m_languagePack->GetValueString(id);
}

void MainWindow::SetStatus(const std::string& text) {
    m_display->SetStatus(text);
}

std::string MainWindow::FieldText(int id) const {
    // Only ids of QLineEdit controls may be passed; the cast is unchecked.
    return static_cast<QLineEdit*>(GetControl(id))->text().toStdString();
}

void MainWindow::SetFieldText(int id, const std::string& text) {
    static_cast<QLineEdit*>(GetControl(id))->setText(QString::fromStdString(text));
}

std::string MainWindow::ProfileText() const {
    return m_profileBox->currentText().toStdString();
}

std::string MainWindow::ProfileExtension() const {
    // The catalogue's extension parameter for the profile that the box's text matches.
    return m_catalogue->GetItemParameter(
        RunPresenter::FindProfileTitle(*m_catalogue, ProfileText()), "extension");
}

std::string MainWindow::DefaultInputFolder() const {
    const std::string folder = m_catalogue->GetDefaultInputFolder();
    // Falls back to the user's documents folder when the catalogue's folder does not exist.
    return CFileUtil::GetIsDirectoryExist(folder) ? folder : CAppUtil::GetMyDocumentFolder();
}
