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
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <vector>

#include "engine/OutputPathProposal.h"
#include "mvutil/CAppUtil.h"
#include "mvutil/CFileUtil.h"
#include "mvutil/CLanguagePack.h"
#include "mvutil/CStringUtil.h"
#include "profiles/ProfileCatalogue.h"
#include "ui/AboutDialog.h"
#include "ui/ControlId.h"
#include "ui/FileDialogFilter.h"
#include "ui/FontFactory.h"
#include "ui/LinkListCtrl.h"
#include "ui/MessageDialog.h"
#include "ui/ProgramIcon.h"
#include "ui/SkinLayout.h"
#include "ui/SkinPlacement.h"
#include "ui/UrlOpener.h"

using namespace ControlId;

namespace {

// Language text ids of the window.
enum TextId {
    kCaptionText = 10000,
    kSourceLabelText = 10001,
    kSourceBrowseText = 10002,
    kOutputLabelText = 10003,
    kOutputBrowseText = 10004,
    kProfileLabelText = 10005,
    kConvertText = 10007,
    kStopText = 10008,
    kDeclineText = 10011,
    kNoSourceCaption = 10012,
    kReadyText = 10014,
    kSearchLabelText = 10022,
    kSearchButtonText = 10024,
    kProgressFormat = 10025,
    kFinishedText = 10026,
    kFailedText = 10027,
    kUpdateTitle = 10028,
    kUpdateMessage = 10029,
    kSearchOfferTitle = 10030,  // also the text of the no-source message box
    kUnsupportedSourceText = 10031,
    kConversionFailedText = 10032,
    kAcceptText = 10033,
};

// The size of the window when the layout gives none.
constexpr int kTemplateWidth = 640;
constexpr int kTemplateHeight = 460;

// The top buttons in the order of their catalogue indexes 1 to 5.
constexpr int kTopButtons[] = {kTopButton1, kTopButton2, kTopButton3, kTopButton4, kTopButton5};

// The progress text is language data: only its "%d" and "%%" are filled, so no text can make
// the formatting read anything but the one number.
std::string FormatPercent(const std::string& format, int percent) {
    std::string text;
    bool filled = false;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            if (format[i + 1] == '%') {
                text += '%';
                ++i;
                continue;
            }
            if (format[i + 1] == 'd' && !filled) {
                text += std::to_string(percent);
                filled = true;
                ++i;
                continue;
            }
        }
        text += format[i];
    }
    return text;
}

// "folder/name"; the root folder gives "/name".
std::string InFolder(const std::string& folder, const std::string& name) {
    return (folder == "/" ? std::string() : folder) + "/" + name;
}

std::string JoinPath(const std::string& folder, const std::string& title,
                     const std::string& extension) {
    return InFolder(folder, title + "." + extension);
}

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QDialog(parent) {
    CreateControls();
    OnInitDialog();
}

MainWindow::~MainWindow() {
    CLanguagePack::Release();
    ProfileCatalogue::Release();
    SkinLayout::Release();
}

QWidget* MainWindow::GetControl(int id) const {
    const auto found = m_controls.find(id);
    return found == m_controls.end() ? nullptr : found->second;
}

