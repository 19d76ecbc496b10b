#pragma once

#include <QLabel>
#include <QString>

// The window's status line. Its place is one line wide, while a status can name a long file in
// a long language: a text that does not fit is shown elided in the middle, so that its start
// (what happened) and its end (the file name) stay readable, and hovering shows it whole.
// text(), and so what assistive technology reads, is always the whole text.
class StatusLabel : public QLabel {
    Q_OBJECT

public:
    explicit StatusLabel(QWidget* parent = nullptr);

    // What the label shows at its present width.
    QString ShownText() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
