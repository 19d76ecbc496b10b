/*
 * Checks the about dialog's title, version label and icon, then closes it through its Ok button.
 */
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "ui/AboutDialog.h"
#include "ui/ProgramIcon.h"

TEST(AboutDialogTest, ShowsIconAndVersionAndEndsWithOk) {
    ASSERT_FALSE(ProgramIcon::Get().isNull()) << "the icon is built into the program";

    AboutDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), "About Morvane");
    QStringList texts;
    bool hasIcon = false;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        texts << label->text();
        // One label with a picture is enough to count as the icon.
        hasIcon = hasIcon || !label->pixmap().isNull();
    }
    // The one version number of the build, as the package has it.
    EXPECT_TRUE(texts.contains("Morvane Version " MORVANE_PROJECT_VERSION))
        << texts.join("|").toStdString();
    EXPECT_TRUE(hasIcon);

    // A zero-time timer fires only once exec() runs its event loop, so the click lands on the
    // shown dialog and ends exec() with Accepted.
    QTimer::singleShot(0, &dialog, [&dialog] {
        QPushButton* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        QTest::mouseClick(ok, Qt::LeftButton);
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
}
