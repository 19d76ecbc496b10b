#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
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
        if (control->isHidden() || control->objectName().isEmpty()) {
            continue;
        }
        QString text;
        QRect room;
        const QFontMetrics metrics = control->fontMetrics();
        // A status or facts line has two lines of room, wraps its text and elides the rest,
        // which hovering shows whole.
        if (auto* line = qobject_cast<StatusLabel*>(control)) {
            if (line->contentsRect().height() < 2 * metrics.lineSpacing()) {
                clipped += control->objectName().toStdString() + ": less than two lines\n";
            }
            continue;
        }
        // A field or box shows its text whole in height.
        if (qobject_cast<QLineEdit*>(control) != nullptr ||
            qobject_cast<QComboBox*>(control) != nullptr) {
            if (control->height() < control->minimumSizeHint().height()) {
                clipped += control->objectName().toStdString() + ": lower than " +
                           std::to_string(control->minimumSizeHint().height()) + "\n";
            }
            continue;
        }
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

TEST(FittedLayoutTest, TheWindowGrowsIntoTheFieldsAndLinksAndShrinksIntoTheLinksThenScrolls) {
    const WindowFolder program;
    DrivenMainWindow window;
    window.show();
    EXPECT_TRUE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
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

    // Lower than the layout, the link list gives up its rows down to its least height (36 of
    // 104 design pixels) and what is below it moves up; the rest keep their places.
    const QSize least = window.findChild<FittedLayout*>()->GetLeastSize();
    EXPECT_EQ(window.minimumSize(), least);
    window.resize(field.width() + 1000, 100);
    EXPECT_EQ(least.height(), window.height());
    const int given = links.height() - place(kLinkList).height();
    EXPECT_NEAR(given, 68, 1);
    EXPECT_EQ(place(kSearchWords).top(), search.top() - given);
    EXPECT_EQ(place(kSourcePath).topLeft(), field.topLeft());
    EXPECT_EQ(place(kStatus), status);

    // A screen smaller still: the controls keep their least places and the window scrolls.
    window.setMinimumSize(0, 0);
    window.resize(least - QSize(100, 200));
    auto* scroll = window.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(place(kLinkList).height(), links.height() - given);
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(scroll->focusPolicy(), Qt::NoFocus) << "the scrolled area takes no Tab stop";
    // Tab to the last control brings it into view.
    window.GetControl(kSearchButton)->setFocus();
    QTest::keyClick(window.GetControl(kSearchWords), Qt::Key_Tab, Qt::ShiftModifier);
    QTest::keyClick(window.GetControl(kSearchWords), Qt::Key_Tab);
    EXPECT_GT(scroll->verticalScrollBar()->value(), 0);
}

// The window opens on a 1280x800 screen at 96, 120 and 144 dpi in every language, with the list of
// several sources showing: its least size, frame included, fits the screen, and at that size no
// caption, field or status line is cut. A screen's dots per inch reach the window only through
// its font, a point being dpi/72 pixels, so a font of dpi/96 times the points stands for it.
TEST(FittedLayoutTest, TheLeastWindowFitsA1280x800ScreenAtEveryDpiInEveryLanguage) {
    // The frame a window manager adds: a title bar and borders (openbox's is 2 by 25 pixels;
    // this leaves room for a taller title bar).
    const QSize frame(8, 32);
    const double points = QApplication::font().pointSizeF();
    const TempDir dir;
    for (const char* language : {"en", "de", "fr"}) {
        const LanguageFolder folder(language);
        for (const int dpi : {96, 120, 144}) {
            const ScopedFont font(points * dpi / 96.0);
            DrivenMainWindow window;
            window.openAnswers = {dir.Write("holiday.mp4", ""), dir.Write("party.mkv", "")};
            window.Button(kSourceBrowse)->click();
            window.show();
            const std::string where = std::string(language) + " at " + std::to_string(dpi) + " dpi";
            ASSERT_TRUE(window.GetControl(kQueue)->isVisibleTo(&window)) << where;
            // The least size itself: the test's own screen may be smaller than 1280x800.
            const QSize least = window.findChild<FittedLayout*>()->GetLeastSize();
            const QSize outer = least + frame;
            EXPECT_LE(outer.width(), 1280) << where;
            EXPECT_LE(outer.height(), 800) << where;
            window.setMinimumSize(0, 0);
            window.resize(least);
            EXPECT_EQ(Clipped(window), "") << where;
            // All of it in view: no scroll bar takes room.
            EXPECT_EQ(window.findChild<QScrollArea*>()->viewport()->size(), least) << where;
        }
    }
}

TEST(FittedLayoutTest, ALargerFontScalesTheWholeLayout) {
    const WindowFolder program;
    const double designScale = FittedLayout::FontScale(QApplication::font());
    const ScopedFont font(QApplication::font().pointSizeF() * 1.5);
    EXPECT_NEAR(FittedLayout::FontScale(QApplication::font()), designScale * 1.5, 0.2);
    DrivenMainWindow window;
    EXPECT_GE(window.findChild<FittedLayout*>()->GetBaseSize().width(), 640 * 1.3);
    EXPECT_GE(window.findChild<FittedLayout*>()->GetBaseSize().height(), 499 * 1.3);
}
