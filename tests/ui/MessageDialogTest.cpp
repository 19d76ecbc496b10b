/*
 * Tests MessageDialog's layout and results: the height it gives the message, where each control
 * sits once shown, the number DoModal returns for each way of ending the box, and the default
 * button texts. Controls are found by their object names, so each check reads the real widget the
 * dialog made. RunWith queues the test's action before DoModal starts, so clicks and key presses
 * land while the modal loop is running, and the returned number can then be compared with
 * GetResult.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "ui/FontFactory.h"
#include "ui/MessageDialog.h"

namespace {

QWidget* Control(MessageDialog& dialog, const char* id) {
    QWidget* control = dialog.findChild<QWidget*>(QString::fromLatin1(id));
    // A missing control is recorded as a test failure, but the null pointer is still returned, so
    // callers that use it at once will crash instead of going on.
    EXPECT_NE(control, nullptr) << id;
    return control;
}

// Runs the box modally; the action runs inside the modal loop.
int RunWith(MessageDialog& dialog, const std::function<void(MessageDialog&)>& action) {
    // A zero-delay single shot fires only once an event loop runs, which here is the one DoModal
    // starts. Using the dialog as the context object drops the call if the dialog is gone first.
    QTimer::singleShot(0, &dialog, [&dialog, action] { action(dialog); });
    return dialog.DoModal();
}

void Click(MessageDialog& dialog, const char* id) {
    QTest::mouseClick(Control(dialog, id), Qt::LeftButton);
}

// On the box itself: the check box takes clicks on its indicator and text only.
void Tick(MessageDialog& dialog) {
    // The point (6, 10) falls on the indicator at the left of the 20-pixel-high check box, since a
    // click on its empty right part would not toggle it.
    QTest::mouseClick(Control(dialog, "1015"), Qt::LeftButton, {}, QPoint(6, 10));
}

}  // namespace

// The expected line counts match cx divided by 360 with truncation (720 gives 2, 359 gives 0, 360
// gives 1, 1079 gives 2), plus the line feeds, plus 3. For example, 720 px with 3 feeds expects 8
// lines, or 8 × 17 = 136 px.
TEST(MessageDialogTest, MessageAreaHeightCountsWrappedLinesLineFeedsAndThreeMore) {
    struct Case {
        int cx;
        int lineFeeds;
        int lines;
    };
    const int cy = 17;
    for (const Case& c : {Case{720, 3, 2 + 3 + 3}, Case{0, 0, 3}, Case{359, 0, 3}, Case{360, 0, 4},
                          Case{1079, 1, 2 + 1 + 3}}) {
        EXPECT_EQ(MessageDialog::MessageHeight(c.cx, cy, c.lineFeeds), c.lines * cy)
            << c.cx << " px, " << c.lineFeeds << " line feeds";
    }
}

TEST(MessageDialogTest, TwoButtonsKeepTheirPlacesBelowTheMessage) {
    MessageDialog dialog;
    const std::string message = "The conversion could not be completed.\nSearch the web?";
    dialog.SetTitle("Search the web");
    dialog.SetMessage(message);
    dialog.SetButtons("Yes", "No, thanks", "");
    dialog.show();

    // Measured as one line in the box's font, with one line feed.
    const QFontMetrics metrics = dialog.fontMetrics();
    const int messageHeight = MessageDialog::MessageHeight(
        metrics.horizontalAdvance(QString::fromStdString(message)), metrics.height(), 1);
    // The message label starts at (15, 10) and is 360 px wide, and its height follows the same
    // rule checked above.
    EXPECT_EQ(Control(dialog, "1016")->geometry(), QRect(15, 10, 360, messageHeight));
    const int buttonTop = 10 + messageHeight + 5;
    // The buttons are 75 × 22, placed 78 px apart from a left button at x 149, with their top 5 px
    // below the message.
    EXPECT_EQ(Control(dialog, "1013")->geometry(), QRect(149 + 78, buttonTop, 75, 22));
    EXPECT_EQ(Control(dialog, "1014")->geometry(), QRect(149 + 156, buttonTop, 75, 22));
    EXPECT_FALSE(Control(dialog, "1012")->isVisible()) << "no left text";
    EXPECT_FALSE(Control(dialog, "1015")->isVisible()) << "no check text";
    // The frame is 390 px wide, and the client height ends 5 px below the buttons.
    EXPECT_EQ(dialog.frameGeometry().width(), 390);
    EXPECT_EQ(dialog.height(), buttonTop + 22 + 5);

    EXPECT_EQ(dialog.windowTitle(), "Search the web");
    EXPECT_EQ(qobject_cast<QLabel*>(Control(dialog, "1016"))->text().toStdString(), message);
    EXPECT_EQ(qobject_cast<QPushButton*>(Control(dialog, "1013"))->text(), "Yes");
    EXPECT_EQ(qobject_cast<QPushButton*>(Control(dialog, "1014"))->text(), "No, thanks");
    const QFont messageFont = FontFactory::Create(FontFactory::kMessage);
    EXPECT_EQ(Control(dialog, "1016")->font().family(), "Arial");
    EXPECT_EQ(Control(dialog, "1016")->font().pixelSize(), messageFont.pixelSize());
}

TEST(MessageDialogTest, CheckBoxShowsBelowTheButtonsWithItsText) {
    MessageDialog dialog;
    dialog.SetMessage("Open the download page?");
    dialog.SetButtons("Yes", "No", "Later");
    dialog.SetCheckText("Do not ask again");
    dialog.show();

    const QRect right = Control(dialog, "1014")->geometry();
    EXPECT_TRUE(Control(dialog, "1012")->isVisible());
    EXPECT_EQ(Control(dialog, "1012")->geometry().left(), 149);
    EXPECT_TRUE(Control(dialog, "1015")->isVisible());
    // With a check text, the check box goes just under the button row at x 10, 360 × 20, and the
    // box grows to 5 px below it.
    EXPECT_EQ(Control(dialog, "1015")->geometry(), QRect(10, right.bottom() + 2, 360, 20));
    EXPECT_EQ(dialog.height(), right.bottom() + 2 + 20 + 5);
}

// Left, middle and right give 1, 2 and 3. The close box and Escape both count as the right button,
// and a ticked check box adds 3, so, for example, a ticked middle gives 5.
TEST(MessageDialogTest, ResultNamesTheButtonAndGrowsByThreeWhenTicked) {
    struct Case {
        const char* how;
        std::function<void(MessageDialog&)> end;
        int result;
    };
    const std::vector<Case> cases = {
        {"left", [](MessageDialog& d) { Click(d, "1012"); }, 1},
        {"middle", [](MessageDialog& d) { Click(d, "1013"); }, 2},
        {"right", [](MessageDialog& d) { Click(d, "1014"); }, 3},
        {"close box", [](MessageDialog& d) { d.close(); }, 3},
        {"Escape", [](MessageDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, 3},
    };
    for (const Case& c : cases) {
        for (const bool tick : {false, true}) {
            MessageDialog dialog;
            dialog.SetMessage("Question?");
            dialog.SetButtons("Yes", "No", "Maybe");
            dialog.SetCheckText("Remember");
            const int result = RunWith(dialog, [&c, tick](MessageDialog& d) {
                if (tick) {
                    Tick(d);
                }
                c.end(d);
            });
            EXPECT_EQ(result, c.result + (tick ? 3 : 0)) << c.how << (tick ? ", ticked" : "");
            EXPECT_EQ(dialog.GetResult(), result);
        }
    }
}

// Without SetButtons the middle and right buttons read Ok and Cancel. Two ticks leave the box
// unticked, so Ok returns a plain 2.
TEST(MessageDialogTest, UntickingTakesTheOffsetBackAndDefaultsAreOkAndCancel) {
    MessageDialog dialog;
    dialog.SetCheckText("Remember");
    const int result = RunWith(dialog, [](MessageDialog& d) {
        EXPECT_EQ(qobject_cast<QPushButton*>(Control(d, "1013"))->text(), "Ok");
        EXPECT_EQ(qobject_cast<QPushButton*>(Control(d, "1014"))->text(), "Cancel");
        Tick(d);
        Tick(d);
        Click(d, "1013");
    });
    EXPECT_EQ(result, 2);
}
