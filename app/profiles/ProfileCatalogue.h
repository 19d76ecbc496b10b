#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "profiles/AccessoryLink.h"
#include "profiles/ProfileItem.h"
#include "profiles/ProfileParameter.h"
#include "profiles/ProfileParameters.h"
#include "profiles/TopButton.h"
#include "profiles/XmlDocument.h"

// Everything the converter can produce, the product settings, the top-button targets and the
// accessory links, read from the scrambled catalogue config/pfile.cf of the program folder.
// The process-wide instance loads the file once, on first use, and is immutable afterwards; a
// file that cannot be loaded leaves an empty catalogue in which every lookup finds nothing.
class ProfileCatalogue {
public:
    // Results of Load, with their fixed values.
    enum class LoadResult : int {
        Ok = 0,
        NoDocument = -2,  // missing, unreadable or not well-formed
        NoRoot = -3,
        WrongRoot = -4,  // the root element is not "config"
        // The rename postfix is no name fragment: it holds "/", "..", "%" or a control
        // character, and would lead an output out of its folder or make it a pattern.
        BadRenamePostfix = -5,
    };
    // The result in a few words, for a message.
    static const char* Describe(LoadResult result);
    // Whether the text may end an output's title: no "/", no "..", no "%", no control character.
    static bool IsNameFragment(const std::string& text);

    // The process-wide catalogue, created and loaded from GetDefaultPath on the first call.
    static ProfileCatalogue* GetInstance();
    // Destroys the process-wide catalogue; the next GetInstance loads the file again.
    static void Release();
    // <program folder>/config/pfile.cf
    static std::string GetDefaultPath();

    // An empty catalogue; Load fills it.
    ProfileCatalogue();
    ProfileCatalogue(const ProfileCatalogue&) = delete;
    ProfileCatalogue& operator=(const ProfileCatalogue&) = delete;

    // Replaces the content with that of a scrambled catalogue file, or of an opened document.
    // Sections the document lacks contribute nothing.
    LoadResult Load(const std::string& path);
    LoadResult Load(const XmlDocument& document);

    // Appends every title, in byte-wise order; always 0.
    int GetTitles(std::vector<std::string>& titles) const;
    // The item with exactly this title, or nullptr.
    const ProfileItem* FindItem(const std::string& title) const;
    // The first button with this index in file order, or nullptr.
    const TopButton* FindTopButton(int index) const;
    const std::vector<AccessoryLink>& GetAccessories() const { return m_accessories; }
    // The first product setting named so (letter case ignored), or empty.
    std::string GetProductValue(const std::string& key) const;
    // Fills the record from the item with this exact title; an unknown title leaves it as it
    // was. Always 0.
    int FillParameters(const std::string& title, ProfileParameters& record) const;
    // The item's first parameter named so (letter case ignored); empty when title or key is
    // missing.
    std::string GetItemParameter(const std::string& title, const std::string& key) const;

    // Product settings, read from the product section at each call.
    std::string GetRenamePostfix() const;
    std::string GetExtensionFilter() const;
    std::string GetHomeUrl() const;
    std::string GetHomeAnchor() const;
    std::string GetSearchEditExample() const;
    std::string GetUpdateUrl() const;
    // Whether the extension (without its dot) is one of the permitted list, matched exactly;
    // the list "all" permits every extension.
    bool IsExtensionPermitted(const std::string& extension) const;
    // The search page for the term: the template's first "%s" replaced by the term,
    // percent-encoded.
    std::string GetOpenFailSearchUrl(const std::string& term) const;
    std::string GetConvertFailSearchUrl(const std::string& term) const;
    std::string GetSearchUrl(const std::string& term) const;
    // The folder the setting names; "%my documents%" stands for the user's documents folder.
    std::string GetDefaultInputFolder() const;
    std::string GetDefaultOutputFolder() const;

private:
    void Clear();
    void ReadItem(const XmlDocument& document, XmlNode element);
    std::string FillSearchTemplate(const char* key, const std::string& term) const;
    std::string GetFolder(const char* key) const;

    std::map<std::string, ProfileItem> m_items;
    ProfileParameterList m_productParameters;
    std::vector<AccessoryLink> m_accessories;
    std::vector<TopButton> m_topButtons;
};
