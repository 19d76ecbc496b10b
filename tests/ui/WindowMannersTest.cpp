#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QCompleter>
#include <QLineEdit>
#include <QStringListModel>
#include <QStyleOptionViewItem>
#include <QTest>
#include <string>

#include "DrivenMainWindow.h"
#include "HandlingEvents.h"
#include "WindowFolder.h"
#include "engine/AppSettings.h"
#include "lang/TextId.h"
#include "mvutil/CLanguagePack.h"
#include "support/Fixtures.h"
#include "support/TempDir.h"
#include "ui/ProfileBox.h"

using namespace ControlId;

namespace {

std::string Text(int id) {
    return CLanguagePack::GetInstance()->GetValueString(id);
}

const char* const kStillItem =
    R"(    <item title="Still JPEG" name="still-jpeg" index="5" type="picture" show="true"
          description="One picture from a tenth into the video.">
      <parameter name="extension" value="jpg"/>
    </item>
)";

}  // namespace

TEST(WindowMannersTest, ProfilesAreGroupedAndDescribedAndCompleteByTitleOrId) {
    const WindowFolder program(WindowFolder::Catalogue(), kStillItem);
    DrivenMainWindow window;
    auto* box = static_cast<ProfileBox*>(window.ProfileBox());
    QStringList rows;
    for (int row = 0; row < box->count(); ++row) {
        rows << box->itemText(row);
    }
    EXPECT_EQ(rows.join('|').toStdString(),
              Text(TextId::kVideoGroupText) + "|Broken encoder MKV|Held MP4|Paced MP4|Quick MP4|" +
                  Text(TextId::kAudioGroupText) + "|Sound only M4A|" +
                  Text(TextId::kPictureGroupText) + "|Still JPEG");
    // A heading cannot be chosen; a profile carries its description.
    EXPECT_EQ(box->TypeOf(0), -1);
    EXPECT_FALSE(box->model()->flags(box->model()->index(0, 0)) & Qt::ItemIsEnabled);
    const int still = box->findText(QStringLiteral("Still JPEG"));
    EXPECT_EQ(box->TypeOf(still), PROFILE_ITEM_PICTURE);
    EXPECT_EQ(box->itemData(still, ProfileBox::kDescriptionRole).toString(),
              QStringLiteral("One picture from a tenth into the video."));

    // Typing the start of an id completes it and chooses its profile, as a title does.
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    box->setFocus();
    QLineEdit* line = box->lineEdit();
    line->clear();
    QTest::keyClicks(box, QStringLiteral("still-j"));
    EXPECT_EQ(line->text(), QStringLiteral("still-jpeg"));
    EXPECT_EQ(AppSettings().GetLastProfileItem(), "Still JPEG");
    line->clear();
    QTest::keyClicks(box, QStringLiteral("sound o"));
    // Completed in the letter case typed; the profile is the one named.
    EXPECT_EQ(line->text().compare(QStringLiteral("Sound only M4A"), Qt::CaseInsensitive), 0)
        << line->text().toStdString();
    EXPECT_EQ(AppSettings().GetLastProfileItem(), "Sound only M4A");

    // Any word of a title, an id or a description finds its profiles, listed under the box as
    // one types; choosing one from the list chooses the profile.
    line->clear();
    QTest::keyClicks(box, QStringLiteral("tenth"));
    EXPECT_EQ(static_cast<QStringListModel*>(box->Matches()->model())->stringList(),
              QStringList{QStringLiteral("Still JPEG")});
    EXPECT_TRUE(box->Matches()->popup()->isVisible());
    line->clear();
    QTest::keyClicks(box, QStringLiteral("mp4"));
    const QStringList mp4 = static_cast<QStringListModel*>(box->Matches()->model())->stringList();
    EXPECT_TRUE(mp4.contains(QStringLiteral("Quick MP4"))) << mp4.join('|').toStdString();
    EXPECT_EQ(mp4.filter(QStringLiteral("MP4")), mp4) << mp4.join('|').toStdString();
    emit box->Matches()->activated(QStringLiteral("Quick MP4"));
    EXPECT_EQ(AppSettings().GetLastProfileItem(), "Quick MP4");
    box->Matches()->popup()->hide();

    // The drop-down list is as wide as its widest row, however narrow the box.
    box->resize(60, box->height());
    box->showPopup();
    QAbstractItemView* list = box->view();
    for (int row = 0; row < box->count(); ++row) {
        QStyleOptionViewItem option;
        option.initFrom(list);
        const QModelIndex index = box->model()->index(row, 0);
        EXPECT_GE(list->viewport()->width(),
                  list->itemDelegateForIndex(index)->sizeHint(option, index).width())
            << box->itemText(row).toStdString();
    }
    box->hidePopup();

    // A title chosen from elsewhere reads from its start, and whole on hovering.
    window.GetControl(kSourcePath)->setFocus();
    box->setCurrentIndex(box->findText(QStringLiteral("Broken encoder MKV")));
    EXPECT_EQ(line->cursorPosition(), 0);
    EXPECT_EQ(box->toolTip(), QStringLiteral("Broken encoder MKV"));
}

