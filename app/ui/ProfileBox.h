#pragma once

#include <QComboBox>
#include <functional>
#include <string>

#include "engine/SourceFit.h"
#include "profiles/ProfileItemType.h"

class CLanguagePack;
class ProfileCatalogue;

// The profile box: the catalogue's profiles grouped by what they make (video, sound only,
// pictures) under headings that cannot be chosen, each shown with its description, and
// marked when it cannot be made from the chosen source. Typing completes titles and the
// profiles' ids alike.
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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
