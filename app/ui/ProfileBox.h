#pragma once

#include <QComboBox>
#include <QString>
#include <functional>
#include <string>

#include "engine/SourceFit.h"
#include "profiles/ProfileItemType.h"

class CLanguagePack;
class ProfileCatalogue;
class QCompleter;
class QStringListModel;

// The profile box: the catalogue's profiles grouped by what they make (video, sound only,
// pictures) under headings that cannot be chosen, each shown with its description, and
// marked when it cannot be made from the chosen source. Typing finds profiles by any word of
// their title, id or description (ProfileSearch): the matches show in a list under the box as
// one types, and a title or id typed from its start is completed in the field.
class ProfileBox : public QComboBox {
    Q_OBJECT

public:
    // Roles of a profile's row besides its title (Qt::DisplayRole).
    static constexpr int kDescriptionRole = Qt::UserRole + 1;
    static constexpr int kTypeRole = Qt::UserRole + 2;
    static constexpr int kNameRole = Qt::UserRole + 3;
    static constexpr int kHeadingRole = Qt::UserRole + 4;
    // Why the row's profile does not fit the source, empty when it does.
    static constexpr int kUnfitRole = Qt::UserRole + 5;

    explicit ProfileBox(QWidget* parent = nullptr);
    ~ProfileBox() override;

    // The headings and profiles of the catalogue, each group in title order ignoring case.
    // The remembered choice is chosen again, or stands typed when no profile has its title;
    // without one, the catalogue's first profile is chosen.
    void Fill(const ProfileCatalogue& catalogue, const CLanguagePack& texts,
              const std::string& remembered);
    // Marks every profile the source cannot serve; a fit of Fits for every type clears them.
    void MarkFit(const std::function<SourceFit::Result(ProfileItemType)>& fit,
                 const CLanguagePack& texts);
    // Whether the row is a profile (not a heading) that is marked as not fitting.
    bool IsMarkedUnfit(int row) const;
    // The profile's type, or -1 for a heading or no such row.
    int TypeOf(int row) const;
    // The list of matches shown while typing.
    QCompleter* Matches() const { return m_matches; }

    // The list, as wide as its widest row.
    void showPopup() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnTextEdited(const QString& text);

    const ProfileCatalogue* m_catalogue = nullptr;
    QCompleter* m_matches = nullptr;
    QStringListModel* m_matchTitles = nullptr;
    // The text as last typed, to complete only while the user adds to it.
    QString m_typed;
};
