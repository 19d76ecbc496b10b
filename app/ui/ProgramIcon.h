#pragma once

#include <QIcon>

// The program's icon, built into the program.
class ProgramIcon {
public:
    static QIcon Get() { return QIcon(QStringLiteral(":/morvane/morvane.png")); }
};
