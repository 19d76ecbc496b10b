#pragma once

#include <QLabel>
#include <QString>
#include <QStringList>

// The window's status line, and its facts line. Each has room for a few lines (two), while a
// status can name a long file in a long language: the text wraps onto the lines there are, and
// what still does not fit is elided on the last line (for the status in the middle, so that
// what happened and the file name both stay readable); hovering then shows it whole. text() is
// the status itself; a detail (the reason of a failure the user was told in a dialog) may follow
// it on a line of its own. The whole text, detail included, is the label's accessible
// description, so a screen reader hears all of it however little the place shows.
class StatusLabel : public QLabel {
    Q_OBJECT

public:
    explicit StatusLabel(QWidget* parent = nullptr, Qt::TextElideMode elision = Qt::ElideMiddle);

    // The status with a detail after it, or none.
    void Show(const QString& text, const QString& detail = QString());
    QString Detail() const { return m_detail; }
    // The status and its detail, one paragraph each.
    QString WholeText() const;
    // What the label shows at its present size, line by line.
    QString ShownText() const;
    // Whether the shown text is the whole text.
    bool IsWhole() const;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The lines shown; whole is set when nothing was left out.
    QStringList ShownLines(bool& whole) const;

    Qt::TextElideMode m_elision;
    QString m_detail;
};
