#include "ui/ProfileBox.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QStringListModel>
#include <algorithm>
#include <vector>

#include "lang/TextId.h"
#include "mvutil/CLanguagePack.h"
#include "profiles/ProfileCatalogue.h"
#include "profiles/ProfileSearch.h"
#include "ui/LabelledComboAccessible.h"
#include "ui/PopupWidth.h"
#include "ui/ProfileItemDelegate.h"

using namespace TextId;

namespace {

// The groups in the order the list shows them; a video-only profile is a video profile to
// the user.
struct Group {
    int headingText;
    std::vector<ProfileItemType> types;
};
const Group kGroups[] = {
    {kVideoGroupText, {PROFILE_ITEM_VIDEO, PROFILE_ITEM_VIDEOONLY}},
    {kAudioGroupText, {PROFILE_ITEM_AUDIO}},
    {kPictureGroupText, {PROFILE_ITEM_PICTURE}},
};

}  // namespace

ProfileBox::ProfileBox(QWidget* parent) : QComboBox(parent) {
    LabelledComboAccessible::Install();
    setModel(new QStandardItemModel(this));
    setItemDelegate(new ProfileItemDelegate(this));
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // A title longer than the box reads from its start, as a title is read, and whole on
    // hovering; while the user types, the box follows the cursor as any field does. The text is
    // set again and again (each selected row of the list, a run's lock moving the focus through
    // the box), and each time the field puts its cursor at the end.
    connect(lineEdit(), &QLineEdit::textChanged, this,
            [this](const QString& text) { setToolTip(text); });
    connect(lineEdit(), &QLineEdit::cursorPositionChanged, this, [this] {
        if (!lineEdit()->hasFocus()) {
            lineEdit()->setCursorPosition(0);
        }
    });
    lineEdit()->installEventFilter(this);
    // The box's own completion knows only the starts of titles; the matches replace it.
    setCompleter(nullptr);
    m_matchTitles = new QStringListModel(this);
    m_matches = new QCompleter(m_matchTitles, this);
    m_matches->setWidget(lineEdit());
    m_matches->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_matches->setCaseSensitivity(Qt::CaseInsensitive);
    connect(m_matches, qOverload<const QString&>(&QCompleter::activated), this,
            [this](const QString& title) {
                const int index = findText(title);
                if (index >= 0) {
                    setCurrentIndex(index);
                    emit activated(index);
                }
            });
    connect(lineEdit(), &QLineEdit::textEdited, this, &ProfileBox::OnTextEdited);
}

ProfileBox::~ProfileBox() {
    // The field outlives this part of the box, and its last signals must not reach it.
    lineEdit()->disconnect(this);
    lineEdit()->removeEventFilter(this);
}

bool ProfileBox::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lineEdit() &&
        (event->type() == QEvent::FocusOut || event->type() == QEvent::EnabledChange)) {
        lineEdit()->setCursorPosition(0);
    }
    return QComboBox::eventFilter(watched, event);
}

void ProfileBox::Fill(const ProfileCatalogue& catalogue, const CLanguagePack& texts,
                      const std::string& remembered) {
    auto* rows = static_cast<QStandardItemModel*>(model());
    rows->clear();
    std::vector<std::string> titles;
    catalogue.GetTitles(titles);
    QString chosen = QString::fromStdString(remembered).trimmed();
    if (chosen.isEmpty() && !titles.empty()) {
        chosen = QString::fromStdString(titles.front());
    }
    std::sort(titles.begin(), titles.end(), [](const std::string& a, const std::string& b) {
        return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) <
               0;
    });
    for (const Group& group : kGroups) {
        std::vector<const ProfileItem*> members;
        for (const std::string& title : titles) {
            const ProfileItem* item = catalogue.FindItem(title);
            if (item != nullptr && std::find(group.types.begin(), group.types.end(), item->type) !=
                                       group.types.end()) {
                members.push_back(item);
            }
        }
        if (members.empty()) {
            continue;
        }
        auto* heading =
            new QStandardItem(QString::fromStdString(texts.GetValueString(group.headingText)));
        heading->setData(true, kHeadingRole);
        heading->setFlags(Qt::NoItemFlags);
        heading->setData(-1, kTypeRole);
        rows->appendRow(heading);
        for (const ProfileItem* item : members) {
            auto* row = new QStandardItem(QString::fromStdString(item->title));
            row->setData(QString::fromStdString(item->description), kDescriptionRole);
            row->setData(static_cast<int>(item->type), kTypeRole);
            row->setData(QString::fromStdString(item->name), kNameRole);
            row->setData(false, kHeadingRole);
            row->setToolTip(QString::fromStdString(item->description));
            rows->appendRow(row);
        }
    }
    m_catalogue = &catalogue;
    const int index = findText(chosen);
    if (index >= 0) {
        setCurrentIndex(index);
    } else {
        setEditText(chosen);
    }
}

