/*
 * Returns the program's icon from its built-in Qt resources.
 */
#include "ui/ProgramIcon.h"

QIcon ProgramIcon::Get() {
    return QIcon(QStringLiteral(":/morvane/morvane.png"));
}
