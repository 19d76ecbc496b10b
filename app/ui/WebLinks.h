#pragma once

#include <QObject>
#include <map>

class CLanguagePack;
class ProfileCatalogue;
class QWidget;

// The window's ways onto the web: the five top buttons, the home link and the web search. What
// they say and where they lead is the catalogue's, so a top button the catalogue lacks is not
// offered, and every address goes out through UrlOpener. The links need nothing else of the
// window, so they are wired here and stay available while a conversion runs.
class WebLinks : public QObject {
    Q_OBJECT

public:
    WebLinks(const ProfileCatalogue& catalogue, const CLanguagePack& texts,
             const std::map<int, QWidget*>& controls, QObject* parent);

    // The captions, the home anchor and the search example; before the controls are placed.
    void ShowCaptions();
    // After the controls are placed: a top button without a catalogue entry would do nothing.
    void HideUnused();

private:
    void OnTopButton(int index);
    void OnHomeLink();
    void OnSearch();

    const ProfileCatalogue& m_catalogue;
    const CLanguagePack& m_texts;
    const std::map<int, QWidget*>& m_controls;
};