void ProfileBox::MarkFit(const std::function<SourceFit::Result(ProfileItemType)>& fit,
                         const CLanguagePack& texts) {
    const QString unfit = QString::fromStdString(texts.GetValueString(kUnfitProfileText));
    // The box shows its current row's title again when that row changes: what the user typed
    // is kept, and marking is no choice of the user's, so nobody hears of it.
    const QSignalBlocker quiet(this);
    const QString typed = currentText();
    for (int row = 0; row < count(); ++row) {
        const int type = TypeOf(row);
        if (type < 0) {
            continue;
        }
        const bool fits = fit(static_cast<ProfileItemType>(type)) == SourceFit::Result::Fits;
        const QString mark = fits ? QString() : unfit;
        if (itemData(row, kUnfitRole).toString() == mark) {
            continue;
        }
        setItemData(row, mark, kUnfitRole);
        const QString description = itemData(row, kDescriptionRole).toString();
        setItemData(row, fits ? description : unfit + QStringLiteral(" — ") + description,
                    Qt::ToolTipRole);
    }
    if (currentText() != typed) {
        setEditText(typed);
    }
}

bool ProfileBox::IsMarkedUnfit(int row) const {
    return TypeOf(row) >= 0 && !itemData(row, kUnfitRole).toString().isEmpty();
}

int ProfileBox::TypeOf(int row) const {
    if (row < 0 || row >= count() || itemData(row, kHeadingRole).toBool()) {
        return -1;
    }
    return itemData(row, kTypeRole).toInt();
}

void ProfileBox::OnTextEdited(const QString& text) {
    if (m_catalogue == nullptr) {
        return;
    }
    const bool added = text.size() > m_typed.size() && text.startsWith(m_typed);
    m_typed = text;
    QStringList titles;
    for (const std::string& title : ProfileSearch::Find(*m_catalogue, text.toStdString())) {
        titles << QString::fromStdString(title);
    }
    m_matchTitles->setStringList(titles);
    if (titles.isEmpty()) {
        m_matches->popup()->hide();
        return;
    }
    // The best match's title or id, typed from its start, is completed in the letter case typed;
    // the completed part is selected, so typing on replaces it.
    const ProfileItem* best = m_catalogue->FindItem(titles.front().toStdString());
    QLineEdit* line = lineEdit();
    if (added && best != nullptr && line->cursorPosition() == text.size()) {
        for (const std::string& name : {best->title, best->name}) {
            const QString whole = QString::fromStdString(name);
            if (whole.size() > text.size() && whole.startsWith(text, Qt::CaseInsensitive)) {
                line->setText(text + whole.mid(text.size()));
                line->setSelection(static_cast<int>(text.size()),
                                   static_cast<int>(whole.size() - text.size()));
                break;
            }
        }
    }
    PopupWidth::Fit(*m_matches->popup(), *m_matchTitles);
    m_matches->complete();
}

void ProfileBox::showPopup() {
    PopupWidth::Fit(*view(), *model());
    QComboBox::showPopup();
}
