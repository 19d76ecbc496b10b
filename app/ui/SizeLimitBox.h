#pragma once

#include <QComboBox>
#include <string>

#include "engine/SizeLimitChoice.h"

// The size limit box: the preset limits to pick and room to type another. What it offers, shows
// and reads is SizeLimitChoice's; the box only holds the language's word for no limit, so the
// window asks it for bytes and never handles the box's text itself.
class SizeLimitBox : public QComboBox {
    Q_OBJECT

public:
    explicit SizeLimitBox(QWidget* parent = nullptr);

    // The presets, with the chosen limit picked (or typed, when it is none of them). Filling is
    // not the user choosing: no signal tells of it.
    void Fill(const std::string& noneText, long long chosen);
    // What the shown text asks for; bytes is set unless it is not a size.
    SizeLimitChoice::Reading Read(long long& bytes) const;
    // The list, as wide as its widest row.
    void showPopup() override;

private:
    std::string m_noneText;
};
