#pragma once

#include <QLabel>
#include <QString>

// The window's status line. Its place is one line wide, while a status can name a long file in
// a long language: a text that does not fit is shown elided in the middle, so that its start
// (what happened) and its end (the file name) stay readable, and hovering shows it whole.
// text(), and so what assistive technology reads, is always the whole text. Other lines of
// facts use it with another elision; a text of several lines is elided line by line.
class StatusLabel : public QLabel {
    Q_OBJECT

public:
    explicit StatusLabel(QWidget* parent = nullptr, Qt::TextElideMode elision = Qt::ElideMiddle);

    // What the label shows at its present width.
    QString ShownText() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::TextElideMode m_elision;
};
