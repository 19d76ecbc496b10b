#pragma once

#include <QAccessibleWidget>

// The toolkit's combo box tells a screen reader its current value as its name on this system,
// so an editable box would be heard as "None" or as the profile typed. The window's boxes
// (ProfileBox, SizeLimitBox) are named for their role, as their labels say ("Profile", "Size
// limit"), and tell what they hold as their value.
class LabelledComboAccessible : public QAccessibleWidget {
public:
    explicit LabelledComboAccessible(QWidget* box);

    QString text(QAccessible::Text kind) const override;

    // Makes the boxes answer through this class; once per process is enough, more is harmless.
    static void Install();
};