void MainWindow::CreateControls() {
    resize(kTemplateWidth, kTemplateHeight);
    auto add = [this](int id, QWidget* control) {
        control->setObjectName(QString::number(id));
        m_controls[id] = control;
        return control;
    };
    for (int id : {kSourceLabel, kOutputLabel, kProfileLabel, kSearchLabel}) {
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
    m_profileBox = static_cast<QComboBox*>(add(kProfileBox, new QComboBox(this)));
    m_profileBox->setEditable(true);
    m_profileBox->setInsertPolicy(QComboBox::NoInsert);
    m_progress = static_cast<QProgressBar*>(add(kProgress, new QProgressBar(this)));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_status = static_cast<QLabel*>(add(kStatus, new QLabel(this)));
    m_linkList = static_cast<LinkListCtrl*>(add(kLinkList, new LinkListCtrl(this)));
    auto* separator = static_cast<QFrame*>(add(kSeparator, new QFrame(this)));
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);

    m_homeLink = static_cast<QLabel*>(add(kHomeLink, new QLabel(this)));
    m_homeLink->setCursor(Qt::PointingHandCursor);
    QPalette palette = m_homeLink->palette();
    palette.setColor(QPalette::WindowText, QColor(kHomeLinkColour));
    m_homeLink->setPalette(palette);
    m_homeLink->installEventFilter(this);

    connect(static_cast<QPushButton*>(GetControl(kSourceBrowse)), &QPushButton::clicked, this,
            &MainWindow::OnSourceBrowse);
    connect(static_cast<QPushButton*>(GetControl(kOutputBrowse)), &QPushButton::clicked, this,
            &MainWindow::OnOutputBrowse);
    connect(static_cast<QPushButton*>(GetControl(kConvert)), &QPushButton::clicked, this,
            &MainWindow::OnConvert);
    connect(m_profileBox, &QComboBox::activated, this, &MainWindow::OnProfileSelected);
    connect(static_cast<QLineEdit*>(GetControl(kOutputPath)), &QLineEdit::textChanged, this,
            &MainWindow::OnOutputChanged);
    for (int index = 1; index <= 5; ++index) {
        connect(static_cast<QPushButton*>(GetControl(kTopButtons[index - 1])),
                &QPushButton::clicked, this, [this, index] { OnTopButton(index); });
    }
    connect(static_cast<QPushButton*>(GetControl(kSearchButton)), &QPushButton::clicked, this,
            &MainWindow::OnSearch);

    m_progressTimer = new QTimer(this);
    m_captureTimer = new QTimer(this);
    connect(m_progressTimer, &QTimer::timeout, this, [this] { OnTimer(PROGRESS_TIMER_ID); });
    connect(m_captureTimer, &QTimer::timeout, this, [this] { OnTimer(CAPTURE_TIMER_ID); });
}

void MainWindow::OnInitDialog() {
    // The window system keeps the system menu to itself; the About entry lives in the
    // window's context menu instead.
    const QString aboutText = QString::fromUtf8(kAboutMenuText);
    if (!aboutText.isEmpty()) {
        auto* about = new QAction(aboutText, this);
        connect(about, &QAction::triggered, this, [this] { OnSysCommand(IDM_ABOUTBOX); });
        addAction(about);
        setContextMenuPolicy(Qt::ActionsContextMenu);
    }
    m_icon = ProgramIcon::Get();
    setWindowIcon(m_icon);

    m_languagePack = CLanguagePack::GetInstance();
    m_catalogue = ProfileCatalogue::GetInstance();
    m_layout = SkinLayout::GetInstance();
    m_controller.SetRegistryPath(m_settings.GetRegPath());

    ApplyLayout();
    FillLinkList();
    m_converting = 0;
    setAcceptDrops(true);
    if (m_layout->IsCaptureMode()) {
        SetTimer(CAPTURE_TIMER_ID);
    }
}

void MainWindow::ApplyLayout() {
    setWindowTitle(QString::fromStdString(Text(kCaptionText)));
    for (int index = 1; index <= 5; ++index) {
        const TopButton* button = m_catalogue->FindTopButton(index);
        if (button != nullptr && button->captionTextId > 0) {
            static_cast<QPushButton*>(GetControl(kTopButtons[index - 1]))
                ->setText(QString::fromStdString(Text(button->captionTextId)));
        }
    }
    const std::pair<int, int> captions[] = {
        {kSourceLabel, kSourceLabelText},
        {kOutputLabel, kOutputLabelText},
        {kProfileLabel, kProfileLabelText},
        {kSourceBrowse, kSourceBrowseText},
        {kOutputBrowse, kOutputBrowseText},
        {kConvert, kConvertText},
        {kStatus, kReadyText},
        {kSearchButton, kSearchButtonText},
        {kSearchLabel, kSearchLabelText},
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
    m_homeLink->setFont(FontFactory::Create(FontFactory::kHomeLink));
    m_homeLink->setText(QString::fromStdString(m_catalogue->GetHomeAnchor()));
    SetFieldText(kSearchWords, m_catalogue->GetSearchEditExample());

    SkinPlacement::ResizeWindow(this, *m_layout, SkinPlacement::kMainDialog);
    // The controls sit at fixed places, so the window keeps its size.
    setFixedSize(size());
    SkinPlacement::PlaceControls(*m_layout, SkinPlacement::kMainDialog, m_controls,
                                 SkinPlacement::MainWindowSteps());
    FillProfileBox();
}

void MainWindow::FillProfileBox() {
    std::vector<std::string> titles;
    m_catalogue->GetTitles(titles);
    QStringList items;
    for (const std::string& title : titles) {
        items << QString::fromStdString(title);
    }
    items.sort(Qt::CaseInsensitive);
    m_profileBox->addItems(items);

    QString text = QString::fromStdString(m_settings.GetLastProfileItem()).trimmed();
    if (text.isEmpty() && !titles.empty()) {
        text = QString::fromStdString(titles.front());
    }
    const int index = m_profileBox->findText(text);
    if (index >= 0) {
        m_profileBox->setCurrentIndex(index);
    } else {
        m_profileBox->setEditText(text);
    }
}

void MainWindow::FillLinkList() {
    m_linkList->SetListMode();
    for (const AccessoryLink& accessory : m_catalogue->GetAccessories()) {
        auto link = std::make_unique<LinkItem>();
        link->index = accessory.serial;
        link->text = accessory.anchor;
        link->url = accessory.url;
        m_linkList->AddLink(std::move(link));
    }
    m_linkList->Prepare();
}

void MainWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        // Asked once the window is on the screen, so the question has its owner in view.
        if (!m_layout->IsCaptureMode()) {
            QTimer::singleShot(0, this, &MainWindow::OfferUpdate);
        }
    }
}

