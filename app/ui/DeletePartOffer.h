#pragma once

#include <QPushButton>
#include <functional>
#include <string>

#include "ui/ControlId.h"

class SkinLayout;

// The "Delete it" button beside the message of a stopped run: the part converted so far is a
// file of its own, which the user may not want. It takes the place of the "Open folder" button
// (the two are never offered together, one after a finished run, one after a stopped one) and
// removes the part when pressed.
class DeletePartOffer : public QPushButton {
    Q_OBJECT

public:
    static constexpr int kControlId = ControlId::kDeletePart;

    DeletePartOffer(const std::string& caption, QWidget* window);

    // Takes the place the layout gives the "Open folder" button; hidden until offered.
    void Place(const SkinLayout& layout);
    // Shows the button for the part; deleted is called with its path once it is removed.
    void Offer(const std::string& partPath, std::function<void(const std::string&)> deleted);
    void Withdraw();

private:
    void OnClicked();

    bool m_placed = false;
    std::string m_part;
    std::function<void(const std::string&)> m_deleted;
};
