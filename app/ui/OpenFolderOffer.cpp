/*
 * Keeps two facts: whether the layout placed the button and which folder was offered. The button
 * shows only when both hold, and Place and Offer each set visibility from them, so either may come
 * first. A click hands the folder to UrlOpener and, when that fails, to the callback given with
 * the offer.
 */
#include "ui/OpenFolderOffer.h"

#include "mvutil/CFileUtil.h"
#include "ui/SkinLayout.h"
#include "ui/SkinPlacement.h"
#include "ui/UrlOpener.h"

OpenFolderOffer::OpenFolderOffer(const std::string& caption, QWidget* window)
    : QPushButton(QString::fromStdString(caption), window) {
    setObjectName(QString::number(kControlId));
    hide();
    connect(this, &QPushButton::clicked, this, &OpenFolderOffer::OnClicked);
}

void OpenFolderOffer::Place(const SkinLayout& layout) {
    m_placed =
        SkinPlacement::MoveOrHide(this, layout.GetItem(SkinPlacement::kMainDialog, kControlId));
    setVisible(m_placed && !m_folder.empty());
}

void OpenFolderOffer::Offer(const std::string& outputPath,
                            std::function<void(const std::string&)> notOpened) {
    m_folder = CFileUtil::GetFileDirectory(outputPath);
    m_notOpened = std::move(notOpened);
    setVisible(m_placed);
}

void OpenFolderOffer::Withdraw() {
    m_folder.clear();
    hide();
}

void OpenFolderOffer::OnClicked() {
    // After Withdraw the folder is empty, so a click does nothing; the callback may be absent.
    if (!m_folder.empty() && !UrlOpener::Current().Open(m_folder) && m_notOpened) {
        m_notOpened(m_folder);
    }
}
