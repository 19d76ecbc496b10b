/*
 * Wires the main window for the keyboard and a screen reader from the control map. Buddy pairs
 * give each field its label's mnemonic and name, a second table names the unlabelled controls from
 * the language pack, and the editable boxes' inner lines copy their box's name. Every id must be
 * in the map, since at() throws std::out_of_range otherwise.
 */
#include "ui/KeyboardAndNames.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <utility>

#include "lang/TextId.h"
#include "mvutil/CLanguagePack.h"
#include "ui/ControlId.h"
#include "ui/TabOrder.h"

using namespace ControlId;
using namespace TextId;

void KeyboardAndNames::SetUp(QWidget& window, const std::map<int, QWidget*>& controls,
                             const CLanguagePack& texts) {
    const std::pair<int, int> buddies[] = {{kSourceLabel, kSourcePath},
                                           {kOutputLabel, kOutputPath},
                                           {kProfileLabel, kProfileBox},
                                           {kSizeLimitLabel, kSizeLimitBox},
                                           {kSearchLabel, kSearchWords}};
    for (const auto& [labelId, controlId] : buddies) {
        // The first id of each pair must be a QLabel, and the second the control it labels.
        auto* label = static_cast<QLabel*>(controls.at(labelId));
        label->setBuddy(controls.at(controlId));
        // The name is the label's caption with its mnemonic marks taken out, so a screen reader
        // hears no ampersand.
        controls.at(controlId)->setAccessibleName(
            QString::fromStdString(WithoutMnemonic(label->text().toStdString())));
    }
    const std::pair<int, int> names[] = {{kSourceBrowse, kSourceBrowseName},
                                         {kOutputBrowse, kOutputBrowseName},
                                         {kProgress, kProgressName},
                                         {kLinkList, kLinkListName}};
    for (const auto& [controlId, textId] : names) {
        controls.at(controlId)->setAccessibleName(
            QString::fromStdString(texts.GetValueString(textId)));
    }
    // A screen reader names an editable box by its line: "Profile", not the title typed.
    for (int id : {kProfileBox, kSizeLimitBox}) {
        auto* box = static_cast<QComboBox*>(controls.at(id));
        // This runs after the buddy loop, which gave both boxes their names. Both boxes must be
        // editable, since lineEdit() has no line otherwise.
        box->lineEdit()->setAccessibleName(box->accessibleName());
    }
    QWidget* homeLink = controls.at(kHomeLink);
    homeLink->setAccessibleName(static_cast<QLabel*>(homeLink)->text());
    // Enter presses a button only while it has the focus: no button is the default.
    for (QPushButton* button : window.findChildren<QPushButton*>()) {
        button->setDefault(false);
    }
    TabOrder::FollowScreen(controls);
}

std::string KeyboardAndNames::WithoutMnemonic(const std::string& caption) {
    std::string text;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        // A lone '&' at the end has no letter after it and is kept as it is.
        if (caption[i] == '&' && i + 1 < caption.size()) {
            ++i;
        }
        text += caption[i];
    }
    return text;
}
