#pragma once

#include <QPushButton>
#include <functional>
#include <string>

#include "ui/ControlId.h"

class SkinLayout;

// The "Open folder" button the window shows after a successful run: it opens the output's
// folder with UrlOpener::Current(). The layout places it like every other control; a layout
// that does not name it never shows it.
class OpenFolderOffer : public QPushButton {
    Q_OBJECT

public:
    // The control id the layout names it by.
    static constexpr int kControlId = ControlId::kOpenFolder;

    OpenFolderOffer(const std::string& caption, QWidget* window);

    // Takes the place the layout gives it; hidden until offered.
    void Place(const SkinLayout& layout);
    // Shows the button for the output's folder, where the layout has a place for it; a folder
    // no program of the desktop opens is handed to notOpened, so the window can say so.
    void Offer(const std::string& outputPath,
               std::function<void(const std::string&)> notOpened = nullptr);
    void Withdraw();

private:
    void OnClicked();

    bool m_placed = false;
    std::string m_folder;
    std::function<void(const std::string&)> m_notOpened;
};
