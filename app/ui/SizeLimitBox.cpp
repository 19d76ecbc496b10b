/*
 * Backs the size limit box with SizeLimitChoice: Fill stores the word for no limit and rebuilds
 * the preset rows, and Read parses the shown text with the word the last Fill stored.
 */
#include "ui/SizeLimitBox.h"

#include <QAbstractItemView>
#include <QSignalBlocker>

#include "ui/LabelledComboAccessible.h"
#include "ui/PopupWidth.h"

SizeLimitBox::SizeLimitBox(QWidget* parent) : QComboBox(parent) {
    LabelledComboAccessible::Install();
    // Editable so that a limit outside the presets can be typed; NoInsert keeps a typed value out
    // of the list, so the rows stay the presets.
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
}

void SizeLimitBox::Fill(const std::string& noneText, long long chosen) {
    m_noneText = noneText;
    // Signals stay blocked until the end of the scope, which covers the clear, every add and the
    // final pick.
    const QSignalBlocker quiet(this);
    clear();
    for (const long long bytes : SizeLimitChoice::Presets()) {
        addItem(QString::fromStdString(SizeLimitChoice::Show(bytes, m_noneText)));
    }
    const QString shown = QString::fromStdString(SizeLimitChoice::Show(chosen, m_noneText));
    const int index = findText(shown);
    // A chosen limit whose shown text matches a preset selects that row; any other limit becomes
    // the edit text, which Read later parses.
    if (index >= 0) {
        setCurrentIndex(index);
    } else {
        setEditText(shown);
    }
}

SizeLimitChoice::Reading SizeLimitBox::Read(long long& bytes) const {
    return SizeLimitChoice::Read(currentText().toStdString(), m_noneText, bytes);
}

void SizeLimitBox::showPopup() {
    PopupWidth::Fit(*view(), *model());
    QComboBox::showPopup();
}
