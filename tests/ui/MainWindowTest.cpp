#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QMimeData>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "DrivenMainWindow.h"
#include "HandlingEvents.h"
#include "ReadOnlyFolder.h"
#include "RecordingUrlOpener.h"
#include "WindowFolder.h"
#include "engine/AppSettings.h"
#include "engine/ConversionProgress.h"
#include "engine/SizeLimitText.h"
#include "media/MediaInfo.h"
#include "media/MediaProbe.h"
#include "mvutil/CAppUtil.h"
#include "mvutil/CLanguagePack.h"
#include "support/Fixtures.h"
#include "support/ProgramFolder.h"
#include "support/TempDir.h"
#include "ui/LinkListCtrl.h"

using namespace ControlId;

namespace {

std::string Text(int id) {
    return CLanguagePack::GetInstance()->GetValueString(id);
}

// The text with %1, %2, ... filled in order.
std::string Format(int id, const QStringList& arguments) {
    QString text = QString::fromStdString(Text(id));
    for (int i = 0; i < arguments.size(); ++i) {
        text.replace(QStringLiteral("%") + QString::number(i + 1), arguments[i]);
    }
    return text.toStdString();
}

// A caption as a dialog title or an accessible name shows it: without its mnemonic mark.
std::string Plain(int id) {
    return QString::fromStdString(Text(id)).remove('&').toStdString();
}

std::string Touch(const TempDir& dir, const std::string& name) {
    return dir.Write(name, "");
}

void Drop(QWidget& window, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
}

QUrl FileUrl(const std::string& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path));
}

}  // namespace

// A source in a folder that cannot take a file: the proposal goes elsewhere, and the window says
// where, since the user would look for the output beside the source.
TEST(MainWindowTest, AProposalThatLeavesTheSourcesFolderSaysWhere) {
    const WindowFolder program;
    TempDir dir;
    const std::string clip = Touch(dir, "clip.avi");
    const ReadOnlyFolder readOnly(dir.Str());
    if (!readOnly.IsReadOnly()) {
        GTEST_SKIP() << "no way to make a folder read-only here";
    }
    DrivenMainWindow window;
    window.SelectProfile(WindowFolder::kQuickProfile);
    window.BrowseSource(clip);
    const std::string moved = std::filesystem::path(window.FieldText(kOutputPath)).parent_path();
    EXPECT_NE(moved, dir.Str());
    EXPECT_EQ(window.Status(), Format(10225, {QString::fromStdString(moved)}));
}

TEST(MainWindowTest, ChoosingASourceProposesAFreeOutputBesideIt) {
    const WindowFolder program;
    TempDir dir;
    const std::string clip = Touch(dir, "clip.avi");
    DrivenMainWindow window;
    window.SelectProfile(WindowFolder::kQuickProfile);
    window.BrowseSource(clip);

    ASSERT_EQ(window.openDialogs.size(), 1u);
    EXPECT_EQ(window.openDialogs[0].title, Plain(10001));
    EXPECT_EQ(window.openDialogs[0].folder, CAppUtil::GetMyDocumentFolder());
    EXPECT_EQ(window.openDialogs[0].filter, "Videos|*.avi;*.mkv;*.mp4;*.mov|All files|*||");
    EXPECT_EQ(window.FieldText(kSourcePath), clip);
    EXPECT_EQ(window.FieldText(kOutputPath), dir.File("clip.mp4"));
    EXPECT_EQ(window.Status(), Text(10014));

    // The next dialog opens where the last source was.
    window.BrowseSource(Touch(dir, "other.mov"));
    EXPECT_EQ(window.openDialogs[1].folder, dir.Str());
    EXPECT_EQ(window.FieldText(kOutputPath), dir.File("other.mp4"));
    // A taken name gives way to a free one.
    Touch(dir, "clip.mp4");
    window.BrowseSource(clip);
    EXPECT_EQ(window.FieldText(kOutputPath), dir.File("clip_new.mp4"));
}

