#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "DrivenMainWindow.h"
#include "HandlingEvents.h"
#include "WindowFolder.h"
#include "engine/AppSettings.h"
#include "engine/ConversionBatch.h"
#include "engine/MarkedEncoder.h"
#include "engine/SettingsJobStore.h"
#include "lang/TextId.h"
#include "mvutil/CLanguagePack.h"
#include "mvutil/CStringUtil.h"
#include "support/Fixtures.h"
#include "support/TempDir.h"
#include "ui/MorvaneApp.h"
#include "ui/QueuePanel.h"

namespace fs = std::filesystem;
using namespace ControlId;
using State = ConversionJob::State;

namespace {

std::string Text(int id) {
    return CLanguagePack::GetInstance()->GetValueString(id);
}

std::string Fill(int id, const std::vector<std::string>& arguments) {
    return CStringUtil::FillPlaceholders(Text(id), arguments);
}

// The offer of kept rows, in the form its count takes.
std::string Offer(long count) {
    return CStringUtil::FillPlaceholders(
        CLanguagePack::GetInstance()->GetPluralString(TextId::kQueueOfferFormat, count),
        {std::to_string(count)});
}

// Handles the window's events until done() holds.
void Await(const std::function<bool()>& done) {
    EXPECT_TRUE(WaitHandlingEvents(done));
}

// A short clip in the folder, made once.
std::string Clip(const TempDir& dir, const std::string& name, double seconds = 1.0) {
    const std::string path = dir.File(name);
    if (!fs::exists(path)) {
        fixtures::ClipSpec spec;
        spec.width = 160;
        spec.height = 120;
        spec.seconds = seconds;
        EXPECT_TRUE(fixtures::MakeClip(path, spec));
    }
    return path;
}

// A shown window with quick timers and a folder of its own.
class QueueWindow : public DrivenMainWindow {
public:
    explicit QueueWindow(bool show = true) {
        SetTimerPeriod(50);
        if (show) {
            this->show();
            EXPECT_TRUE(QTest::qWaitForWindowActive(this));
        }
    }

    std::string Clip(const std::string& name) const { return ::Clip(m_dir, name); }
    QueuePanel* Panel() const { return static_cast<QueuePanel*>(GetControl(kQueue)); }
    QTreeWidget* List() const { return Panel()->List(); }
    const std::vector<ConversionJob>& Rows() const { return Panel()->Batch().GetJobs(); }
    std::vector<State> States() const {
        std::vector<State> states;
        for (const ConversionJob& row : Rows()) {
            states.push_back(row.state);
        }
        return states;
    }
    // What a screen reader hears for each row: the name of its first cell.
    std::vector<std::string> RowNames() const {
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(List());
        QAccessibleTableInterface* table = list == nullptr ? nullptr : list->tableInterface();
        std::vector<std::string> names;
        for (int row = 0; table != nullptr && row < table->rowCount(); ++row) {
            QAccessibleInterface* cell = table->cellAt(row, 0);
            names.push_back(cell == nullptr ? std::string()
                                            : cell->text(QAccessible::Name).toStdString());
        }
        return names;
    }
    bool AllRead() const {
        for (const ConversionJob& row : Rows()) {
            if (!row.read) {
                return false;
            }
        }
        return true;
    }

    TempDir m_dir;
};

std::string Kept() {
    return JobStore::Encode(SettingsJobStore(AppSettings().GetRegPath()).Load());
}

}  // namespace