void MainWindow::OfferUpdate() {
    std::string url;
    if (m_controller.ShouldOfferUpdate(url) != 1 || url.empty()) {
        return;
    }
    // Declining stores nothing, so the offer comes again at the next start.
    if (AskQuestion(Text(kUpdateTitle), Text(kUpdateMessage), Text(kAcceptText),
                    Text(kDeclineText)) == MessageDialog::kMiddleButton) {
        UrlOpener::Current().Open(url);
        m_controller.MarkUpdateOffered();
    }
}

void MainWindow::OnSysCommand(int id) {
    if ((id & 0xFFF0) == IDM_ABOUTBOX) {
        AboutDialog about(this);
        about.exec();
    }
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    // Enter ends the window as Escape does, unless a button has the focus: then it presses
    // that button.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
        qobject_cast<QPushButton*>(focusWidget()) == nullptr) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void MainWindow::OnSourceBrowse() {
    std::string folder = m_settings.GetLastSourceDirectory();
    if (folder.empty() || !CFileUtil::GetIsDirectoryExist(folder)) {
        folder = DefaultInputFolder();
    }
    const std::string path =
        ChooseOpenFile(Text(kSourceLabelText), folder, m_catalogue->GetExtensionFilter());
    if (!path.empty()) {
        OnSourceChosen(CFileUtil::GetFullPath(path));
    }
}

void MainWindow::OnSourceChosen(const std::string& path) {
    const std::string extension = CFileUtil::GetFileExtension(path);
    if (!m_catalogue->IsExtensionPermitted(extension)) {
        SetStatus(Text(kFailedText));
        ShowSearchOffer(kUnsupportedSourceText, &ProfileCatalogue::GetOpenFailSearchUrl, extension);
        return;
    }
    const std::string output = MakeOutputPath(path, FieldText(kOutputPath));
    SetFieldText(kSourcePath, path);
    SetFieldText(kOutputPath, output);
    m_settings.SetLastSourceDirectory(CFileUtil::GetFileDirectory(path));
    SetStatus(Text(kReadyText));
}

std::string MainWindow::MakeOutputPath(const std::string& sourcePath,
                                       const std::string& outputText) const {
    return OutputPathProposal::MakeOutputPath(sourcePath, outputText, ProfileExtension(),
                                              m_catalogue->GetRenamePostfix(),
                                              m_catalogue->GetDefaultOutputFolder());
}

void MainWindow::OnOutputBrowse() {
    std::string folder = FieldText(kOutputPath);
    if (folder.empty() || !CFileUtil::GetIsDirectoryExist(folder)) {
        folder = DefaultOutputFolder();
    }
    const std::string extension = ProfileExtension();
    const std::string filter = "*." + extension + "|*." + extension + "|";
    const std::string chosen = ChooseSaveFile(Text(kOutputLabelText), folder, filter);
    if (chosen.empty()) {
        return;
    }
    const std::string directory = CFileUtil::GetFileDirectory(chosen);
    if (!CFileUtil::GetIsDirectoryExist(directory)) {
        return;
    }
    // The profile's extension replaces whatever extension was typed.
    SetFieldText(kOutputPath, JoinPath(directory, CFileUtil::GetFileTitle(chosen), extension));
    m_settings.SetLastDestDirectory(directory);
}

