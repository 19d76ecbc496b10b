#include "ui/SkinPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include "ui/ControlId.h"
#include "ui/FontFactory.h"
#include "ui/SaveBitmapAsImage.h"
#include "ui/SkinLayout.h"

using namespace ControlId;

namespace {

// The frame the window system has put around a window: its outer size less its inside size.
// Empty until the window has been decorated.
QSize FrameSize(const QWidget* window) {
    return window->frameGeometry().size() - window->size();
}

// Gives a window its outer size once its frame is known. Until the window system has decorated
// the window (it is shown, and a window manager may take a while), the frame is unknown and the
// whole size went to the inside; the first show, move or resize that finds a frame corrects it,
// once, so a user's later resizing is never undone.
class OuterSizeKeeper : public QObject {
public:
    static constexpr const char* kName = "OuterSizeKeeper";

    OuterSizeKeeper(QWidget* window, QSize outerSize)
        : QObject(window), m_window(window), m_outerSize(outerSize) {
        setObjectName(QLatin1String(kName));
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (watched == m_window && !m_done &&
            (type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize)) {
            const QSize frame = FrameSize(m_window);
            if (!frame.isNull()) {
                m_done = true;
                m_window->removeEventFilter(this);
                m_window->resize(m_outerSize - frame);
                deleteLater();
            }
        }
        return false;
    }

private:
    QWidget* m_window;
    QSize m_outerSize;
    bool m_done = false;
};

}  // namespace

const std::vector<SkinPlacement::Step>& SkinPlacement::MainWindowSteps() {
    static const std::vector<Step> steps = {
        {kSourceBrowse, kMoveOrHide},  {kSourcePath, kMoveOrHide},
        {kOutputPath, kMoveOrHide},    {kOutputBrowse, kMoveOrHide},
        {kProfileBox, kMoveOrHide},    {kProgress, kMoveOrHide},
        {kConvert, kConvertButton},    {kSourceLabel, kAlignedText},
        {kOutputLabel, kAlignedText},  {kProfileLabel, kAlignedText},
        {kStatus, kAlignedText},       {kTopButton1, kMoveOrHide},
        {kTopButton2, kMoveOrHide},    {kTopButton3, kMoveOrHide},
        {kTopButton4, kMoveOrHide},    {kTopButton5, kMoveOrHide},
        {kLinkList, kMoveOrHide},      {kSearchLabel, kAlignedText},
        {kSearchWords, kMoveOrHide},   {kSearchButton, kMoveOrHide},
        {kHomeLink, kAlignedText},     {kSeparator, kMoveOrHide},
        {kSourcePicture, kMoveOrHide}, {kSourceFacts, kMoveOrHide},
        {kSizeLimitBox, kMoveOrHide},  {kSizeLimitLabel, kAlignedText},
        {kQueue, kMoveOrHide},
    };
    return steps;
}

void SkinPlacement::ResizeWindow(QWidget* window, const SkinLayout& layout,
                                 const std::string& dialogName) {
    const int width = layout.GetDialogWidth(dialogName);
    const int height = layout.GetDialogHeight(dialogName);
    if (width <= 0 || height <= 0) {
        return;
    }
    const QSize outerSize(width, height);
    // A keeper of an earlier layout gives way to this one.
    delete window->findChild<QObject*>(QLatin1String(OuterSizeKeeper::kName),
                                       Qt::FindDirectChildrenOnly);
    const QSize frame = FrameSize(window);
    window->resize(outerSize - frame);
    if (frame.isNull() && window->isWindow()) {
        new OuterSizeKeeper(window, outerSize);
    }
}

void SkinPlacement::PlaceControls(const SkinLayout& layout, const std::string& dialogName,
                                  const std::map<int, QWidget*>& controls,
                                  const std::vector<Step>& steps) {
    for (const Step& step : steps) {
        const auto found = controls.find(step.controlId);
        if (found == controls.end() || found->second == nullptr) {
            continue;
        }
        const ItemLayout* item = layout.GetItem(dialogName, step.controlId);
        switch (step.rule) {
            case kMoveOrHide:
                MoveOrHide(found->second, item);
                break;
            case kConvertButton:
                PlaceConvertButton(found->second, item);
                break;
            case kAlignedText:
                PlaceAlignedText(found->second, item);
                break;
        }
    }
}

bool SkinPlacement::MoveOrHide(QWidget* control, const ItemLayout* item) {
    if (item == nullptr || item->visible == 0) {
        control->hide();
        return false;
    }
    control->setGeometry(item->x, item->y, item->width, item->height);
    control->update();
    return true;
}

bool SkinPlacement::PlaceConvertButton(QWidget* button, const ItemLayout* item) {
    if (!MoveOrHide(button, item)) {
        return false;
    }
    button->setFont(FontFactory::Create(FontFactory::kConvertButton));
    return true;
}

bool SkinPlacement::PlaceAlignedText(QWidget* label, const ItemLayout* item) {
    if (!MoveOrHide(label, item)) {
        return false;
    }
    auto* text = qobject_cast<QLabel*>(label);
    if (text == nullptr || item->align == ItemAlign::Left) {
        return true;
    }
    const Qt::Alignment current = text->alignment();
    const Qt::Alignment horizontal = current & Qt::AlignHorizontal_Mask;
    if (horizontal & (Qt::AlignRight | Qt::AlignHCenter)) {
        return true;
    }
    const Qt::Alignment wanted =
        item->align == ItemAlign::Right ? Qt::AlignRight : Qt::AlignHCenter;
    text->setAlignment((current & ~Qt::AlignHorizontal_Mask) | wanted);
    return true;
}

int SkinPlacement::CaptureWindowImage(QWidget* window, const SkinLayout& layout, QSize size) {
    const QRect frame = window->frameGeometry();
    // Only an X11 screen holds the window frame where it can be read back; elsewhere (Wayland,
    // the offscreen platform) the window paints its client area itself.
    const bool readScreen = QGuiApplication::platformName() == QLatin1String("xcb") &&
                            frame != window->geometry() && window->screen() != nullptr;
    if (!size.isValid()) {
        size = QSize(layout.GetDialogWidth(kMainDialog), layout.GetDialogHeight(kMainDialog));
    }
    if (size.width() <= 0 || size.height() <= 0) {
        size = readScreen ? frame.size() : window->size();
    }
    // Bring the window's pixels up to date before reading them.
    window->repaint();
    QPixmap shot;
    if (readScreen) {
        shot = window->screen()->grabWindow(0, frame.x(), frame.y(), size.width(), size.height());
    }
    if (shot.isNull()) {
        shot = window->grab();
    }
    QImage image(size, QImage::Format_RGB32);
    image.fill(window->palette().color(QPalette::Window));
    QPainter painter(&image);
    painter.drawPixmap(0, 0, shot);
    painter.end();
    return SaveBitmapAsImage(image, layout.GetScreenFile());
}