// Each event of the window reaches the output field (its rules are OutputFieldTest's).
TEST(MainWindowTest, TheOutputNameFollowsTheSourceAndTheProfile) {
    const WindowFolder program;
    TempDir dir;
    TempDir other;
    const std::string clip = Touch(dir, "clip.avi");
    Touch(dir, "next.mov");
    DrivenMainWindow window;
    window.SelectProfile(WindowFolder::kQuickProfile);
    // Types into a field and confirms with Enter, as a user does.
    const auto type = [&](int id, const std::string& text) {
        QLineEdit* field = window.Field(id);
        field->clear();
        QTest::keyClicks(field, QString::fromStdString(text));
        QTest::keyClick(field, Qt::Key_Return);
    };
    struct Step {
        const char* what;
        std::function<void()> act;
        std::string output;
    };
    const Step steps[] = {
        {"a browsed source", [&] { window.BrowseSource(clip); }, dir.File("clip.mp4")},
        {"another profile", [&] { window.SelectProfile(WindowFolder::kAudioProfile); },
         dir.File("clip.m4a")},
        {"a typed source", [&] { type(kSourcePath, dir.File("next.mov")); }, dir.File("next.m4a")},
        {"a profile typed in other letter case",
         [&] { window.ProfileBox()->setEditText("quick mp4"); }, dir.File("next.mp4")},
        {"an output of the user's own", [&] { type(kOutputPath, other.File("mine.mkv")); },
         other.File("mine.mp4")},
        {"the user's name under another profile",
         [&] { window.SelectProfile(WindowFolder::kAudioProfile); }, other.File("mine.m4a")},
    };
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(window.FieldText(kOutputPath), step.output) << step.what;
    }
    EXPECT_TRUE(window.questions.empty());
    EXPECT_EQ(AppSettings().GetLastProfileItem(), WindowFolder::kAudioProfile);
}

TEST(MainWindowTest, BrowsingForTheOutputGivesTheProfilesExtension) {
    const WindowFolder program;
    TempDir dir;
    DrivenMainWindow window;
    window.SelectProfile(WindowFolder::kQuickProfile);
    window.BrowseSource(Touch(dir, "clip.avi"));

    window.SelectProfile(WindowFolder::kAudioProfile);
    TempDir target;
    window.saveAnswer = target.File("renamed.mkv");
    window.Button(kOutputBrowse)->click();
    ASSERT_EQ(window.saveDialogs.size(), 1u);
    EXPECT_EQ(window.saveDialogs[0].title, Plain(10003));
    // A file path is not a folder: the dialog starts in the default output folder.
    EXPECT_EQ(window.saveDialogs[0].folder, CAppUtil::GetMyDocumentFolder());
    EXPECT_EQ(window.saveDialogs[0].filter, "*.m4a|*.m4a|");
    EXPECT_EQ(window.FieldText(kOutputPath), target.File("renamed.m4a"));
    EXPECT_EQ(AppSettings().GetLastDestDirectory(), target.Str());

    // A typed profile name that the catalogue does not know has no extension to impose.
    window.ProfileBox()->setEditText(QStringLiteral("no such profile"));
    window.saveAnswer = target.File("kept.mkv");
    window.Button(kOutputBrowse)->click();
    EXPECT_EQ(window.saveDialogs[1].filter, "*|*|");
    EXPECT_EQ(window.FieldText(kOutputPath), target.File("kept.mkv"));

    // A cancelled dialog changes nothing.
    window.saveAnswer.clear();
    window.Button(kOutputBrowse)->click();
    EXPECT_EQ(window.FieldText(kOutputPath), target.File("kept.mkv"));
}

TEST(MainWindowTest, DroppingOneFileTakesItAndPassesOverTheRest) {
    const WindowFolder program;
    TempDir dir;
    const std::string first = Touch(dir, "first.mkv");
    const std::string second = Touch(dir, "second.mkv");
    DrivenMainWindow window;
    window.SelectProfile(WindowFolder::kQuickProfile);

    Drop(window, {FileUrl(dir.Str()), FileUrl(dir.File("missing.avi")), FileUrl(first)});
    EXPECT_EQ(window.FieldText(kSourcePath), first);
    EXPECT_EQ(window.FieldText(kOutputPath), dir.File("first.mp4"));

    // Only folders and missing paths: nothing happens.
    Drop(window, {FileUrl(dir.Str()), FileUrl(dir.File("missing.avi"))});
    EXPECT_EQ(window.FieldText(kSourcePath), first);
    EXPECT_TRUE(window.questions.empty());

    // A file reached through a linked folder is taken, spelled by its real folder.
    TempDir links;
    std::filesystem::create_directory_symlink(dir.Path(), links.Path() / "videos");
    Drop(window, {FileUrl(links.File("videos/second.mkv"))});
    EXPECT_EQ(window.FieldText(kSourcePath), second);
    EXPECT_TRUE(window.messageBoxes.empty());
}

