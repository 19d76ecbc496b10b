#include <gtest/gtest.h>

#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <string>

#include "DrivenMainWindow.h"
#include "WindowFolder.h"
#include "lang/TextId.h"
#include "mvutil/CLanguagePack.h"
#include "support/Fixtures.h"
#include "support/TempDir.h"
#include "ui/KeyboardAndNames.h"

using namespace ControlId;
using namespace TextId;

namespace {

std::string Text(int id) {
    return CLanguagePack::GetInstance()->GetValueString(id);
}

std::string Plain(int id) {
    return KeyboardAndNames::WithoutMnemonic(Text(id));
}

QString Accessible(QObject* object, QAccessible::Text kind) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
    return accessible == nullptr ? QString() : accessible->text(kind);
}

std::string NameOf(QObject* object) {
    return Accessible(object, QAccessible::Name).toStdString();
}

}  // namespace

// What a screen reader hears of each control: its label's words (never the value it holds), the
// caption of a button, the role of a line without a caption.
TEST(ScreenReaderTest, EveryControlIsNamedByItsLabelAndTheFactsAreReadable) {
    const WindowFolder program;
    const TempDir dir;
    const std::string clip = dir.File("clip.mp4");
    ASSERT_TRUE(fixtures::MakeClip(clip, fixtures::ClipSpec()));
    DrivenMainWindow window;
    window.show();
    const struct {
        int control;
        std::string name;
    } names[] = {
        {kSourcePath, Plain(kSourceLabelText)},
        {kOutputPath, Plain(kOutputLabelText)},
        {kProfileBox, Plain(kProfileLabelText)},
        {kSizeLimitBox, Plain(kSizeLimitLabelText)},
        {kSearchWords, Plain(kSearchLabelText)},
        {kSourceBrowse, Text(kSourceBrowseName)},
        {kOutputBrowse, Text(kOutputBrowseName)},
        {kConvert, Plain(kConvertText)},
        {kSearchButton, Plain(kSearchButtonText)},
        {kTopButton1, Plain(10015)},
        {kProgress, Text(kProgressName)},
        {kLinkList, Text(kLinkListName)},
        {kSourceFacts, Text(kSourceFactsName)},
        {kSourcePicture, Text(kSourcePictureName)},
        {kHomeLink, "Home page"},
        {kStatus, Text(kReadyText)},
    };
    for (const auto& [control, name] : names) {
        EXPECT_EQ(NameOf(window.GetControl(control)), name) << control;
    }
    // The boxes' fields too: a reader that lands in the field hears the box's label, not "None".
    for (int id : {kProfileBox, kSizeLimitBox}) {
        auto* box = static_cast<QComboBox*>(window.GetControl(id));
        EXPECT_EQ(NameOf(box->lineEdit()), NameOf(box)) << id;
        EXPECT_EQ(Accessible(box, QAccessible::Value), box->currentText()) << id;
    }

    // The source's facts are read as the line's description, whole.
    window.BrowseSource(clip);
    window.AwaitReading();
    const QString facts = window.Label(kSourceFacts)->text();
    ASSERT_FALSE(facts.isEmpty());
    EXPECT_EQ(Accessible(window.GetControl(kSourceFacts), QAccessible::Description), facts);
}

// Tab goes round the window in its reading order (MainWindowTest follows it from the top
// buttons to the home link): after the home link it starts again at the top buttons, which come
// before the source field, where the keyboard starts.
TEST(ScreenReaderTest, TabGoesRoundFromTheTopButtons) {
    const WindowFolder program;
    DrivenMainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.GetControl(kHomeLink)->setFocus();
    QTest::keyClick(window.GetControl(kHomeLink), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), window.GetControl(kTopButton1));
    window.GetControl(kSourcePath)->setFocus();
    QTest::keyClick(window.GetControl(kSourcePath), Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), window.GetControl(kTopButton5));
}

// With several sources the list takes its place in the round: after Convert, before the links.
TEST(ScreenReaderTest, TabReachesTheListOfSourcesWhereItStands) {
    const WindowFolder program;
    const TempDir dir;
    DrivenMainWindow window;
    window.openAnswers = {dir.Write("a.mp4", ""), dir.Write("b.mkv", "")};
    window.Button(kSourceBrowse)->click();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QWidget* queue = window.GetControl(kQueue);
    ASSERT_TRUE(queue->isVisible());
    window.GetControl(kConvert)->setFocus();
    QTest::keyClick(window.GetControl(kConvert), Qt::Key_Tab);
    EXPECT_TRUE(queue->isAncestorOf(QApplication::focusWidget()))
        << QApplication::focusWidget()->metaObject()->className();
    // The list's own controls come next, then the links.
    for (int i = 0; i < 12 && queue->isAncestorOf(QApplication::focusWidget()); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(QApplication::focusWidget(), window.GetControl(kLinkList));
}
