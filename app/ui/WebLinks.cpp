/*
 * Wires the five top buttons, the home link and the search field and button to handlers that look
 * up their target in the catalogue at click time and hand it to UrlOpener::Current(). It also sets
 * the captions from the catalogue and the language pack. The controls map is held by reference, so
 * it must outlive this object, and every id used here must be in it, since at() throws otherwise.
 */
#include "ui/WebLinks.h"

#include <QLineEdit>
#include <QPushButton>

#include "mvutil/CLanguagePack.h"
#include "profiles/ProfileCatalogue.h"
#include "ui/ControlId.h"
#include "ui/FontFactory.h"
#include "ui/HomeLink.h"
#include "ui/UrlOpener.h"

using namespace ControlId;

namespace {

// The top buttons in the order of their catalogue indexes 1 to 5.
constexpr int kTopButtons[] = {kTopButton1, kTopButton2, kTopButton3, kTopButton4, kTopButton5};

}  // namespace

WebLinks::WebLinks(const ProfileCatalogue& catalogue, const CLanguagePack& texts,
                   const std::map<int, QWidget*>& controls, QObject* parent)
    : QObject(parent), m_catalogue(catalogue), m_texts(texts), m_controls(controls) {
    connect(static_cast<HomeLink*>(m_controls.at(kHomeLink)), &HomeLink::Activated, this,
            &WebLinks::OnHomeLink);
    connect(static_cast<QLineEdit*>(m_controls.at(kSearchWords)), &QLineEdit::returnPressed, this,
            &WebLinks::OnSearch);
    // Button index n uses kTopButtons[n - 1]; the lambda captures index by value, so each button
    // keeps its own.
    for (int index = 1; index <= 5; ++index) {
        connect(static_cast<QPushButton*>(m_controls.at(kTopButtons[index - 1])),
                &QPushButton::clicked, this, [this, index] { OnTopButton(index); });
    }
    // Search runs both on Return in the field and on this button.
    connect(static_cast<QPushButton*>(m_controls.at(kSearchButton)), &QPushButton::clicked, this,
            &WebLinks::OnSearch);
}

void WebLinks::ShowCaptions() {
    for (int index = 1; index <= 5; ++index) {
        const TopButton* button = m_catalogue.FindTopButton(index);
        // A caption id of 0 or less leaves the button's current text as it is.
        if (button != nullptr && button->captionTextId > 0) {
            static_cast<QPushButton*>(m_controls.at(kTopButtons[index - 1]))
                ->setText(QString::fromStdString(m_texts.GetValueString(button->captionTextId)));
        }
    }
    QWidget* homeLink = m_controls.at(kHomeLink);
    homeLink->setFont(FontFactory::Create(FontFactory::kHomeLink));
    static_cast<HomeLink*>(homeLink)->setText(QString::fromStdString(m_catalogue.GetHomeAnchor()));
    static_cast<QLineEdit*>(m_controls.at(kSearchWords))
        ->setText(QString::fromStdString(m_catalogue.GetSearchEditExample()));
}

void WebLinks::HideUnused() {
    for (int index = 1; index <= 5; ++index) {
        if (m_catalogue.FindTopButton(index) == nullptr) {
            m_controls.at(kTopButtons[index - 1])->hide();
        }
    }
}

void WebLinks::OnTopButton(int index) {
    // An entry with an empty address is still handed on; no entry, no action.
    if (const TopButton* button = m_catalogue.FindTopButton(index)) {
        UrlOpener::Current().Open(button->url);
    }
}

void WebLinks::OnHomeLink() {
    const std::string url = m_catalogue.GetHomeUrl();
    // An empty home address opens nothing, unlike a top button with an empty address.
    if (!url.empty()) {
        UrlOpener::Current().Open(url);
    }
}

void WebLinks::OnSearch() {
    // The words go as typed, including the example text ShowCaptions put there if the user left it
    // unchanged.
    UrlOpener::Current().Open(m_catalogue.GetSearchUrl(
        static_cast<QLineEdit*>(m_controls.at(kSearchWords))->text().toStdString()));
}