TEST(MainWindowTest, ARefusedSourceOffersASearchAndLeavesTheFields) {
    const WindowFolder program;
    RecordingUrlOpener opener;
    TempDir dir;
    DrivenMainWindow window;
    window.SelectProfile(WindowFolder::kQuickProfile);
    const std::string clip = Touch(dir, "clip.avi");
    window.BrowseSource(clip);

    // Extensions are matched exactly: "AVI" is not in the list. The offer names it.
    window.BrowseSource(Touch(dir, "loud.AVI"));
    ASSERT_EQ(window.questions.size(), 1u);
    EXPECT_EQ(window.questions[0].title, Text(10037));
    EXPECT_EQ(window.questions[0].message, Format(10039, {"AVI"}));
    EXPECT_EQ(window.questions[0].accept, Text(10033));
    EXPECT_EQ(window.questions[0].decline, Text(10011));
    EXPECT_TRUE(opener.opened.empty());
    // Nothing was converted: the file was only not opened.
    EXPECT_EQ(window.Status(), Text(10350));

    window.questionAnswer = MessageDialog::kMiddleButton;
    Drop(window, {FileUrl(Touch(dir, "notes.txt"))});
    ASSERT_EQ(window.questions.size(), 2u);
    EXPECT_EQ(window.questions[1].message, Format(10039, {"txt"}));
    EXPECT_EQ(opener.opened, std::vector<std::string>{"https://open-fail.test/?q=txt"});
    EXPECT_EQ(window.FieldText(kSourcePath), clip);
    EXPECT_EQ(window.FieldText(kOutputPath), dir.File("clip.mp4"));
    EXPECT_EQ(window.Status(), Text(10350));
}

