/*
 * Makes the two named combo box classes answer a screen reader through LabelledComboAccessible:
 * the name is the box's accessible name and the value is the text it shows.
 */
#include "ui/LabelledComboAccessible.h"

#include <QComboBox>

namespace {

QAccessibleInterface* Make(const QString& className, QObject* object) {
    if ((className == QLatin1String("ProfileBox") || className == QLatin1String("SizeLimitBox")) &&
        object->isWidgetType()) {
        return new LabelledComboAccessible(static_cast<QWidget*>(object));
    }
    // Any other class gets null, so the toolkit answers for it with its other interfaces.
    return nullptr;
}

}  // namespace

LabelledComboAccessible::LabelledComboAccessible(QWidget* box)
    : QAccessibleWidget(box, QAccessible::ComboBox) {}

QString LabelledComboAccessible::text(QAccessible::Text kind) const {
    const auto* box = static_cast<const QComboBox*>(widget());
    if (kind == QAccessible::Name) {
        return box->accessibleName();
    }
    if (kind == QAccessible::Value) {
        return box->currentText();
    }
    return QAccessibleWidget::text(kind);
}

void LabelledComboAccessible::Install() {
    // A function-local static runs its initialiser once, so later calls install nothing more.
    static const bool installed = [] {
        QAccessible::installFactory(&Make);
        return true;
    }();
    (void)installed;
}
