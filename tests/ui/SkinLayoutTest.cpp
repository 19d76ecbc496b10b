/*
 * Tests SkinLayout, which reads dialog sizes and item placements from a ui.xml file and capture
 * settings from a before-handle.ini file. The fixture writes both files into one temporary folder
 * and builds a new layout on each Load. The tests cover the parsing rules, the empty result of a
 * bad file, and capture mode, which turns on when the ini file merely exists. They also cover the
 * shared instance read from the program folder and the shipped layout, whose controls must fit the
 * main window without overlapping.
 */
#include <gtest/gtest.h>

#include <QRect>
#include <filesystem>

#include "support/ProgramFolder.h"
#include "support/TempDir.h"
#include "ui/ControlId.h"
#include "ui/SkinLayout.h"

namespace {

// A layout read from ui.xml text, with before-handle.ini when its text is given.
class SkinLayoutTest : public testing::Test {
protected:
    std::unique_ptr<SkinLayout> Load(const std::string& layout, const char* capture = nullptr) {
        // With no capture text the path names a file that is never written, so capture mode stays
        // off; each call overwrites the same ui.xml.
        const std::string capturePath = capture == nullptr
                                            ? m_dir.File("absent.ini")
                                            : m_dir.Write("before-handle.ini", capture);
        return std::make_unique<SkinLayout>(m_dir.Write("ui.xml", layout), capturePath);
    }

    TempDir m_dir;
};

// Element names here differ in case ("DIALOG", "Item"), and the tests below show both are still
// read; the <note> and <other> elements and the second "main" dialog are skipped.
const char* const kMixedLayout = R"(<?xml version="1.0"?>
<config>
  <!-- a comment, and an element that is neither dialog nor item -->
  <note name="main" width="1" height="1"/>
  <DIALOG name="main" width="640px" height="460">
    <Item name="1007" x="10" y="20" width="100" height="30" align="CENTER"/>
    <item name="1009" x="abc" visible="false" align="Right" auto-wrapped="false"/>
    <item name="1010" visible="1" align="middle"/>
    <item name="1011" visible="TRUE"/>
    <item name="01017" x="5"/>
    <item name="1007" x="99"/>
    <other name="1025"/>
  </DIALOG>
  <dialog name="main" width="800" height="600">
    <item name="1025" x="1"/>
  </dialog>
  <dialog name="Options" width="300" height="200"/>
</config>)";

}  // namespace

TEST_F(SkinLayoutTest, ReadsDialogsAndItemsByTheirRules) {
    const auto layout = Load(kMixedLayout);
    // "640px" gives 640 because only the leading digits are taken.
    EXPECT_EQ(layout->GetDialogWidth("main"), 640) << "leading digits";
    EXPECT_EQ(layout->GetDialogHeight("main"), 460);
    EXPECT_EQ(layout->GetDialogWidth("Options"), 300);
    EXPECT_EQ(layout->GetDialogWidth("Main"), 0) << "dialog names are exact";
    // Name 1025 appears only on an <other> element and inside the second "main" dialog, so no item
    // is found for it.
    EXPECT_EQ(layout->GetItem("main", ControlId::kLinkList), nullptr)
        << "the second dialog \"main\" is ignored, and so is an element named other";

    // Item "1007" occurs twice; the later entry with x="99" is dropped, and align="CENTER" is
    // matched whatever its case.
    const ItemLayout* convert = layout->GetItem("main", ControlId::kConvert);
    ASSERT_NE(convert, nullptr);
    EXPECT_EQ(convert->x, 10) << "the first item of a name stays";
    EXPECT_EQ(convert->y, 20);
    EXPECT_EQ(convert->width, 100);
    EXPECT_EQ(convert->height, 30);
    // Absent visible and auto-wrapped attributes both default to 1.
    EXPECT_EQ(convert->visible, 1) << "no attribute";
    EXPECT_EQ(convert->autoWrapped, 1);
    EXPECT_EQ(convert->align, ItemAlign::Center);

    // Item 1009: x="abc" and the absent height both give 0, "false" gives 0 for both flags, and
    // "Right" matches whatever its case.
    const ItemLayout* source = layout->GetItem("main", ControlId::kSourceLabel);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->x, 0);
    EXPECT_EQ(source->height, 0);
    EXPECT_EQ(source->visible, 0);
    EXPECT_EQ(source->autoWrapped, 0);
    EXPECT_EQ(source->align, ItemAlign::Right);

    ASSERT_NE(layout->GetItem("main", ControlId::kOutputLabel), nullptr);
    // Only the word true in any case counts ("TRUE" on item 1011 gives 1); the unknown align
    // "middle" falls back to Left.
    EXPECT_EQ(layout->GetItem("main", ControlId::kOutputLabel)->visible, 0) << "\"1\" is not true";
    EXPECT_EQ(layout->GetItem("main", ControlId::kOutputLabel)->align, ItemAlign::Left);
    EXPECT_EQ(layout->GetItem("main", ControlId::kProfileLabel)->visible, 1);
    // Item names are compared as exact text, so a leading zero stops the match.
    EXPECT_EQ(layout->GetItem("main", ControlId::kStatus), nullptr) << "\"01017\" is not 1017";
    EXPECT_EQ(layout->GetItem("Options", ControlId::kConvert), nullptr);
    EXPECT_EQ(layout->GetItem("missing", ControlId::kConvert), nullptr);
}

