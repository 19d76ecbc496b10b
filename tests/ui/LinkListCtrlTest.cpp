/*
 * Drives a LinkListCtrl of three links by mouse and keyboard and checks which URLs reach the
 * recording opener, the visited mark, and the link colours under the default, a dark and a themed
 * palette. The fixture's SetUp fills, prepares and shows the list before each test.
 */
#include <gtest/gtest.h>

#include <QTest>

#include "RecordingUrlOpener.h"
#include "ui/LinkColours.h"
#include "ui/LinkListCtrl.h"

namespace {

// Three links as the window adds them, the second one without a target.
class LinkListCtrlTest : public testing::Test {
protected:
    void SetUp() override {
        Add(1, "Free players", "https://example.org/players");
        // Row 1 has an empty URL, which the tests expect to open nothing.
        Add(2, "Coming soon", "");
        Add(3, "Codec guide", "https://example.org/codecs");
        m_list.Prepare();
        m_list.resize(300, 200);
        m_list.show();
    }

    void Add(int index, const std::string& text, const std::string& url) {
        auto link = std::make_unique<LinkItem>();
        link->index = index;
        link->text = text;
        link->url = url;
        m_list.AddLink(std::move(link));
    }

    // Mouse events go to the viewport, at the centre of the row's visual rectangle.
    void ClickRow(int row) { ClickAt(m_list.visualItemRect(m_list.item(row)).center()); }
    void ClickAt(QPoint point) { QTest::mouseClick(m_list.viewport(), Qt::LeftButton, {}, point); }
    QColor Colour(int row) { return m_list.item(row)->foreground().color(); }

    // Declared before m_list, so it is built before the list and destroyed after it.
    RecordingUrlOpener m_opener;
    LinkListCtrl m_list;
};

}  // namespace

TEST_F(LinkListCtrlTest, RowsFollowInsertionOrderInTheUnderlinedLinkColour) {
    ASSERT_EQ(m_list.count(), 3);
    EXPECT_EQ(m_list.item(0)->text(), "Free players");
    EXPECT_EQ(m_list.item(2)->text(), "Codec guide");
    for (int row = 0; row < 3; ++row) {
        // With the default palette an unvisited link is pure blue; a visited one turns purple
        // (128, 0, 128).
        EXPECT_EQ(Colour(row), QColor(0, 0, 255)) << row;
        EXPECT_TRUE(m_list.item(row)->font().underline()) << row;
    }
}

TEST_F(LinkListCtrlTest, ClickOpensTheLinkEveryTimeAndMarksItVisited) {
    ClickRow(2);
    EXPECT_EQ(m_opener.opened, std::vector<std::string>{"https://example.org/codecs"});
    EXPECT_EQ(m_list.FindLinkOfRow(2)->visited, 1);
    EXPECT_EQ(Colour(2), QColor(128, 0, 128));
    EXPECT_EQ(Colour(0), QColor(0, 0, 255)) << "other links stay unvisited";

    ClickRow(2);
    EXPECT_EQ(m_opener.opened.size(), 2u);
    EXPECT_EQ(Colour(2), QColor(128, 0, 128));
}

TEST_F(LinkListCtrlTest, LinkWithoutTargetAndEmptyAreaOpenNothing) {
    ClickRow(1);
    EXPECT_EQ(m_list.FindLinkOfRow(1)->visited, 0);
    EXPECT_EQ(Colour(1), QColor(0, 0, 255));

    const QRect last = m_list.visualItemRect(m_list.item(2));
    // Guards that the 300x200 list leaves empty space below the last row for the empty-area click.
    ASSERT_LT(last.bottom() + 20, m_list.viewport()->height());
    ClickAt(QPoint(last.center().x(), last.bottom() + 20));
    EXPECT_TRUE(m_opener.opened.empty());
}

// Trace: focus lands on row 0; Down twice reaches row 2 and Return opens the codec guide; Up twice
// returns to row 0 and Space opens the players; Down to row 1 and Enter open nothing, giving
// exactly two URLs in that order.
TEST_F(LinkListCtrlTest, ArrowsMoveAndEnterOrSpaceOpen) {
    m_list.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&m_list));
    // Arriving with the keyboard puts it on the first link.
    m_list.setFocus(Qt::TabFocusReason);
    EXPECT_EQ(m_list.currentRow(), 0);
    QTest::keyClick(&m_list, Qt::Key_Down);
    QTest::keyClick(&m_list, Qt::Key_Down);
    QTest::keyClick(&m_list, Qt::Key_Return);
    QTest::keyClick(&m_list, Qt::Key_Up);
    QTest::keyClick(&m_list, Qt::Key_Up);
    QTest::keyClick(&m_list, Qt::Key_Space);
    // The link without a target opens nothing from the keyboard either.
    QTest::keyClick(&m_list, Qt::Key_Down);
    QTest::keyClick(&m_list, Qt::Key_Enter);
    EXPECT_EQ(m_opener.opened, (std::vector<std::string>{"https://example.org/codecs",
                                                         "https://example.org/players"}));
    EXPECT_EQ(Colour(0), QColor(128, 0, 128));
}

TEST_F(LinkListCtrlTest, ColoursComeFromThePaletteAndStayReadableOnADarkOne) {
    QPalette dark = m_list.palette();
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    dark.setColor(QPalette::Link, QColor(0, 0, 255));
    dark.setColor(QPalette::LinkVisited, QColor(128, 0, 128));
    m_list.setPalette(dark);
    // The dark base is (30, 30, 30); both the unvisited row 0 and the visited row 2 must reach a
    // contrast ratio of at least 4.5 against it while staying distinct.
    ClickRow(2);
    for (int row : {0, 2}) {
        EXPECT_GE(LinkColours::Contrast(Colour(row), QColor(30, 30, 30)), 4.5) << row;
    }
    EXPECT_NE(Colour(0), Colour(2));

    // A theme's own colour that is readable is used as it stands.
    QPalette themed = m_list.palette();
    themed.setColor(QPalette::Base, Qt::white);
    themed.setColor(QPalette::Link, QColor(0, 90, 160));
    m_list.setPalette(themed);
    // (0, 90, 160) on white already reads well, so it is shown unchanged.
    EXPECT_EQ(Colour(0), QColor(0, 90, 160));
}
