#include "ui/HomeLink.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include "ui/LinkColours.h"

HomeLink::HomeLink(QWidget* parent) : QLabel(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // A label draws no focus of its own; the keyboard user still sees where it is.
    setStyleSheet(QStringLiteral("QLabel:focus { border: 1px dotted; }"));
    Paint();
}

void HomeLink::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit Activated();
    }
}

void HomeLink::keyPressEvent(QKeyEvent* event) {
    const bool enter = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
                       (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (enter || event->key() == Qt::Key_Space) {
        emit Activated();
        return;
    }
    QLabel::keyPressEvent(event);
}

void HomeLink::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        Paint();
    }
}

void HomeLink::Paint() {
    QPalette colours = palette();
    const QColor link = LinkColours::Link(colours, QPalette::Window);
    // Setting the palette is itself a palette change: only a new colour is set.
    if (colours.color(QPalette::WindowText) != link) {
        colours.setColor(QPalette::WindowText, link);
        setPalette(colours);
    }
}
