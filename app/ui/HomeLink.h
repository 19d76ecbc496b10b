#pragma once

#include <QLabel>

// The product's home link at the foot of the window: a label drawn in the link colour of the
// palette in force, reached by Tab, and followed by a click on it or by Enter or Space.
class HomeLink : public QLabel {
    Q_OBJECT

public:
    explicit HomeLink(QWidget* parent = nullptr);

signals:
    void Activated();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Paint();
};
