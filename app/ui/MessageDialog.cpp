/*
 * Stores the title, message, button texts and check text through the setters, and lays nothing out
 * until the first show. Then InitDialog sizes the message area from the text, sets the three
 * buttons in one row under it, puts the check box under them only when it has a text, and fixes
 * the window's size. The left and middle buttons end the box through EndWith; the right button,
 * the close box and Escape end it through reject. Both add kTickedOffset when the check box was
 * ticked, so the answers 1 to 6 stay apart, and DoModal returns that code.
 */
#include "ui/MessageDialog.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "ui/FontFactory.h"

MessageDialog::MessageDialog(QWidget* parent)
    : QDialog(parent),
      m_messageStatic(new QLabel(this)),
      m_checkBox(new QCheckBox(this)),
      m_leftButton(new QPushButton(this)),
      m_middleButton(new QPushButton(this)),
      m_rightButton(new QPushButton(this)) {
    // Object names carry the control ids.
    m_messageStatic->setObjectName(QStringLiteral("1016"));
    m_checkBox->setObjectName(QStringLiteral("1015"));
    m_leftButton->setObjectName(QStringLiteral("1012"));
    m_middleButton->setObjectName(QStringLiteral("1013"));
    m_rightButton->setObjectName(QStringLiteral("1014"));
    m_messageStatic->setTextFormat(Qt::PlainText);
    m_messageStatic->setWordWrap(true);
    m_messageStatic->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    connect(m_leftButton, &QPushButton::clicked, this, [this] { EndWith(kLeftButton); });
    connect(m_middleButton, &QPushButton::clicked, this, [this] { EndWith(kMiddleButton); });
    // The right button goes through reject, so it answers as Escape and the close box do.
    connect(m_rightButton, &QPushButton::clicked, this, [this] { reject(); });
    connect(m_checkBox, &QCheckBox::clicked, this, [this](bool checked) { m_ticked = checked; });
}

void MessageDialog::SetTitle(const std::string& title) {
    m_title = title;
}

void MessageDialog::SetMessage(const std::string& message) {
    m_message = message;
}

void MessageDialog::SetButtons(const std::string& middle, const std::string& right,
                               const std::string& left) {
    m_middleText = middle;
    m_rightText = right;
    m_leftText = left;
}

void MessageDialog::SetCheckText(const std::string& text) {
    m_checkText = text;
}

int MessageDialog::DoModal() {
    exec();
    return m_result;
}

int MessageDialog::MessageHeight(int cx, int cy, int lineFeeds) {
    return cy * (cx / kMessageWidth + lineFeeds + 3);
}

void MessageDialog::reject() {
    // The right button answers 3, or 6 when ticked.
    m_result = kRightButton + (m_ticked ? kTickedOffset : 0);
    QDialog::reject();
}

void MessageDialog::showEvent(QShowEvent* event) {
    // Only the first show lays the box out; texts set after it are not applied.
    if (!m_initialised) {
        m_initialised = true;
        InitDialog();
    }
    QDialog::showEvent(event);
}

void MessageDialog::InitDialog() {
    // The message is measured as one line in the box's own font, before it gets its own.
    const QString message = QString::fromStdString(m_message);
    const QFontMetrics metrics = fontMetrics();
    const int cx = metrics.horizontalAdvance(message);
    const int cy = metrics.height();
    const int lineFeeds = static_cast<int>(std::count(m_message.begin(), m_message.end(), '\n'));
    m_messageStatic->setGeometry(kMessageLeft, kMessageTop, kMessageWidth,
                                 MessageHeight(cx, cy, lineFeeds));

    // bottom() is the label's last pixel row, so a label at 10 with height 90 ends at 99, and the
    // buttons start at 100 + 5 = 105.
    const int buttonTop = m_messageStatic->geometry().bottom() + 1 + kGap;
    QPushButton* buttons[] = {m_leftButton, m_middleButton, m_rightButton};
    // The left edges are 149, 227 and 305; the right button ends at 380, inside the 390-pixel
    // width.
    for (int i = 0; i < 3; ++i) {
        buttons[i]->setGeometry(kButtonLeft + kButtonStep * i, buttonTop, kButtonWidth,
                                kButtonHeight);
    }
    int lowest = buttonTop + kButtonHeight;
    if (!m_checkText.empty()) {
        m_checkBox->setGeometry(10, lowest + 1, kMessageWidth, 20);
        m_checkBox->show();
        lowest = m_checkBox->geometry().bottom() + 1;
    } else {
        m_checkBox->hide();
    }
    // The outer width is fixed; the frame, where the window system reports one, comes off it.
    const int frameWidth = frameGeometry().width() - width();
    setFixedSize(kWindowWidth - frameWidth, lowest + kGap);

    m_leftButton->setVisible(!m_leftText.empty());
    setWindowTitle(QString::fromStdString(m_title));
    m_messageStatic->setText(message);
    m_checkBox->setText(QString::fromStdString(m_checkText));
    m_leftButton->setText(QString::fromStdString(m_leftText));
    m_middleButton->setText(QString::fromStdString(m_middleText));
    m_rightButton->setText(QString::fromStdString(m_rightText));
    m_messageStatic->setFont(FontFactory::Create(FontFactory::kMessage));
}

void MessageDialog::EndWith(int code) {
    // The left button answers 1, or 4 when ticked; the middle one answers 2, or 5.
    m_result = code + (m_ticked ? kTickedOffset : 0);
    accept();
}
