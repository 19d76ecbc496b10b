#pragma once

#include <QDialog>

// The About box of the system menu: the program icon, the version line, one line about the
// program and an OK button.
class AboutDialog : public QDialog {
    Q_OBJECT

public:
    explicit AboutDialog(QWidget* parent = nullptr);
};
