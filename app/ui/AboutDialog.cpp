/*
 * Builds the About box as a grid: the 48-pixel program icon spans the first two rows on the left,
 * the version line and the description sit to its right, and the OK button runs along the bottom.
 */
#include "ui/AboutDialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "ui/ProgramIcon.h"
#include "ui/StartOptions.h"

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("About Morvane"));

    auto* icon = new QLabel(this);
    icon->setPixmap(ProgramIcon::Get().pixmap(48, 48));
    icon->setAlignment(Qt::AlignTop);
    auto* version = new QLabel(
        QStringLiteral("Morvane Version %1").arg(QString::fromLatin1(StartOptions::Version())),
        this);
    auto* about = new QLabel(QStringLiteral("Converts video files for the players you use."), this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* grid = new QGridLayout(this);
    // The dialog takes the size its contents need and cannot be resized.
    grid->setSizeConstraint(QLayout::SetFixedSize);
    grid->setHorizontalSpacing(16);
    grid->addWidget(icon, 0, 0, 2, 1);
    grid->addWidget(version, 0, 1);
    grid->addWidget(about, 1, 1);
    grid->addWidget(buttons, 2, 0, 1, 2);
}
