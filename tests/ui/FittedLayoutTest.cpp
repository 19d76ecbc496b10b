#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QTest>
#include <memory>
#include <string>

#include "DrivenMainWindow.h"
#include "HandlingEvents.h"
#include "WindowFolder.h"
#include "lang/TextId.h"
#include "mvutil/CLanguagePack.h"
#include "support/Fixtures.h"
#include "support/ProgramFolder.h"
#include "support/TempDir.h"
#include "ui/ControlId.h"
#include "ui/FittedLayout.h"
#include "ui/StatusLabel.h"

using namespace ControlId;

namespace {

// The program's font for the span of a test.
class ScopedFont {
public:
    explicit ScopedFont(double points) : m_saved(QApplication::font()) {
        QFont font = m_saved;
        font.setPointSizeF(points);
        QApplication::setFont(font);
    }
    ~ScopedFont() { QApplication::setFont(m_saved); }

private:
    QFont m_saved;
};

// The window's language for the span of a test: its folder holds every language, and the
// pack is made from the one asked for.
class LanguageFolder {
public:
    explicit LanguageFolder(const std::string& language) {
        CLanguagePack::SetLanguage(language);
        m_program = std::make_unique<WindowFolder>(WindowFolder::Catalogue(), "",
                                                   [](const ProgramFolder& folder) {
                                                       folder.AddFromBuild("de/MVLanguage.so");
                                                       folder.AddFromBuild("fr/MVLanguage.so");
                                                   });
    }
    ~LanguageFolder() {
        m_program.reset();
        CLanguagePack::SetLanguage("en");
    }

private:
    std::unique_ptr<WindowFolder> m_program;
};

// Where a push button draws its caption.
QRect CaptionRect(const QPushButton* button) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.rect = button->rect();
    return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
}

// Each caption that does not fit its control, as "control: text (needed > given)".
std::string Clipped(const DrivenMainWindow& window) {
    std::string clipped;
    for (QWidget* control : window.findChildren<QWidget*>()) {
        if (control->isHidden() || control->objectName().isEmpty() ||
            qobject_cast<StatusLabel*>(control) != nullptr) {
            continue;  // a status or facts line elides its text and shows it whole on hovering
        }
        QString text;
        QRect room;
        if (auto* label = qobject_cast<QLabel*>(control)) {
            text = label->text();
            room = label->contentsRect();
        } else if (auto* button = qobject_cast<QPushButton*>(control)) {
            text = button->text();
            room = CaptionRect(button);
        } else {
            continue;
        }
        text.remove(QLatin1Char('&'));
        const QFontMetrics metrics = control->fontMetrics();
        const int width = metrics.horizontalAdvance(text);
        if (width > room.width() || metrics.height() > room.height()) {
            clipped += control->objectName().toStdString() + ": " + text.toStdString() + " (" +
                       std::to_string(width) + "x" + std::to_string(metrics.height()) + " > " +
                       std::to_string(room.width()) + "x" + std::to_string(room.height()) + ")\n";
        }
    }
    return clipped;
}

}  // namespace

TEST(FittedLayoutTest, EveryCaptionFitsInEveryLanguageAndFontSize) {
    // MORVANE_SCREENSHOTS names a folder for a picture of the window in each language at 11 pt.
    const QString shots = qEnvironmentVariable("MORVANE_SCREENSHOTS");
    for (const char* language : {"en", "de", "fr"}) {
        const LanguageFolder folder(language);
        for (const double points : {9.0, 11.0, 13.0}) {
            const ScopedFont font(points);
            DrivenMainWindow window;
            window.show();
            EXPECT_EQ(Clipped(window), "") << language << " at " << points << " pt";
            EXPECT_GE(window.width(), 640);
            if (points == 11.0 && !shots.isEmpty()) {
                const TempDir dir;
                fixtures::ClipSpec spec;
                spec.seconds = 2.0;
                const std::string clip = dir.File("holiday.mp4");
                ASSERT_TRUE(fixtures::MakeClip(clip, spec));
                window.BrowseSource(clip);
                const QString reading = QString::fromStdString(
                    CLanguagePack::GetInstance()->GetValueString(TextId::kReadingSourceText));
                ASSERT_TRUE(WaitHandlingEvents(
                    [&] { return window.Label(kSourceFacts)->text() != reading; }));
                window.grab().save(QDir(shots).filePath(
                    QStringLiteral("window-%1-11pt.png").arg(QLatin1String(language))));
            }
        }
    }
}

TEST(FittedLayoutTest, ALargerWindowGivesItsRoomToTheFieldsAndTheLinks) {
    const WindowFolder program;
    DrivenMainWindow window;
    window.show();
    EXPECT_TRUE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(window.minimumSize(), window.size());
    const auto place = [&](int id) { return window.GetControl(id)->geometry(); };
    const QRect field = place(kSourcePath);
    const QRect browse = place(kSourceBrowse);
    const QRect links = place(kLinkList);
    const QRect search = place(kSearchWords);
    const QRect status = place(kStatus);
    const QRect label = place(kSourceLabel);

    window.resize(window.size() + QSize(200, 100));
    EXPECT_EQ(place(kSourcePath), field.adjusted(0, 0, 200, 0));
    EXPECT_EQ(place(kSourceBrowse), browse.translated(200, 0));
    EXPECT_EQ(place(kLinkList), links.adjusted(0, 0, 200, 100));
    EXPECT_EQ(place(kSearchWords), search.translated(0, 100).adjusted(0, 0, 200, 0));
    EXPECT_EQ(place(kStatus), status);
    EXPECT_EQ(place(kSourceLabel), label);

    // Smaller than the layout it cannot become.
    window.resize(100, 100);
    EXPECT_EQ(window.size(), window.minimumSize());
    EXPECT_EQ(place(kSourcePath), field);
}

TEST(FittedLayoutTest, ALargerFontScalesTheWholeLayout) {
    const WindowFolder program;
    const double designScale = FittedLayout::FontScale(QApplication::font());
    const ScopedFont font(QApplication::font().pointSizeF() * 1.5);
    EXPECT_NEAR(FittedLayout::FontScale(QApplication::font()), designScale * 1.5, 0.2);
    DrivenMainWindow window;
    EXPECT_GE(window.width(), 640 * 1.3);
    EXPECT_GE(window.height(), 515 * 1.3);
}
