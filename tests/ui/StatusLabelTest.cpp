#include <gtest/gtest.h>

#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

#include "HandlingEvents.h"
#include "ui/StatusLabel.h"

namespace {

// The status line's place in the window's layout.
constexpr int kWidth = 356;
constexpr int kHeight = 22;

const QString kLong = QString::fromUtf8(
    "Angehalten. Der bisher umgewandelte Teil wurde als "
    "Urlaubsfilm vom Sommer mit der ganzen Familie.mp4 gespeichert");

// What a user hovering over the label is shown: empty when no tooltip comes up.
QString HoverText(StatusLabel& label) {
    QToolTip::hideText();
    EXPECT_TRUE(WaitHandlingEvents([] { return !QToolTip::isVisible(); }));
    const QPoint inside(10, 10);
    QHelpEvent hover(QEvent::ToolTip, inside, label.mapToGlobal(inside));
    QApplication::sendEvent(&label, &hover);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

}  // namespace

TEST(StatusLabelTest, ALongStatusKeepsItsStartAndItsEndAndShowsWholeOnHover) {
    StatusLabel label;
    label.resize(kWidth, kHeight);
    label.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));

    label.setText("Bereit.");
    EXPECT_EQ(label.ShownText(), "Bereit.");
    EXPECT_EQ(HoverText(label), "") << "a text that fits has no tooltip";

    label.setText(kLong);
    const QString shown = label.ShownText();
    EXPECT_EQ(label.text(), kLong) << "what assistive technology reads stays whole";
    ASSERT_NE(shown, kLong);
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith("Angehalten.")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("gespeichert")) << shown.toStdString();
    EXPECT_LE(label.fontMetrics().horizontalAdvance(shown), label.contentsRect().width());
    EXPECT_EQ(HoverText(label), kLong);

    // Wider, the same text fits again.
    label.resize(label.fontMetrics().horizontalAdvance(kLong) + 20, kHeight);
    EXPECT_EQ(label.ShownText(), kLong);
    EXPECT_EQ(HoverText(label), "");
}