void MainWindow::OnProfileSelected(int index) {
    const std::string title = m_profileBox->itemText(index).toStdString();
    if (!CStringUtil::EqualsIgnoreCase(title, m_settings.GetLastProfileItem())) {
        m_settings.SetLastProfileItem(title);
    }
}

void MainWindow::OnOutputChanged() {
    const std::string output = FieldText(kOutputPath);
    if (output.empty()) {
        return;
    }
    const std::string directory = CFileUtil::GetFileDirectory(output);
    if (CFileUtil::GetIsDirectoryExist(directory) &&
        !CStringUtil::EqualsIgnoreCase(directory, m_settings.GetLastDestDirectory())) {
        m_settings.SetLastDestDirectory(directory);
    }
}

bool MainWindow::CanStart() {
    const std::string source = FieldText(kSourcePath);
    if (source.empty() || !CFileUtil::GetIsFileExist(CFileUtil::GetFullPath(source))) {
        ShowMessageBox(Text(kSearchOfferTitle), Text(kNoSourceCaption));
        return false;
    }
    return !FieldText(kOutputPath).empty();
}

void MainWindow::OnConvert() {
    if (m_converting) {
        // The encoder hears of the stop through the registry; the window does not wait for it.
        m_controller.RequestStop();
        SetConverting(0);
        KillTimer(PROGRESS_TIMER_ID);
        SetStatus(Text(kReadyText));
        return;
    }
    if (!CanStart()) {
        SetStatus(Text(kFailedText));
        return;
    }
    SetConverting(1);
    m_progress->setValue(0);
    const std::string profile = ProfileText();
    const std::string source = FieldText(kSourcePath);
    // Canonical, as the file tests match it: any spelling of an existing file is then seen.
    std::string output = CFileUtil::GetFullPath(FieldText(kOutputPath));
    if (m_controller.Convert(source, output, profile, 1) == 0) {
        // The controller may have chosen a free name instead.
        SetFieldText(kOutputPath, output);
        SetTimer(PROGRESS_TIMER_ID);
        return;
    }
    SetConverting(0);
    SetStatus(Text(kFailedText));
    ShowSearchOffer(kConversionFailedText, &ProfileCatalogue::GetConvertFailSearchUrl,
                    CFileUtil::GetFileExtension(source));
}

void MainWindow::SetConverting(int flag) {
    m_converting = flag;
    static_cast<QPushButton*>(GetControl(kConvert))
        ->setText(QString::fromStdString(Text(flag ? kStopText : kConvertText)));
    for (int id : {kOutputPath, kSourcePath, kOutputBrowse, kSourceBrowse, kProfileBox}) {
        GetControl(id)->setEnabled(flag == 0);
    }
}

void MainWindow::OnTimer(int id) {
    if (id == PROGRESS_TIMER_ID) {
        PollStatus();
    } else if (id == CAPTURE_TIMER_ID) {
        CountCaptureTick();
    }
}

void MainWindow::PollStatus() {
    const std::shared_ptr<ConversionProgress> progress = m_controller.GetProgress();
    if (progress == nullptr) {
        return;
    }
    if (!progress->IsFinished()) {
        const int percent = progress->GetPercent();
        m_progress->setValue(percent);
        SetStatus(FormatPercent(Text(kProgressFormat), percent));
        return;
    }
    KillTimer(PROGRESS_TIMER_ID);
    SetConverting(0);
    switch (progress->GetOutcome()) {
        case ConversionOutcome::Succeeded:
            m_progress->setValue(100);
            SetStatus(Text(kFinishedText));
            break;
        case ConversionOutcome::Stopped:
            SetStatus(Text(kReadyText));
            break;
        case ConversionOutcome::Running:
        case ConversionOutcome::Failed:
            // A failed run is never reported as finished.
            SetStatus(Text(kFailedText));
            ShowSearchOffer(kConversionFailedText, &ProfileCatalogue::GetConvertFailSearchUrl,
                            CFileUtil::GetFileExtension(FieldText(kSourcePath)));
            break;
    }
}

void MainWindow::CountCaptureTick() {
    if (m_captureTicks < kCaptureTicks) {
        ++m_captureTicks;
        return;
    }
    KillTimer(CAPTURE_TIMER_ID);
    CaptureWindowImage();
    reject();
}

void MainWindow::CaptureWindowImage() {
    SkinPlacement::CaptureWindowImage(this, *m_layout);
}

