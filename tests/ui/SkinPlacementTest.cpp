/*
 * Tests SkinPlacement by building a 300×200 window that holds one widget for each control id, in
 * the widget kinds the main window uses. Load writes a layout XML, and optionally a before-handle
 * ini naming a screenshot file, into a temporary folder and parses them as a SkinLayout. Apply
 * then resizes the window to the main dialog and places the controls by MainWindowSteps. The tests
 * check geometry, hiding, fonts, label alignment, the frame-aware outer size and the window
 * capture.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <map>

#include "support/TempDir.h"
#include "ui/ControlId.h"
#include "ui/LinkListCtrl.h"
#include "ui/SkinLayout.h"
#include "ui/SkinPlacement.h"

using namespace ControlId;

namespace {

// A window with every control of the main window, in the kinds the window uses; the source
// and profile labels start right-aligned.
class SkinPlacementTest : public testing::Test {
protected:
    void SetUp() override {
        // The window stays 300×200 when a layout has no usable main dialog, so this starting size
        // is what WithoutMainDialogSizeStaysAndEveryControlHides expects.
        m_window.resize(300, 200);
        for (int id :
             {kSourceLabel, kOutputLabel, kProfileLabel, kStatus, kSearchLabel, kHomeLink}) {
            // Every control is parented to m_window, which deletes it; m_controls only points at
            // the controls and owns none of them.
            auto* label = new QLabel(QStringLiteral("Label"), &m_window);
            label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            Add(id, label);
        }
        Label(kSourceLabel)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        Label(kProfileLabel)->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        for (int id : {kSourcePath, kOutputPath, kSearchWords}) {
            Add(id, new QLineEdit(&m_window));
        }
        for (int id : {kSourceBrowse, kOutputBrowse, kConvert, kSearchButton, kTopButton1,
                       kTopButton2, kTopButton3, kTopButton4, kTopButton5}) {
            Add(id, new QPushButton(QStringLiteral("Button"), &m_window));
        }
        Add(kProfileBox, new QComboBox(&m_window));
        Add(kProgress, new QProgressBar(&m_window));
        Add(kLinkList, new LinkListCtrl(&m_window));
        Add(kSeparator, new QFrame(&m_window));
    }

    // operator[] lets a repeated id replace the earlier widget in the map.
    void Add(int id, QWidget* control) { m_controls[id] = control; }
    // at throws std::out_of_range for an id that was never added, and qobject_cast returns null
    // for a widget that is not a QLabel, so pass only the six label ids.
    QLabel* Label(int id) { return qobject_cast<QLabel*>(m_controls.at(id)); }
    // Masking drops the vertical flags, so AlignRight|AlignVCenter compares equal to
    // Qt::AlignRight.
    Qt::Alignment Horizontal(int id) { return Label(id)->alignment() & Qt::AlignHorizontal_Mask; }

    std::unique_ptr<SkinLayout> Load(const std::string& layout, const std::string& capture = "") {
        // Without capture text the ini path names a file that is never written, so the layout
        // carries no capture settings.
        const std::string ini =
            capture.empty() ? m_dir.File("none.ini") : m_dir.Write("before-handle.ini", capture);
        return std::make_unique<SkinLayout>(m_dir.Write("ui.xml", layout), ini);
    }

    void Apply(const SkinLayout& layout) {
        // The window is resized before the controls are placed in it.
        SkinPlacement::ResizeWindow(&m_window, layout, SkinPlacement::kMainDialog);
        SkinPlacement::PlaceControls(layout, SkinPlacement::kMainDialog, m_controls,
                                     SkinPlacement::MainWindowSteps());
    }

    TempDir m_dir;
    QWidget m_window;
    std::map<int, QWidget*> m_controls;
};

// Item names are control ids. The align words include lower-case known words, an upper-case
// "RIGHT" and a word the placement does not know ("middle").
const char* const kLayout = R"(<config><dialog name="main" width="500" height="320">
  <item name="1000" x="100" y="10" width="200" height="24"/>
  <item name="1001" x="310" y="10" width="80" height="24" visible="false"/>
  <item name="1007" x="400" y="260" width="90" height="40"/>
  <item name="1009" x="5" y="12" width="90" height="20" align="left"/>
  <item name="1010" x="5" y="42" width="90" height="20" align="center"/>
  <item name="1011" x="5" y="72" width="90" height="20" align="center"/>
  <item name="1017" x="5" y="102" width="300" height="20" align="RIGHT"/>
  <item name="1028" x="5" y="132" width="90" height="20" align="middle"/>
  <item name="1025" x="5" y="160" width="380" height="90"/>
</dialog></config>)";

}  // namespace

TEST_F(SkinPlacementTest, MovesListedControlsAndHidesTheRest) {
    Apply(*Load(kLayout));

    EXPECT_EQ(m_window.size(), QSize(500, 320));
    EXPECT_EQ(m_controls[kSourcePath]->geometry(), QRect(100, 10, 200, 24));
    EXPECT_EQ(m_controls[kLinkList]->geometry(), QRect(5, 160, 380, 90));
    EXPECT_EQ(m_controls[kConvert]->geometry(), QRect(400, 260, 90, 40));
    for (int id : {kSourcePath, kConvert, kSourceLabel, kStatus, kLinkList}) {
        // The window has not been shown yet, so isHidden reports only explicit hiding.
        EXPECT_FALSE(m_controls[id]->isHidden()) << id;
    }
    EXPECT_TRUE(m_controls[kSourceBrowse]->isHidden()) << "visible=\"false\"";
    for (int id : {kOutputPath, kProfileBox, kProgress, kTopButton1, kTopButton5, kSearchWords,
                   kHomeLink, kSeparator}) {
        EXPECT_TRUE(m_controls[id]->isHidden()) << id << " is not in the layout";
    }

    // The layout gives no font, so Arial bold on Convert comes from the placement steps; the
    // source path keeps its default weight.
    const QFont convertFont = m_controls[kConvert]->font();
    EXPECT_EQ(convertFont.family(), "Arial");
    EXPECT_EQ(convertFont.weight(), QFont::Bold);
    EXPECT_NE(m_controls[kSourcePath]->font().weight(), QFont::Bold);
}

// The layout's size is the window's outer size, frame included. Before it is shown the window
// has no frame (the offscreen platform then adds one of 2 pixels a side, as a window manager
// adds its own): the inside gives way once the frame is known, and only then.
TEST_F(SkinPlacementTest, TheLayoutSizeIsTheOuterSizeOnceTheWindowHasAFrame) {
    Apply(*Load(kLayout));
    m_window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
    QCoreApplication::processEvents();
    // The frame is the outer size minus the inside. With 2 pixels a side that is 4×4, so the
    // inside becomes 496×316.
    const QSize frame = m_window.frameGeometry().size() - m_window.size();
    ASSERT_FALSE(frame.isNull()) << "the platform gives the window no frame";
    EXPECT_EQ(m_window.frameGeometry().size(), QSize(500, 320));
    EXPECT_EQ(m_window.size(), QSize(500, 320) - frame);

    // A user's resizing afterwards stays.
    m_window.resize(600, 400);
    // Delivers the pending resize before the size is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(m_window.size(), QSize(600, 400));

    // Applied to a window that already has its frame, the outer size is given at once.
    Apply(*Load(R"(<config><dialog name="main" width="420" height="300"/></config>)"));
    // No events are processed here, because the frame is already known and the outer size is set
    // at once.
    EXPECT_EQ(m_window.frameGeometry().size(), QSize(420, 300));
}

TEST_F(SkinPlacementTest, AlignedTextAddsRightOrCentreButNeverTakesItAway) {
    Apply(*Load(kLayout));
    // A layout word only adds alignment. The source label starts right and "left" keeps it right,
    // while the output label starts left and "center" centres it.
    EXPECT_EQ(Horizontal(kSourceLabel), Qt::AlignRight) << "left keeps the template's right";
    EXPECT_EQ(Horizontal(kOutputLabel), Qt::AlignHCenter);
    EXPECT_EQ(Horizontal(kProfileLabel), Qt::AlignRight) << "already right-aligned";
    EXPECT_EQ(Horizontal(kStatus), Qt::AlignRight);
    EXPECT_EQ(Horizontal(kSearchLabel), Qt::AlignLeft) << "an unknown word is left";
    EXPECT_TRUE(Label(kOutputLabel)->alignment() & Qt::AlignVCenter) << "vertical stays";
}

// A layout with no main dialog, or one without a height, leaves the window size as it is and hides
// every control.
TEST_F(SkinPlacementTest, WithoutMainDialogSizeStaysAndEveryControlHides) {
    for (const char* text :
         {"<config/>", R"(<config><dialog name="main" width="640"/></config>)"}) {
        for (const auto& entry : m_controls) {
            // Controls are shown again on each pass, so hiding from the first text cannot pass the
            // check for the second.
            entry.second->show();
        }
        Apply(*Load(text));
        EXPECT_EQ(m_window.size(), QSize(300, 200)) << text;
        for (const auto& [id, control] : m_controls) {
            EXPECT_TRUE(control->isHidden()) << id << " " << text;
        }
    }
}

TEST_F(SkinPlacementTest, CaptureSavesTheWindowAtTheMainDialogSize) {
    const std::string shot = m_dir.File("window.png");
    const auto layout = Load(kLayout, "[before-handle]\nscreen-file=" + shot + "\n");
    // A solid green background lets the corner pixel prove the window itself was drawn, since no
    // visible control reaches (495, 5).
    m_window.setAutoFillBackground(true);
    QPalette palette = m_window.palette();
    palette.setColor(QPalette::Window, QColor(10, 200, 30));
    m_window.setPalette(palette);
    Apply(*layout);
    m_window.show();

    // A return of 0 means the image was written; its size must match the main dialog, 500×320.
    ASSERT_EQ(SkinPlacement::CaptureWindowImage(&m_window, *layout), 0);
    const QImage image(QString::fromStdString(shot));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(500, 320));
    EXPECT_EQ(image.pixelColor(495, 5), QColor(10, 200, 30)) << "an empty corner of the window";
}

TEST_F(SkinPlacementTest, CaptureWithoutLayoutSizeTakesTheWindowAndUnknownFormatWritesNothing) {
    const std::string shot = m_dir.File("window.bmp");
    m_window.show();
    ASSERT_EQ(SkinPlacement::CaptureWindowImage(
                  &m_window, *Load("<config/>", "[before-handle]\nscreen-file=" + shot)),
              0);
    // With no dialog size in the layout, the image takes the window's current size.
    EXPECT_EQ(QImage(QString::fromStdString(shot)).size(), m_window.size());

    const std::string unknown = m_dir.File("window.unknown");
    // An extension with no known image format gives a non-zero result and creates no file.
    EXPECT_NE(SkinPlacement::CaptureWindowImage(
                  &m_window, *Load(kLayout, "[before-handle]\nscreen-file=" + unknown)),
              0);
    EXPECT_FALSE(std::filesystem::exists(unknown));
}