// "morvane A B C": three rows below the controls, converted in turn into three outputs.
TEST(QueueWindowTest, ThreeStartFilesBecomeThreeRowsAndThreeOutputs) {
    const WindowFolder program;
    QueueWindow window;
    window.SelectProfile(WindowFolder::kQuickProfile);
    const QSize single = window.size();
    const std::string a = window.Clip("holiday.mkv");
    const std::string b = window.Clip("beach.mkv");
    const std::string c = window.Clip("party.mkv");
    window.OpenStartFiles(
        MorvaneApp::GetStartFiles({"morvane", QString::fromStdString(a), QString::fromStdString(b),
                                   QString::fromStdString(c)}));

    ASSERT_TRUE(window.Panel()->isVisible());
    EXPECT_GT(window.height(), single.height()) << "the window grows to show the list";
    EXPECT_EQ(window.List()->topLevelItemCount(), 3);
    const std::string waiting = Text(TextId::kQueueWaitingText);
    EXPECT_EQ(window.RowNames(),
              (std::vector<std::string>{"holiday.mkv, " + waiting, "beach.mkv, " + waiting,
                                        "party.mkv, " + waiting}));
    EXPECT_TRUE(window.messageBoxes.empty());
    // The fields show the selected row, and follow the selection made with the keyboard.
    EXPECT_EQ(window.FieldText(kSourcePath), a);
    window.List()->setFocus();
    QTest::keyClick(window.List(), Qt::Key_Down);
    EXPECT_EQ(window.FieldText(kSourcePath), b);
    EXPECT_EQ(window.FieldText(kOutputPath), window.Rows()[1].output);

    QTest::keyClick(window.List(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(window.IsConverting(), 1);
    EXPECT_EQ(window.Button(kConvert)->text().toStdString(), Text(TextId::kStopText));
    Await([&] { return window.IsConverting() == 0; });

    EXPECT_EQ(window.States(), (std::vector<State>(3, State::Done)));
    std::vector<std::string> outputs;
    for (const ConversionJob& row : window.Rows()) {
        EXPECT_GT(fs::file_size(row.output), 0u) << row.output;
        outputs.push_back(row.output);
    }
    EXPECT_EQ(outputs, (std::vector<std::string>{window.m_dir.File("holiday.mp4"),
                                                 window.m_dir.File("beach.mp4"),
                                                 window.m_dir.File("party.mp4")}));
    EXPECT_EQ(window.RowNames()[2], "party.mkv, " + Text(TextId::kQueueDoneText));
    EXPECT_EQ(window.Status(), Fill(TextId::kQueueStatusFormat, {"3", "3", "0"}));
    EXPECT_EQ(window.Progress()->value(), 100);
    EXPECT_TRUE(window.GetControl(kSourcePath)->isEnabled());
    EXPECT_EQ(Kept(), "") << "nothing is left to offer";
}

// Stop ends the running row and leaves the rest waiting; the next start offers the rows that
// did not finish, with a question.
TEST(QueueWindowTest, StopLeavesTheRestWaitingAndARestartOffersThem) {
    const WindowFolder program;
    // The sources outlive the first window, as files do between two starts.
    const TempDir clips;
    std::string kept;
    {
        QueueWindow window;
        window.SelectProfile(WindowFolder::kPacedProfile);
        window.OpenStartFiles(
            {Clip(clips, "one.mkv", 6), Clip(clips, "two.mkv"), Clip(clips, "three.mkv")});
        window.Button(kConvert)->click();
        Await([&] { return window.Rows()[0].percent > 0; });
        EXPECT_EQ(window.States(),
                  (std::vector<State>{State::Converting, State::Waiting, State::Waiting}));
        // The Convert button stops, by the keyboard as by the mouse.
        window.Button(kConvert)->setFocus();
        QTest::keyClick(window.Button(kConvert), Qt::Key_Space);
        EXPECT_EQ(window.Status(), Text(TextId::kStoppingText));
        Await([&] { return window.IsConverting() == 0; });
        EXPECT_EQ(window.States(),
                  (std::vector<State>{State::Stopped, State::Waiting, State::Waiting}));
        EXPECT_EQ(window.RowNames()[0],
                  "one.mkv, " + Fill(TextId::kQueueStoppedFormat, {"one.mp4"}));
        EXPECT_TRUE(fs::exists(window.Rows()[0].part));
        kept = Kept();
        window.close();
    }
    EXPECT_EQ(std::count(kept.begin(), kept.end(), '\n'), 3) << kept;

    // The next start asks; yes puts the rows back, waiting.
    {
        QueueWindow window(false);
        window.questionAnswer = MessageDialog::kMiddleButton;
        window.show();
        Await([&] { return !window.questions.empty(); });
        EXPECT_EQ(window.questions[0].message, Offer(3));
        ASSERT_EQ(window.Rows().size(), 3u);
        EXPECT_EQ(window.States(), (std::vector<State>(3, State::Waiting)));
        EXPECT_EQ(window.Rows()[2].source, clips.File("three.mkv"));
        EXPECT_TRUE(window.Panel()->isVisible());
        window.close();
    }
    // Files the window was started with are not what it offers: the rows kept before them
    // come after them.
    {
        QueueWindow window(false);
        window.questionAnswer = MessageDialog::kMiddleButton;
        window.OpenStartFiles({Clip(clips, "four.mkv"), Clip(clips, "five.mkv")});
        window.show();
        Await([&] { return !window.questions.empty(); });
        EXPECT_EQ(window.questions[0].message, Offer(3));
        ASSERT_EQ(window.Rows().size(), 5u);
        EXPECT_EQ(window.Rows()[0].source, clips.File("four.mkv"));
        EXPECT_EQ(window.Rows()[4].source, clips.File("three.mkv"));
        window.close();
    }
    kept = Kept();
    EXPECT_EQ(std::count(kept.begin(), kept.end(), '\n'), 5) << kept;
    // No forgets them: the start after asks nothing.
    {
        QueueWindow window(false);
        window.show();
        Await([&] { return !window.questions.empty(); });
        EXPECT_TRUE(window.Rows().empty());
        EXPECT_FALSE(window.Panel()->isVisible());
        EXPECT_EQ(Kept(), "");
    }
}

// Rows are moved and removed with keys and buttons; one row left is the source again, and the
// window looks as it does for one source.
TEST(QueueWindowTest, RowsMoveAndGoByKeysAndTheLastOneIsTheSourceAgain) {
    const WindowFolder program;
    QueueWindow window;
    const QSize single = window.size();
    const std::string a = window.Clip("a.mkv");
    const std::string b = window.Clip("b.mkv");
    const std::string broken = window.m_dir.Write("broken.mkv", std::string(4096, 'Z'));
    // Several files from Browse at once.
    window.openAnswers = {a, b, broken};
    window.Button(kSourceBrowse)->click();
    ASSERT_EQ(window.Rows().size(), 3u);
    // An unreadable source fails at once, before any Convert.
    Await([&] { return window.AllRead(); });
    EXPECT_EQ(window.RowNames()[2], "broken.mkv, " + Fill(TextId::kQueueFailedFormat,
                                                          {Text(TextId::kUnreadableSourceText)}));

    for (QPushButton* button : window.Panel()->findChildren<QPushButton*>()) {
        EXPECT_FALSE(button->accessibleName().isEmpty()) << button->text().toStdString();
    }
    EXPECT_EQ(window.List()->accessibleName().toStdString(), Text(TextId::kQueueListName));

    window.List()->setFocus();
    QTest::keyClick(window.List(), Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(window.Rows()[1].source, a) << "the selected row moved down";
    EXPECT_EQ(window.Panel()->Selected(), 1);
    QTest::keyClick(window.List(), Qt::Key_Up, Qt::AltModifier);
    QTest::keyClick(window.List(), Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(window.Rows()[0].source, a) << "the first row stays first";

    // The fields edit the selected row.
    window.SelectProfile(WindowFolder::kAudioProfile);
    EXPECT_EQ(window.Rows()[0].profile, WindowFolder::kAudioProfile);
    EXPECT_EQ(fs::path(window.Rows()[0].output).extension(), ".m4a");

    QTest::keyClick(window.List(), Qt::Key_Delete);
    ASSERT_EQ(window.Rows().size(), 2u);
    EXPECT_EQ(window.Rows()[0].source, b);
    // The Remove button: one source is left, and it is the source as Browse makes it.
    window.Panel()->findChildren<QPushButton*>().front()->click();
    EXPECT_TRUE(window.Rows().empty());
    EXPECT_FALSE(window.Panel()->isVisible());
    EXPECT_EQ(window.size(), single) << "one source: the window as it always was";
    EXPECT_EQ(window.FieldText(kSourcePath), broken);
    EXPECT_EQ(Kept(), "");
}

// A drop of several files makes the list; one file dropped or opened stays the source alone.
TEST(QueueWindowTest, OneSourceAloneIsTheSourceAndSeveralDroppedAreTheList) {
    const WindowFolder program;
    QueueWindow window;
    const QSize single = window.size();
    const std::string a = window.Clip("a.mkv");
    window.OpenStartFiles({a});
    EXPECT_EQ(window.FieldText(kSourcePath), a);
    EXPECT_FALSE(window.Panel()->isVisible());
    EXPECT_TRUE(window.Rows().empty());
    EXPECT_EQ(window.size(), single);

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(a)),
                  QUrl::fromLocalFile(QString::fromStdString(window.Clip("b.mkv"))),
                  QUrl::fromLocalFile(QString::fromStdString(window.m_dir.Str()))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    EXPECT_EQ(window.Rows().size(), 2u) << "the folder is passed over";
    EXPECT_TRUE(window.Panel()->isVisible());

    // A file of a type the catalogue does not take is named, and the rest join the list.
    window.OpenStartFiles({window.Clip("c.mkv"), window.m_dir.Write("notes.txt", "")});
    EXPECT_EQ(window.Rows().size(), 3u);
    ASSERT_EQ(window.messageBoxes.size(), 1u);
    EXPECT_EQ(window.messageBoxes[0].text, Text(TextId::kQueueNotAddedText) + "\nnotes.txt");
    window.Panel()->Clear();
}

namespace {

struct RemovalCase {
    int rows;
    int removed;  // the row position removed
    bool byKey;   // Delete on the list, else Space on the Remove button
    bool running;
};

std::string Describe(const RemovalCase& c) {
    return std::to_string(c.rows) + " rows, row " + std::to_string(c.removed) +
           (c.byKey ? " by Delete" : " by Remove") + (c.running ? ", running" : ", idle");
}

std::vector<RemovalCase> RemovalCases() {
    std::vector<RemovalCase> cases;
    for (const bool running : {false, true}) {
        // An idle list is never one row long: one source alone is the source field's.
        for (int rows = running ? 1 : 2; rows <= 3; ++rows) {
            for (int removed = 0; removed < rows; ++removed) {
                for (const bool byKey : {true, false}) {
                    cases.push_back({rows, removed, byKey, running});
                }
            }
        }
    }
    return cases;
}

}  // namespace

// Every row position of lists of one, two and three rows goes by Delete and by the Remove
// button, idle and while the first row converts: the right rows stay, in their order, the list
// kept for the next start is the list shown, and the converting row stays with a sentence that
// says what ends it.
TEST(QueueWindowTest, EveryRowPositionIsRemovedByKeyAndButtonIdleAndRunning) {
    TempDir clips;
    const WindowFolder program(WindowFolder::Catalogue(), "", [](const ProgramFolder& folder) {
        folder.WriteProgram("convert", kMarkedEncoder);
    });
    const std::string clip = Clip(clips, "clip.mkv");
    for (const RemovalCase& c : RemovalCases()) {
        SCOPED_TRACE(Describe(c));
        const TempDir dir;
        std::vector<std::string> sources;
        for (int i = 0; i < std::max(c.rows, 2); ++i) {
            sources.push_back(dir.File("row" + std::to_string(i) + ".mkv"));
            fs::copy_file(clip, sources.back());
        }
        const std::string held = dir.Fifo("row0.mkv.hold");
        QueueWindow window;
        window.SelectProfile(WindowFolder::kQuickProfile);
        window.OpenStartFiles(sources);
        ASSERT_EQ(window.Rows().size(), sources.size());
        QPushButton* remove = nullptr;
        for (QPushButton* button : window.Panel()->findChildren<QPushButton*>()) {
            if (button->accessibleName().toStdString() == Text(TextId::kQueueRemoveName)) {
                remove = button;
            }
        }
        ASSERT_NE(remove, nullptr);
        const auto removeSelected = [&] {
            if (c.byKey) {
                window.List()->setFocus();
                QTest::keyClick(window.List(), Qt::Key_Delete);
            } else {
                remove->setFocus();
                QTest::keyClick(remove, Qt::Key_Space);
            }
        };
        const auto select = [&](int row) {
            window.List()->setFocus();
            QTest::keyClick(window.List(), Qt::Key_Home);
            for (int i = 0; i < row; ++i) {
                QTest::keyClick(window.List(), Qt::Key_Down);
            }
            ASSERT_EQ(window.Panel()->Selected(), row);
        };
        if (c.running) {
            window.List()->setFocus();
            QTest::keyClick(window.List(), Qt::Key_Return, Qt::ControlModifier);
            Await([&] { return window.States().front() == State::Converting; });
            if (c.rows == 1) {
                select(1);
                removeSelected();
                ASSERT_EQ(window.Rows().size(), 1u) << "a running list of one stays a list";
            }
        }

        std::vector<std::string> left(sources.begin(), sources.begin() + c.rows);
        const bool stays = c.running && c.removed == 0;
        if (!stays) {
            left.erase(left.begin() + c.removed);
        }
        select(c.removed);
        removeSelected();

        if (!c.running && left.size() == 1) {
            EXPECT_TRUE(window.Rows().empty());
            EXPECT_FALSE(window.Panel()->isVisible());
            EXPECT_EQ(window.FieldText(kSourcePath), left.front()) << "one left is the source";
            EXPECT_EQ(Kept(), "");
        } else {
            std::vector<std::string> shown;
            for (const ConversionJob& row : window.Rows()) {
                shown.push_back(row.source);
            }
            EXPECT_EQ(shown, left);
            EXPECT_EQ(window.List()->topLevelItemCount(), static_cast<int>(left.size()));
            const int selected = std::min<int>(c.removed, static_cast<int>(left.size()) - 1);
            EXPECT_EQ(window.Panel()->Selected(), selected);
            std::vector<std::string> names;
            for (const std::string& source : left) {
                names.push_back(fs::path(source).filename().string());
            }
            for (std::size_t i = 0; i < names.size(); ++i) {
                const QTreeWidgetItem* item = window.List()->topLevelItem(static_cast<int>(i));
                EXPECT_EQ(item->text(0).toStdString(), names[i]);
                EXPECT_EQ(item->data(0, Qt::AccessibleTextRole)
                              .toString()
                              .toStdString()
                              .substr(0, names[i].size()),
                          names[i]);
            }
            const std::string kept = Kept();
            EXPECT_EQ(std::count(kept.begin(), kept.end(), '\n'), static_cast<long>(left.size()));
            if (!c.running) {
                EXPECT_EQ(window.FieldText(kSourcePath), left[selected]) << "the fields follow";
            }
        }
        if (stays) {
            EXPECT_EQ(window.Status(), Text(TextId::kQueueRemoveConvertingText));
        }
        if (c.running) {
            std::ofstream(held) << "go\n";
            Await([&] { return window.IsConverting() == 0; });
            EXPECT_EQ(window.States(), std::vector<State>(left.size(), State::Done));
        }
        window.Panel()->Clear();
    }
}

namespace {

QPushButton* PanelButton(QueuePanel* panel, int nameId) {
    for (QPushButton* button : panel->findChildren<QPushButton*>()) {
        if (button->accessibleName().toStdString() == Text(nameId)) {
            return button;
        }
    }
    ADD_FAILURE() << "no button " << Text(nameId);
    return nullptr;
}

void Press(QPushButton* button) {
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
}

}  // namespace

// A file joins the list while it runs; Skip ends the converting row with its part and the list
// goes on; the end says what became of the files, offers their folder and fills the bar; Retry
// converts a failed and a skipped row again, the part left where it was.
TEST(QueueWindowTest, AddWhileRunningSkipRetryAndTheEndOfTheList) {
    TempDir clips;
    const WindowFolder program(WindowFolder::Catalogue(), "", [](const ProgramFolder& folder) {
        folder.WriteProgram("convert", kMarkedEncoder);
    });
    const std::string clip = Clip(clips, "clip.mkv");
    const TempDir dir;
    std::vector<std::string> sources;
    for (const char* name : {"skipped.mkv", "failing.mkv", "late.mkv"}) {
        sources.push_back(dir.File(name));
        fs::copy_file(clip, sources.back());
    }
    dir.Write("skipped.mkv.stop", "");
    dir.Write("failing.mkv.fail", "");
    QueueWindow window;
    window.SelectProfile(WindowFolder::kQuickProfile);
    window.OpenStartFiles({sources[0], sources[1]});
    window.List()->setFocus();
    QTest::keyClick(window.List(), Qt::Key_Return, Qt::ControlModifier);
    Await([&] { return window.States().front() == State::Converting; });

    ASSERT_TRUE(window.Button(kSourceBrowse)->isEnabled()) << "files may join a running list";
    window.openAnswers = {sources[2]};
    Press(window.Button(kSourceBrowse));
    EXPECT_EQ(window.States(),
              (std::vector<State>{State::Converting, State::Waiting, State::Waiting}));

    Press(PanelButton(window.Panel(), TextId::kQueueSkipName));
    Await([&] { return window.IsConverting() == 0; });
    EXPECT_EQ(window.States(), (std::vector<State>{State::Stopped, State::Failed, State::Done}));
    const std::string part = window.Rows()[0].part;
    EXPECT_EQ(part, dir.File("skipped.mp4"));
    EXPECT_EQ(window.Status(), Fill(TextId::kQueueStatusFormat, {"1", "3", "2"}));
    EXPECT_EQ(window.Progress()->value(), 100) << "every file of the list has ended";
    EXPECT_TRUE(window.GetControl(ControlId::kOpenFolder)->isVisible());
    // The reason is the row's whole state, to the eye and to a screen reader.
    EXPECT_EQ(window.List()->topLevelItem(1)->toolTip(3).toStdString(),
              Fill(TextId::kQueueFailedFormat, {"No space left on device"}));

    fs::remove(dir.File("skipped.mkv.stop"));
    fs::remove(dir.File("failing.mkv.fail"));
    QPushButton* retry = PanelButton(window.Panel(), TextId::kQueueRetryName);
    window.List()->setFocus();
    QTest::keyClick(window.List(), Qt::Key_End);
    Press(retry);
    EXPECT_EQ(window.Status(), Text(TextId::kQueueRetryRefusedText)) << "a done row";
    for (const int row : {0, 1}) {
        window.List()->setFocus();
        QTest::keyClick(window.List(), Qt::Key_Home);
        if (row == 1) {
            QTest::keyClick(window.List(), Qt::Key_Down);
        }
        Press(retry);
    }
    EXPECT_EQ(window.States(), (std::vector<State>{State::Waiting, State::Waiting, State::Done}));
    EXPECT_EQ(window.Rows()[0].output, dir.File("skipped_new.mp4")) << "the part keeps its name";
    window.List()->setFocus();
    QTest::keyClick(window.List(), Qt::Key_Return, Qt::ControlModifier);
    Await([&] { return window.IsConverting() == 0; });
    EXPECT_EQ(window.States(), std::vector<State>(3, State::Done));
    EXPECT_EQ(ReadFile(part), "part\n");
    window.Panel()->Clear();
}

// The kept rows offered again at a start with the same files are one row each.
TEST(QueueWindowTest, RestoringTheSameFilesGivesNoDuplicate) {
    const WindowFolder program;
    const TempDir clips;
    const std::vector<std::string> sources = {Clip(clips, "a.mkv"), Clip(clips, "b.mkv"),
                                              Clip(clips, "c.mkv")};
    {
        QueueWindow window;
        window.OpenStartFiles(sources);
        window.close();
    }
    QueueWindow window(false);
    window.questionAnswer = MessageDialog::kMiddleButton;
    window.OpenStartFiles({sources[0], sources[1]});
    window.show();
    Await([&] { return !window.questions.empty(); });
    std::vector<std::string> shown;
    for (const ConversionJob& row : window.Rows()) {
        shown.push_back(row.source);
    }
    EXPECT_EQ(shown, sources);
    const std::string kept = Kept();
    EXPECT_EQ(std::count(kept.begin(), kept.end(), '\n'), 3) << kept;
    window.Panel()->Clear();
    EXPECT_EQ(Kept(), "");

    // One kept row is one file.
    std::vector<ConversionJob> one(1);
    one[0].source = sources[2];
    one[0].output = clips.File("c.mp4");
    one[0].profile = WindowFolder::kQuickProfile;
    SettingsJobStore(AppSettings().GetRegPath()).Keep("", JobStore::Encode(one));
    QueueWindow next(false);
    next.show();
    Await([&] { return !next.questions.empty(); });
    EXPECT_EQ(next.questions[0].message,
              "1 file in the list was not converted when Morvane last closed. Put it in the list "
              "again?");
}