TEST_F(SkinLayoutTest, WrongRootOrUnreadableFileGivesAnEmptyLayout) {
    // The root must be exactly lowercase "config"; the unclosed dialog makes the XML malformed; an
    // empty file has no root at all.
    for (const char* text :
         {R"(<Config><dialog name="main" width="640" height="460"/></Config>)",
          R"(<layout><dialog name="main" width="640" height="460"/></layout>)",
          R"(<config><dialog name="main" width="640" height="460"></config>)", ""}) {
        const auto layout = Load(text);
        EXPECT_EQ(layout->GetDialogWidth("main"), 0) << text;
        EXPECT_EQ(layout->GetDialog("main"), nullptr) << text;
    }
    // With neither file present, capture is off and the screen file is empty.
    const SkinLayout missing(m_dir.File("none.xml"), m_dir.File("none.ini"));
    EXPECT_EQ(missing.GetDialogHeight("main"), 0);
    EXPECT_EQ(missing.IsCaptureMode(), 0);
    EXPECT_EQ(missing.GetScreenFile(), "");
}

TEST_F(SkinLayoutTest, CaptureFilePresenceAloneTurnsCaptureModeOn) {
    struct Case {
        const char* ini;
        const char* screenFile;
        int tickMs;  // a shortened tick only; 0 keeps the window's own second
    };
    // Settings come only from a [before-handle] section, whose section and key names match
    // whatever their case; tick-ms is kept only from 1 to 999, so 1000, 0, -5 and "x" all give 0.
    for (const Case& c :
         {Case{"", "", 0}, Case{"[before-handle]\n", "", 0},
          Case{"[other]\nscreen-file=/tmp/x.png\ntick-ms=5\n", "", 0},
          Case{"[Before-Handle]\nScreen-File=/tmp/window.png\n", "/tmp/window.png", 0},
          Case{"[before-handle]\ntick-ms=5\n", "", 5},
          Case{"[before-handle]\ntick-ms=999\n", "", 999},
          Case{"[before-handle]\ntick-ms=1000\n", "", 0},
          Case{"[before-handle]\ntick-ms=0\n", "", 0}, Case{"[before-handle]\ntick-ms=-5\n", "", 0},
          Case{"[before-handle]\ntick-ms=x\n", "", 0}}) {
        const auto layout = Load("<config/>", c.ini);
        EXPECT_EQ(layout->IsCaptureMode(), 1) << c.ini;
        EXPECT_EQ(layout->GetScreenFile(), c.screenFile) << c.ini;
        EXPECT_EQ(layout->GetCaptureTickMs(), c.tickMs) << c.ini;
    }
    // Load without capture text points at absent.ini, which was never written.
    EXPECT_EQ(Load("<config/>")->IsCaptureMode(), 0);

    // A flag file nobody may read still exists (a superuser reads it all the same).
    const std::string locked = m_dir.Write("locked.ini", "");
    // The file is empty, so the screen file is "" whether or not its content can be read.
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    const SkinLayout unreadable(m_dir.Write("ui.xml", "<config/>"), locked);
    EXPECT_EQ(unreadable.IsCaptureMode(), 1);
    EXPECT_EQ(unreadable.GetScreenFile(), "");
    // Any spelling of its path is the same file.
    const SkinLayout roundabout(m_dir.File("ui.xml"), m_dir.Str() + "//./locked.ini");
    EXPECT_EQ(roundabout.IsCaptureMode(), 1);
}

TEST(SkinLayoutInstanceTest, ReadsTheFilesOfTheProgramFolderOnce) {
    // GetInstance reads config/ui.xml and config/before-handle.ini under the folder made current
    // here; a second call returns the same object.
    ProgramFolder folder;
    folder.Write("config/ui.xml",
                 R"(<config><dialog name="main" width="500" height="300"/></config>)");
    folder.Write("config/before-handle.ini", "[before-handle]\nscreen-file=shot.png\n");
    folder.MakeCurrent();
    SkinLayout* layout = SkinLayout::GetInstance();
    EXPECT_EQ(layout->GetDialogWidth("main"), 500);
    EXPECT_EQ(layout->IsCaptureMode(), 1);
    // The screen file comes back as written, relative and unchanged.
    EXPECT_EQ(layout->GetScreenFile(), "shot.png");
    EXPECT_EQ(SkinLayout::GetInstance(), layout);
    // Release ends the shared instance at the end of the test.
    SkinLayout::Release();
}

TEST(SkinLayoutShippedTest, PlacesEveryControlOfTheMainWindowInsideItWithoutOverlap) {
    // Reads the ui.xml shipped with the built program; an empty capture path is passed.
    const SkinLayout layout(std::string(MORVANE_BIN_DIR) + "/config/ui.xml", "");
    const int width = layout.GetDialogWidth("main");
    const int height = layout.GetDialogHeight("main");
    ASSERT_GT(width, 0);
    ASSERT_GT(height, 0);
    // Each id must have an item, be visible and lie within the dialog's rectangle.
    const int ids[] = {1009, 1000, 1001, 1010, 1002, 1003, 1011, 1004, 1006, 1007, 1017,
                       1018, 1019, 1020, 1026, 1027, 1033, 1025, 1028, 1029, 1030, 1032};
    std::vector<std::pair<int, QRect>> placed;
    for (const int id : ids) {
        const ItemLayout* item = layout.GetItem("main", id);
        ASSERT_NE(item, nullptr) << id;
        EXPECT_EQ(item->visible, 1) << id;
        const QRect rect(item->x, item->y, item->width, item->height);
        EXPECT_TRUE(QRect(0, 0, width, height).contains(rect)) << id;
        for (const auto& [other, otherRect] : placed) {
            // QRect's right edge is x+width-1, so a rectangle at (0,0,10,10) and one at
            // (10,0,10,10) touch without intersecting; only true overlaps fail.
            EXPECT_FALSE(rect.intersects(otherRect)) << id << " overlaps " << other;
        }
        placed.emplace_back(id, rect);
    }
}