TEST(WindowMannersTest, ScreenReadersHearTheProfileBoxByItsRole) {
    const WindowFolder program;
    DrivenMainWindow window;
    const std::string profile =
        QString::fromStdString(Text(TextId::kProfileLabelText)).remove('&').toStdString();
    QComboBox* box = window.ProfileBox();
    for (QObject* control : {static_cast<QObject*>(box), static_cast<QObject*>(box->lineEdit())}) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->text(QAccessible::Name).toStdString(), profile);
    }
    for (int id : {kSourceFacts, kSourcePicture}) {
        EXPECT_FALSE(window.GetControl(id)->accessibleName().isEmpty()) << id;
    }
}

TEST(WindowMannersTest, ANewProfileOrSourceClearsTheLastRunAndCtrlReturnStartsOnly) {
    const WindowFolder program;
    const TempDir dir;
    const std::string clip = dir.File("clip.mkv");
    ASSERT_TRUE(fixtures::MakeClip(clip, fixtures::ClipSpec()));
    const std::string other = dir.File("other.mkv");
    ASSERT_TRUE(fixtures::MakeClip(other, fixtures::ClipSpec()));
    DrivenMainWindow window;
    window.SetTimerPeriod(50);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // An unknown profile's message goes when a profile is chosen.
    window.BrowseSource(clip);
    window.AwaitReading();
    window.ProfileBox()->setEditText(QStringLiteral("No such profile"));
    window.Button(kConvert)->click();
    EXPECT_NE(window.Status().find("No such profile"), std::string::npos) << window.Status();
    // Held: the run lasts until the test releases it, so the second key comes while it runs.
    window.SelectProfile(WindowFolder::kHeldProfile);
    EXPECT_EQ(window.Status(), Text(TextId::kReadyText));

    // Ctrl+Return in a field starts the run; pressed again it does not stop it.
    window.Field(kOutputPath)->setFocus();
    QTest::keyClick(window.Field(kOutputPath), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(window.IsConverting(), 1);
    QTest::keyClick(window.Field(kOutputPath), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(window.IsConverting(), 1);
    EXPECT_EQ(window.Button(kConvert)->text().toStdString(), Text(TextId::kStopText));
    ASSERT_TRUE(WaitHandlingEvents([&] { return window.Progress()->value() > 0; }));
    program.Release();
    ASSERT_TRUE(WaitHandlingEvents([&] { return window.IsConverting() == 0; }));
    EXPECT_EQ(window.Status(), Text(TextId::kFinishedText));
    EXPECT_EQ(window.Progress()->value(), 100);
    EXPECT_TRUE(window.GetControl(kOpenFolder)->isVisibleTo(&window));

    // A new source: no bar, no offer, no message of the last run.
    window.BrowseSource(other);
    EXPECT_EQ(window.Progress()->value(), 0);
    EXPECT_FALSE(window.GetControl(kOpenFolder)->isVisibleTo(&window));
    EXPECT_EQ(window.Status(), Text(TextId::kReadyText));
}