void MainWindow::ShowSearchOffer(int messageId, SearchUrlOf searchUrl,
                                 const std::string& extension) {
    if (AskQuestion(Text(kSearchOfferTitle), Text(messageId), Text(kAcceptText),
                    Text(kDeclineText)) == MessageDialog::kMiddleButton) {
        UrlOpener::Current().Open((m_catalogue->*searchUrl)(extension));
    }
}

void MainWindow::OnTopButton(int index) {
    // An entry with an empty address is still handed on; no entry, no action.
    if (const TopButton* button = m_catalogue->FindTopButton(index)) {
        UrlOpener::Current().Open(button->url);
    }
}

void MainWindow::OnHomeLink() {
    const std::string url = m_catalogue->GetHomeUrl();
    if (!url.empty()) {
        UrlOpener::Current().Open(url);
    }
}

void MainWindow::OnSearch() {
    UrlOpener::Current().Open(m_catalogue->GetSearchUrl(FieldText(kSearchWords)));
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_homeLink && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton &&
            m_homeLink->rect().contains(mouse->position().toPoint())) {
            OnHomeLink();
        }
    }
    return QDialog::eventFilter(watched, event);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    // While a run goes the source and output fields are locked, for drops as for typing.
    if (m_converting == 0 && event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    }
}

void MainWindow::dropEvent(QDropEvent* event) {
    if (m_converting != 0) {
        event->ignore();
        return;
    }
    // The first dropped path that is an existing file is taken; folders and missing paths are
    // passed over.
    for (const QUrl& url : event->mimeData()->urls()) {
        if (!url.isLocalFile()) {
            continue;
        }
        const std::string path = CFileUtil::GetFullPath(url.toLocalFile().toStdString());
        if (CFileUtil::GetIsFileExist(path)) {
            OnSourceChosen(path);
            break;
        }
    }
    event->acceptProposedAction();
}

std::string MainWindow::ChooseOpenFile(const std::string& title, const std::string& folder,
                                       const std::string& filter) {
    return QFileDialog::getOpenFileName(this, QString::fromStdString(title),
                                        QString::fromStdString(folder),
                                        FileDialogFilter::ToQt(filter))
        .toStdString();
}

std::string MainWindow::ChooseSaveFile(const std::string& title, const std::string& folder,
                                       const std::string& filter) {
    // The dialog asks before an existing file is overwritten.
    return QFileDialog::getSaveFileName(this, QString::fromStdString(title),
                                        QString::fromStdString(folder),
                                        FileDialogFilter::ToQt(filter))
        .toStdString();
}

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

void MainWindow::SetTimerPeriod(int milliseconds) {
    m_timerPeriodMs = milliseconds;
    for (QTimer* timer : {m_progressTimer, m_captureTimer}) {
        if (timer->isActive()) {
            timer->start(milliseconds);
        }
    }
}

std::string MainWindow::Text(int id) const {
    return m_languagePack->GetValueString(id);
}

void MainWindow::SetStatus(const std::string& text) {
    m_status->setText(QString::fromStdString(text));
}

std::string MainWindow::FieldText(int id) const {
    return static_cast<QLineEdit*>(GetControl(id))->text().toStdString();
}

void MainWindow::SetFieldText(int id, const std::string& text) {
    static_cast<QLineEdit*>(GetControl(id))->setText(QString::fromStdString(text));
}

std::string MainWindow::ProfileText() const {
    return m_profileBox->currentText().toStdString();
}

std::string MainWindow::ProfileExtension() const {
    return m_catalogue->GetItemParameter(ProfileText(), "extension");
}

std::string MainWindow::DefaultInputFolder() const {
    const std::string folder = m_catalogue->GetDefaultInputFolder();
    return CFileUtil::GetIsDirectoryExist(folder) ? folder : CAppUtil::GetMyDocumentFolder();
}

std::string MainWindow::DefaultOutputFolder() const {
    // Without a usable default the documents folder takes its place, never the root.
    return OutputPathProposal::UsableDefaultFolder(m_catalogue->GetDefaultOutputFolder());
}

QTimer* MainWindow::TimerOf(int id) const {
    return id == PROGRESS_TIMER_ID ? m_progressTimer : m_captureTimer;
}

void MainWindow::SetTimer(int id) {
    TimerOf(id)->start(m_timerPeriodMs);
}

void MainWindow::KillTimer(int id) {
    TimerOf(id)->stop();
}