TEST(MainWindowTest, ConvertRefusesToStartWithoutSourceOutputOrKnownProfile) {
    const WindowFolder program;
    TempDir dir;
    const std::string clip = Touch(dir, "clip.avi");
    const std::string noSource = Text(10030);
    const std::string noFolder = Format(10040, {QString::fromStdString(dir.File("gone"))});
    struct Case {
        std::string source;
        std::string output;
        std::string profile;
        std::string status;
        std::string message;  // empty: no message box
        std::string caption;
    };
    // A message box and a status line; a status line alone.
    const Case cases[] = {
        {dir.File("missing.avi"), dir.File("out.mp4"), WindowFolder::kQuickProfile, Text(10027),
         noSource, Text(10012)},
        {clip, dir.File("gone/out.mp4"), WindowFolder::kQuickProfile, Text(10027), noFolder,
         Text(10041)},
        {clip, dir.File("out.mp4"), "MP4 720p", Format(10045, {"MP4 720p"}), "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source + " -> " + c.output + " with " + c.profile);
        DrivenMainWindow window;
        window.ProfileBox()->setEditText(QString::fromStdString(c.profile));
        // The source is typed and confirmed, then the output typed over its proposal.
        window.Field(kSourcePath)->setText(QString::fromStdString(c.source));
        emit window.Field(kSourcePath)->editingFinished();
        window.Field(kOutputPath)->setText(QString::fromStdString(c.output));
        window.Button(kConvert)->click();
        EXPECT_EQ(window.Status(), c.status);
        EXPECT_EQ(window.IsConverting(), 0);
        EXPECT_EQ(window.Button(kConvert)->text().toStdString(), Text(10007));
        EXPECT_EQ(window.GetController().GetProgress(), nullptr);
        ASSERT_EQ(window.messageBoxes.size(), c.message.empty() ? 0u : 1u);
        if (!c.message.empty()) {
            EXPECT_EQ(window.messageBoxes[0].text, c.message);
            EXPECT_EQ(window.messageBoxes[0].caption, c.caption);
        }
    }
}

TEST(MainWindowTest, TheProfileAndFoldersAreRememberedAcrossWindows) {
    const WindowFolder program;
    TempDir sources;
    TempDir outputs;
    {
        DrivenMainWindow window;
        window.SelectProfile(WindowFolder::kAudioProfile);
        window.BrowseSource(Touch(sources, "clip.avi"));
        window.saveAnswer = outputs.File("clip.m4a");
        window.Button(kOutputBrowse)->click();
    }
    DrivenMainWindow window;
    EXPECT_EQ(window.ProfileBox()->currentText().toStdString(), WindowFolder::kAudioProfile);
    window.BrowseSource("");
    EXPECT_EQ(window.openDialogs.at(0).folder, sources.Str());
    EXPECT_EQ(AppSettings().GetLastDestDirectory(), outputs.Str());
}

TEST(MainWindowTest, LinksAndSearchOpenTheirAddresses) {
    const WindowFolder program;
    RecordingUrlOpener opener;
    DrivenMainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Buttons 1, 2, 3 and 5 have entries; button 4 has none and is not shown.
    const std::pair<int, int> captions[] = {
        {kTopButton1, 10015}, {kTopButton2, 10016}, {kTopButton3, 10017}, {kTopButton5, 10019}};
    for (const auto& [id, textId] : captions) {
        EXPECT_EQ(window.Button(id)->text().toStdString(), Text(textId)) << id;
    }
    EXPECT_FALSE(window.Button(kTopButton4)->isVisible());
    for (int id : {kTopButton1, kTopButton2, kTopButton3, kTopButton5}) {
        QTest::mouseClick(window.Button(id), Qt::LeftButton);
    }
    EXPECT_EQ(opener.opened,
              (std::vector<std::string>{"https://top1.test/", "https://top2.test/",
                                        "https://top3.test/", "https://top5.test/"}));

    opener.opened.clear();
    QLabel* home = window.Label(kHomeLink);
    EXPECT_EQ(home->text().toStdString(), "Home page");
    QTest::mouseClick(home, Qt::LeftButton);

    auto* links = qobject_cast<LinkListCtrl*>(window.GetControl(kLinkList));
    ASSERT_EQ(links->count(), 2);
    EXPECT_EQ(links->item(1)->text().toStdString(), "Second tool");
    QTest::mouseClick(links->viewport(), Qt::LeftButton, {},
                      links->visualItemRect(links->item(1)).center());

    QLineEdit* words = window.Field(kSearchWords);
    EXPECT_EQ(words->text().toStdString(), "example words");
    words->clear();
    QTest::keyClicks(words, "mkv & mp4");
    QTest::mouseClick(window.Button(kSearchButton), Qt::LeftButton);
    EXPECT_EQ(opener.opened, (std::vector<std::string>{"https://home.test/", "https://tool2.test/",
                                                       "https://search.test/?q=mkv%20%26%20mp4"}));
}

TEST(MainWindowTest, EnterActsOnTheFocusedControlAndNeverClosesTheWindow) {
    const WindowFolder program;
    RecordingUrlOpener opener;
    TempDir dir;
    const std::string clip = Touch(dir, "clip.avi");
    DrivenMainWindow window;
    window.SelectProfile(WindowFolder::kQuickProfile);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // The source field takes a typed path as the file dialog's choice; "~" is the home folder.
    QLineEdit* source = window.Field(kSourcePath);
    EXPECT_TRUE(source->hasFocus()) << "the keyboard starts at the source";
    QTest::keyClicks(source, QString::fromStdString(clip));
    QTest::keyClick(source, Qt::Key_Return);
    EXPECT_EQ(window.FieldText(kOutputPath), dir.File("clip.mp4"));
    EXPECT_EQ(window.Status(), Text(10014));
    const std::string home = QDir::homePath().toStdString();
    std::ofstream(home + "/typed.mkv").put('x');
    source->clear();
    QTest::keyClicks(source, " ~/typed.mkv");
    QTest::keyClick(source, Qt::Key_Enter);
    EXPECT_EQ(window.FieldText(kSourcePath), home + "/typed.mkv");
    // The output stays in the folder it was going to.
    EXPECT_EQ(window.FieldText(kOutputPath), dir.File("typed.mp4"));

    // The search field searches; the links open from the keyboard.
    QLineEdit* words = window.Field(kSearchWords);
    words->setFocus();
    QTest::keyClick(words, Qt::Key_Enter);
    auto* links = qobject_cast<LinkListCtrl*>(window.GetControl(kLinkList));
    links->setFocus();
    QTest::keyClick(links, Qt::Key_Down);
    QTest::keyClick(links, Qt::Key_Return);
    window.Label(kHomeLink)->setFocus();
    QTest::keyClick(window.Label(kHomeLink), Qt::Key_Space);
    // A field with nothing to do on Enter does nothing, and a focused button is pressed.
    window.Field(kOutputPath)->setFocus();
    QTest::keyClick(window.Field(kOutputPath), Qt::Key_Return);
    window.Button(kTopButton1)->setFocus();
    QTest::keyClick(window.Button(kTopButton1), Qt::Key_Return);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(opener.opened, (std::vector<std::string>{"https://search.test/?q=example%20words",
                                                       "https://tool2.test/", "https://home.test/",
                                                       "https://top1.test/"}));

    // Idle, Escape closes as before, without a question.
    QTest::keyClick(words, Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(window.questions.empty());
}

TEST(MainWindowTest, TabFollowsTheScreenAndEveryControlHasAName) {
    const WindowFolder program;
    DrivenMainWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // Button 4 has no catalogue entry and is not shown.
    const int expected[] = {kTopButton1,   kTopButton2, kTopButton3,   kTopButton5,   kSourcePath,
                            kSourceBrowse, kOutputPath, kOutputBrowse, kProfileBox,   kSizeLimitBox,
                            kConvert,      kLinkList,   kSearchWords,  kSearchButton, kHomeLink};
    window.Button(kTopButton1)->setFocus();
    for (int id : expected) {
        QWidget* control = window.GetControl(id);
        EXPECT_TRUE(control->hasFocus() || control->isAncestorOf(QApplication::focusWidget()))
            << "expected " << id << ", focus on "
            << QApplication::focusWidget()->objectName().toStdString();
        // Every control tells a screen reader what it is.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(accessible, nullptr);
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty()) << id;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    const auto name = [&](int id) {
        return QAccessible::queryAccessibleInterface(window.GetControl(id))
            ->text(QAccessible::Name)
            .toStdString();
    };
    EXPECT_EQ(name(kSourceBrowse), Text(10048));
    EXPECT_EQ(name(kOutputBrowse), Text(10049));
    EXPECT_EQ(name(kSourcePath), Plain(10001));

    // The labels' mnemonics reach their fields.
    const std::pair<Qt::Key, int> mnemonics[] = {{Qt::Key_S, kSourcePath},
                                                 {Qt::Key_A, kOutputPath},
                                                 {Qt::Key_P, kProfileBox},
                                                 {Qt::Key_L, kSizeLimitBox}};
    for (const auto& [key, id] : mnemonics) {
        QTest::keyClick(&window, key, Qt::AltModifier);
        EXPECT_TRUE(window.GetControl(id)->isAncestorOf(QApplication::focusWidget()) ||
                    window.GetControl(id)->hasFocus())
            << id;
    }
}

TEST(MainWindowTest, TheUpdateOfferComesOnceADayUntilAccepted) {
    const WindowFolder program({"%my documents%", "https://update.test/new"});
    RecordingUrlOpener opener;
    // Each start on the given day, answering the offer if it comes; true when it came.
    auto start = [](const std::string& day, int answer) {
        DrivenMainWindow window;
        window.GetController().SetDateSource([day] { return day; });
        window.questionAnswer = answer;
        window.show();
        // The offer is asked from the event loop once the window is shown: a call queued after
        // that comes back only once the offer has had its turn.
        bool turn = false;
        QTimer::singleShot(0, &window, [&turn] { turn = true; });
        EXPECT_TRUE(WaitHandlingEvents([&turn] { return turn; }));
        if (window.questions.empty()) {
            return false;
        }
        EXPECT_EQ(window.questions.size(), 1u);
        EXPECT_EQ(window.questions[0].title, Text(10028));
        EXPECT_EQ(window.questions[0].message, Text(10029));
        return true;
    };
    EXPECT_TRUE(start("2024-05-01", MessageDialog::kRightButton));
    EXPECT_TRUE(opener.opened.empty());
    EXPECT_TRUE(start("2024-05-01", MessageDialog::kMiddleButton));
    EXPECT_EQ(opener.opened, std::vector<std::string>{"https://update.test/new"});
    EXPECT_FALSE(start("2024-05-01", MessageDialog::kMiddleButton));
    EXPECT_TRUE(start("2024-05-02", MessageDialog::kRightButton));
}

TEST(MainWindowTest, CaptureModeSavesTheWindowAndClosesIt) {
    TempDir shots;
    const std::string shot = shots.File("window.png");
    const WindowFolder program(WindowFolder::Catalogue(), "", [&](const ProgramFolder& folder) {
        folder.Write("config/before-handle.ini", "[before-handle]\nscreen-file=" + shot + "\n");
    });
    DrivenMainWindow window;
    window.SetTimerPeriod(5);
    window.exec();
    EXPECT_TRUE(window.questions.empty());
    EXPECT_EQ(QImage(QString::fromStdString(shot)).size(), QSize(640, 499));
}

namespace {

// A window whose timers tick quickly, with a small clip chosen as its source.
class ConvertingWindow : public DrivenMainWindow {
public:
    ConvertingWindow(const std::string& profile, const fixtures::ClipSpec& clip) {
        SetTimerPeriod(50);
        m_source = m_dir.File("clip.mkv");
        EXPECT_TRUE(fixtures::MakeClip(m_source, clip));
        SelectProfile(profile);
        BrowseSource(m_source);
        AwaitReading();
    }

    const TempDir& Dir() const { return m_dir; }

private:
    TempDir m_dir;
    std::string m_source;
};

fixtures::ClipSpec SmallClip(double seconds) {
    fixtures::ClipSpec clip;
    clip.width = 160;
    clip.height = 120;
    clip.seconds = seconds;
    clip.frameRate = "10";
    return clip;
}

// "Converting... 45% - 00:00:12 left at 2.31x speed", as the English texts say it.
bool IsEstimateText(const std::string& status, int percent) {
    const QRegularExpression estimate(QRegularExpression::anchoredPattern(
        QString::fromStdString(
            Format(10034, {QString::number(percent), "\\d\\d:\\d\\d:\\d\\d", "\\d+\\.\\d\\dx"}))
            .replace("...", "\\.\\.\\.")));
    return estimate.match(QString::fromStdString(status)).hasMatch();
}

}  // namespace

// The first half of a file converts; the finished message adds the encoder's warning, which
// names what the output holds.
TEST(MainWindowTest, ADamagedSourceFinishesWithAWarningNamingBothLengths) {
    const WindowFolder program;
    ConvertingWindow window(WindowFolder::kQuickProfile, SmallClip(1));
    const std::string whole = window.Dir().File("whole.mp4");
    ASSERT_TRUE(
        fixtures::RunFfmpeg("-f lavfi -i testsrc=s=160x120:d=10 -f lavfi -i sine=d=10 "
                            "-c:v libx264 -preset ultrafast -movflags +faststart " +
                            whole));
    const std::string content = ReadFile(whole);
    window.BrowseSource(window.Dir().Write("half.mp4", content.substr(0, content.size() / 2)));
    window.AwaitReading();
    window.Button(kConvert)->click();
    ASSERT_TRUE(WaitHandlingEvents([&] { return window.IsConverting() == 0; }));
    const std::string finished =
        Text(10026) + " the source seems damaged: the output holds 00:00:0";
    EXPECT_EQ(window.Status().rfind(finished, 0), 0u) << window.Status();
    EXPECT_NE(window.Status().find(" of 00:00:10"), std::string::npos) << window.Status();
    EXPECT_EQ(window.Progress()->value(), 100);
}

TEST(MainWindowTest, ConvertShowsTheProgressAndThenFinished) {
    const WindowFolder program;
    ConvertingWindow window(WindowFolder::kHeldProfile, SmallClip(2));
    window.Button(kConvert)->click();
    EXPECT_EQ(window.IsConverting(), 1);
    EXPECT_EQ(window.Button(kConvert)->text().toStdString(), Text(10008));
    for (int id : {kSourcePath, kSourceBrowse, kOutputPath, kOutputBrowse, kProfileBox}) {
        EXPECT_FALSE(window.GetControl(id)->isEnabled()) << id;
    }

    // Held mid-way: the status gives the percentage, the time left and the speed; the title
    // the percentage.
    ASSERT_TRUE(WaitHandlingEvents([&] { return window.Progress()->value() > 0; }));
    const int held = window.Progress()->value();
    EXPECT_LT(held, 100);
    EXPECT_TRUE(WaitHandlingEvents([&] { return IsEstimateText(window.Status(), held); }))
        << window.Status() << " " << window.GetController().GetProgress()->GetFailureReason();
    EXPECT_EQ(window.windowTitle().toStdString(),
              Format(10036, {QString::number(held), QString::fromStdString(Text(10000))}));
    program.Release();
    ASSERT_TRUE(WaitHandlingEvents([&] { return window.IsConverting() == 0; }));
    EXPECT_EQ(window.Status(), Text(10026))
        << window.GetController().GetProgress()->GetFailureReason();
    EXPECT_EQ(window.Progress()->value(), 100);
    EXPECT_EQ(window.windowTitle().toStdString(), Text(10000));
    EXPECT_EQ(window.Button(kConvert)->text().toStdString(), Text(10007));
    EXPECT_TRUE(window.GetControl(kSourceBrowse)->isEnabled());
    EXPECT_TRUE(window.questions.empty());

    MediaInfo output;
    EXPECT_EQ(MediaProbe::Probe(window.FieldText(kOutputPath), output), 0);
    EXPECT_GT(output.GetDuration(), 1.5);

    // A new source starts from an empty bar.
    window.BrowseSource(Touch(window.Dir(), "next.mkv"));
    EXPECT_EQ(window.Progress()->value(), 0);
}

// A size limit, typed or chosen, is remembered, shown as the plan when the run starts and as
// the output's size against it afterwards; a text that is no size starts nothing.
TEST(MainWindowTest, ASizeLimitIsPlannedAndTheOutputFits) {
    const WindowFolder program;
    ConvertingWindow window(WindowFolder::kQuickProfile, SmallClip(2));
    auto* box = static_cast<QComboBox*>(window.GetControl(kSizeLimitBox));
    ASSERT_EQ(box->count(), 6);
    EXPECT_EQ(box->itemText(0).toStdString(), Text(10261));
    EXPECT_EQ(box->itemText(2).toStdString(), "10 MB");

    box->setEditText("ten");
    window.Button(kConvert)->click();
    EXPECT_EQ(window.IsConverting(), 0);
    EXPECT_EQ(window.Status(), Format(10265, {"ten"}));

    box->setEditText("2MB");
    window.Button(kConvert)->click();
    ASSERT_EQ(window.IsConverting(), 1);
    EXPECT_EQ(AppSettings().GetSizeLimit(), 2000000);
    const std::string plan = window.Status();
    EXPECT_EQ(plan.rfind("Fitting 2 MB: video ", 0), 0u) << plan;
    EXPECT_EQ(window.Progress()->toolTip().toStdString(), plan);
    ASSERT_TRUE(WaitHandlingEvents([&] { return window.IsConverting() == 0; }));
    const auto bytes =
        static_cast<long long>(std::filesystem::file_size(window.FieldText(kOutputPath)));
    EXPECT_LE(bytes, 2000000);
    EXPECT_EQ(window.Status(),
              Format(10264, {QString::fromStdString(SizeLimitText::Format(bytes)), "2 MB"}));
}

TEST(MainWindowTest, StopSaysWhereThePartConvertedSoFarWent) {
    const WindowFolder program;
    ConvertingWindow window(WindowFolder::kHeldProfile, SmallClip(6));
    window.Button(kConvert)->click();
    ASSERT_TRUE(WaitHandlingEvents([&] { return window.Progress()->value() > 0; }));

    window.Button(kConvert)->click();
    EXPECT_EQ(window.Status(), Text(10044));
    // A second press while the encoder finalises changes nothing.
    window.Button(kConvert)->click();
    EXPECT_EQ(window.Status(), Text(10044));
    EXPECT_EQ(window.IsConverting(), 1);

    // The run ends once the encoder has finalised the part and been reaped.
    ASSERT_TRUE(WaitHandlingEvents([&] { return window.IsConverting() == 0; }));
    const std::string output = window.FieldText(kOutputPath);
    EXPECT_EQ(window.GetController().GetProgress()->GetOutcome(), ConversionOutcome::Stopped);
    EXPECT_EQ(window.Status(),
              Format(10042, {QString::fromStdString(std::filesystem::path(output).filename())}));
    EXPECT_GT(window.Progress()->value(), 0);
    EXPECT_EQ(window.Button(kConvert)->text().toStdString(), Text(10007));
    MediaInfo part;
    EXPECT_EQ(MediaProbe::Probe(output, part), 0);
    EXPECT_TRUE(window.questions.empty());

    // The part may be deleted at once, from beside the message.
    auto* offer = qobject_cast<QPushButton*>(window.GetControl(kDeletePart));
    ASSERT_NE(offer, nullptr);
    EXPECT_FALSE(offer->isHidden());
    EXPECT_EQ(offer->text().toStdString(), Text(10223));
    offer->click();
    EXPECT_FALSE(std::filesystem::exists(output));
    EXPECT_TRUE(offer->isHidden());
    EXPECT_EQ(window.Status(),
              Format(10224, {QString::fromStdString(std::filesystem::path(output).filename())}));
}

TEST(MainWindowTest, EscapeAndTheCloseBoxAskBeforeTheyStopARun) {
    const WindowFolder program;
    ConvertingWindow window(WindowFolder::kHeldProfile, SmallClip(8));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.Button(kConvert)->click();
    ASSERT_EQ(window.IsConverting(), 1);

    // No: the run goes on, whether Escape or the close box asked.
    window.questionAnswer = MessageDialog::kRightButton;
    QTest::keyClick(window.Field(kSearchWords), Qt::Key_Escape);
    EXPECT_FALSE(window.close());
    ASSERT_EQ(window.questions.size(), 2u);
    for (const auto& question : window.questions) {
        EXPECT_EQ(question.message, Text(10046));
        EXPECT_EQ(question.accept, Text(10033));
        EXPECT_EQ(question.decline, Text(10047));
    }
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.IsConverting(), 1);
    EXPECT_FALSE(window.GetController().GetProgress()->IsFinished());

    // Yes: a user's stop, and the window closes; the part converted so far (once there is
    // one) is finalised under its name.
    ASSERT_TRUE(WaitHandlingEvents([&] { return window.Progress()->value() > 0; }));
    window.questionAnswer = MessageDialog::kMiddleButton;
    EXPECT_TRUE(window.close());
    const auto progress = window.GetController().GetProgress();
    ASSERT_TRUE(WaitHandlingEvents([&] { return progress->IsFinished(); }));
    EXPECT_EQ(progress->GetOutcome(), ConversionOutcome::Stopped);
    MediaInfo part;
    EXPECT_EQ(MediaProbe::Probe(progress->GetOutputPath(), part), 0);
    EXPECT_TRUE(part.HasVideoDecoder(0));
}

// The inputs are locked during a run: a drop neither replaces the source being converted nor
// raises an offer over the running window.
TEST(MainWindowTest, DroppingDuringARunLeavesTheFieldsAlone) {
    const WindowFolder program;
    ConvertingWindow window(WindowFolder::kHeldProfile, SmallClip(6));
    const std::string source = window.FieldText(kSourcePath);
    window.Button(kConvert)->click();
    ASSERT_EQ(window.IsConverting(), 1);
    const std::string output = window.FieldText(kOutputPath);

    Drop(window, {FileUrl(Touch(window.Dir(), "other.mkv"))});
    Drop(window, {FileUrl(Touch(window.Dir(), "notes.txt"))});
    EXPECT_EQ(window.FieldText(kSourcePath), source);
    EXPECT_EQ(window.FieldText(kOutputPath), output);
    EXPECT_TRUE(window.questions.empty());
    EXPECT_EQ(window.IsConverting(), 1);
    window.Button(kConvert)->click();
}

TEST(MainWindowTest, AFailedRunShowsTheFailureAndOffersASearch) {
    const WindowFolder program;
    RecordingUrlOpener opener;
    ConvertingWindow window(WindowFolder::kBrokenProfile, SmallClip(1));
    window.questionAnswer = MessageDialog::kMiddleButton;
    window.Button(kConvert)->click();
    ASSERT_TRUE(WaitHandlingEvents([&] { return window.IsConverting() == 0; }));

    const auto progress = window.GetController().GetProgress();
    EXPECT_EQ(progress->GetOutcome(), ConversionOutcome::Failed);
    EXPECT_EQ(window.Status(), Text(10027));
    EXPECT_LT(window.Progress()->value(), 100);
    // The encoder's reason comes before the offer, under a short title.
    ASSERT_FALSE(progress->GetFailureReason().empty());
    ASSERT_EQ(window.questions.size(), 1u);
    EXPECT_EQ(window.questions[0].title, Text(10037));
    EXPECT_EQ(window.questions[0].message,
              Format(10038, {QString::fromStdString(progress->GetFailureReason())}) + "\n\n" +
                  Text(10032));
    EXPECT_EQ(opener.opened, std::vector<std::string>{"https://convert-fail.test/?q=mkv"});
}

TEST(MainWindowTest, AConversionThatCannotStartOffersASearch) {
    const WindowFolder program;
    RecordingUrlOpener opener;
    fixtures::ClipSpec silent = SmallClip(1);
    silent.audio = false;
    // A sound profile for a source without sound.
    ConvertingWindow window(WindowFolder::kAudioProfile, silent);
    window.questionAnswer = MessageDialog::kMiddleButton;
    window.Button(kConvert)->click();

    EXPECT_EQ(window.IsConverting(), 0);
    EXPECT_EQ(window.Status(), Text(10027));
    EXPECT_EQ(window.Button(kConvert)->text().toStdString(), Text(10007));
    ASSERT_EQ(window.questions.size(), 1u);
    EXPECT_EQ(window.questions[0].title, Text(10037));
    EXPECT_EQ(window.questions[0].message, Text(10053) + "\n\n" + Text(10032));
    EXPECT_EQ(opener.opened, std::vector<std::string>{"https://convert-fail.test/?q=mkv"});
}

// The end of a run reaches the window from the encoder's thread at once, not at the next poll.
TEST(MainWindowTest, TheEndOfARunIsShownWithoutWaitingForThePoll) {
    const WindowFolder program;
    ConvertingWindow window(WindowFolder::kQuickProfile, SmallClip(1));
    window.SetTimerPeriod(10 * 60 * 1000);
    window.Button(kConvert)->click();
    ASSERT_EQ(window.IsConverting(), 1);
    ASSERT_TRUE(WaitHandlingEvents([&] { return window.IsConverting() == 0; }));
    EXPECT_EQ(window.Status(), Text(10026));
    EXPECT_EQ(window.Progress()->value(), 100);
}

// An encoder that heeds no stop: stopping, closing and tearing the window down each return while
// it still runs, held on a FIFO that only the test releases; ending the encoder is the engine's
// business on its own thread.
TEST(MainWindowTest, NeitherStopNorClosingWaitsForTheEncoder) {
    TempDir hold;
    const std::string fifo = hold.Fifo("hold");
    const std::string pidFile = hold.File("encoder.pid");
    const WindowFolder program(WindowFolder::Catalogue(), "", [&](const ProgramFolder& folder) {
        // Deaf to its input and to the polite signals until the test writes to the FIFO.
        const std::string encoder = folder.Write(
            "convert", "#!/bin/sh\ntrap '' TERM INT HUP\necho $$ > '" + pidFile + ".tmp'\nmv '" +
                           pidFile + ".tmp' '" + pidFile + "'\nread go < '" + fifo + "'\n");
        std::filesystem::permissions(encoder, std::filesystem::perms::owner_all);
    });
    auto window = std::make_unique<ConvertingWindow>(WindowFolder::kQuickProfile, SmallClip(1));
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->Button(kConvert)->click();
    ASSERT_EQ(window->IsConverting(), 1);
    ASSERT_TRUE(WaitHandlingEvents([&] { return std::filesystem::exists(pidFile); }));
    int pid = 0;
    std::ifstream(pidFile) >> pid;
    ASSERT_GT(pid, 0);
    const auto alive = [pid] { return kill(pid, 0) == 0; };

    window->Button(kConvert)->click();
    EXPECT_TRUE(alive()) << "stop";
    EXPECT_EQ(window->Status(), Text(10044));
    window->questionAnswer = MessageDialog::kMiddleButton;
    window->close();
    EXPECT_TRUE(alive()) << "close";
    window.reset();
    EXPECT_TRUE(alive()) << "teardown";
    std::ofstream(fifo) << "go\n";
}
