/*
 * A button that takes the layout place of the Open folder control. Once offered a part file, a
 * click removes that file, withdraws the offer and then reports the removed path. Place shows the
 * button only when it is placed and a part is pending; Offer shows it whenever it is placed.
 */
#include "ui/DeletePartOffer.h"

#include "mvutil/CFileUtil.h"
#include "ui/SkinLayout.h"
#include "ui/SkinPlacement.h"

DeletePartOffer::DeletePartOffer(const std::string& caption, QWidget* window)
    : QPushButton(QString::fromStdString(caption), window) {
    setObjectName(QString::number(kControlId));
    hide();
    connect(this, &QPushButton::clicked, this, &DeletePartOffer::OnClicked);
}

void DeletePartOffer::Place(const SkinLayout& layout) {
    m_placed = SkinPlacement::MoveOrHide(
        this, layout.GetItem(SkinPlacement::kMainDialog, ControlId::kOpenFolder));
    setVisible(m_placed && !m_part.empty());
}

void DeletePartOffer::Offer(const std::string& partPath,
                            std::function<void(const std::string&)> deleted) {
    m_part = partPath;
    m_deleted = std::move(deleted);
    setVisible(m_placed);
}

void DeletePartOffer::Withdraw() {
    m_part.clear();
    m_deleted = nullptr;
    hide();
}

void DeletePartOffer::OnClicked() {
    // Both are copied first, because Withdraw clears them before the callback runs.
    const std::string part = m_part;
    const auto deleted = m_deleted;
    if (part.empty() || CFileUtil::RemoveFile(part) != 1) {
        return;
    }
    Withdraw();
    if (deleted) {
        deleted(part);
    }
}
