/*
 * Builds the process-wide catalogue and fills it from a scrambled XML document. Load clears every
 * collection and checks the root. It then walks the product, pfile, top-button and accessories
 * sections in that order, and rejects the whole content when the rename postfix is no name
 * fragment. Items go into a map keyed by title, so titles come back in byte-wise order and the
 * first item with a title wins. The lookups only read what Load filled, and a failed Load leaves
 * every collection empty.
 */
#include "profiles/ProfileCatalogue.h"

#include <algorithm>

#include "mvutil/CAppUtil.h"
#include "mvutil/CSimpleLogger.h"
#include "mvutil/CStringUtil.h"
#include "mvutil/ProcessSingleton.h"

namespace {

// The function-local static is built on the first call, so the holder exists before any
// GetInstance or Release uses it.
ProcessSingleton<ProfileCatalogue>& Instance() {
    static ProcessSingleton<ProfileCatalogue> instance;
    return instance;
}

// Unknown and empty type names fall back to a video item.
void ApplyTypeRule(const std::string& attribute, ProfileItem& item) {
    // Lower-casing first makes "Audio" and "AUDIO" both an audio item, and the lowered text
    // becomes typeName for the three named types.
    const std::string type = CStringUtil::ToLower(attribute);
    if (type == "audio") {
        item.type = PROFILE_ITEM_AUDIO;
    } else if (type == "picture") {
        item.type = PROFILE_ITEM_PICTURE;
    } else if (type == "videoonly") {
        item.type = PROFILE_ITEM_VIDEOONLY;
    } else {
        // Here typeName is set to "video" rather than taken from the attribute, so "Movie" or ""
        // still yields the lower-case name that matches the type code.
        item.typeName = "video";
        item.type = PROFILE_ITEM_VIDEO;
        return;
    }
    item.typeName = type;
}

// Calls visit for each child of the section whose name matches: exactly, or ignoring case.
template <typename Visit>
void ForEachChild(const XmlDocument& document, XmlNode section, const char* name, bool ignoreCase,
                  Visit visit) {
    // A section the document lacks arrives as an empty node and visits nothing.
    if (section.empty()) {
        return;
    }
    for (XmlNode child = document.FirstChild(section); child; child = document.NextSibling(child)) {
        const std::string childName = document.NodeName(child);
        // Only the product section passes ignoreCase, so a "Parameter" there counts, while an
        // "Item" under pfile is skipped.
        if (ignoreCase ? CStringUtil::EqualsIgnoreCase(childName, name) : childName == name) {
            visit(child);
        }
    }
}

ProfileParameter ReadParameter(const XmlDocument& document, XmlNode element) {
    return {document.GetAttribute(element, "name"), document.GetAttribute(element, "value")};
}

}  // namespace

ProfileCatalogue* ProfileCatalogue::GetInstance() {
    // The factory builds and loads the catalogue, but Load's result is dropped, so a file that
    // fails leaves an empty catalogue rather than none.
    return Instance().Get([] {
        auto catalogue = std::make_unique<ProfileCatalogue>();
        catalogue->Load(GetDefaultPath());
        return catalogue;
    });
}

void ProfileCatalogue::Release() {
    Instance().Reset();
}

std::string ProfileCatalogue::GetDefaultPath() {
    return CAppUtil::GetAppPath() + "/config/pfile.cf";
}

ProfileCatalogue::ProfileCatalogue() = default;

const char* ProfileCatalogue::Describe(LoadResult result) {
    switch (result) {
        case LoadResult::Ok:
            return "loaded";
        case LoadResult::NoDocument:
            return "the catalogue is missing, unreadable or not well-formed";
        case LoadResult::NoRoot:
            return "the catalogue has no root element";
        case LoadResult::WrongRoot:
            return "the catalogue's root element is not \"config\"";
        case LoadResult::BadRenamePostfix:
            return "the catalogue's rename postfix holds \"/\", \"..\", \"%\" or a control "
                   "character";
    }
    return "unknown result";
}

ProfileCatalogue::LoadResult ProfileCatalogue::Load(const std::string& path) {
    const XmlDocument document(path, XmlDocument::SCRAMBLED);
    return Load(document);
}

ProfileCatalogue::LoadResult ProfileCatalogue::Load(const XmlDocument& document) {
    // Clearing first means every early return below leaves an empty catalogue, never the previous
    // content mixed with a partial read.
    Clear();
    if (!document.IsLoaded()) {
        return LoadResult::NoDocument;
    }
    // Only the document's first top-level node is examined, and its name must be exactly "config"
    // in lower case.
    const XmlNode root = document.FirstChild(XmlNode());
    if (root.empty()) {
        return LoadResult::NoRoot;
    }
    if (document.NodeName(root) != "config") {
        return LoadResult::WrongRoot;
    }

    ForEachChild(
        document, document.FindChild(root, "product"), "parameter", true,
        [&](XmlNode element) { m_productParameters.push_back(ReadParameter(document, element)); });
    ForEachChild(document, document.FindChild(root, "pfile"), "item", false,
                 [&](XmlNode element) { ReadItem(document, element); });
    ForEachChild(
        document, document.FindChild(root, "top-button"), "item", false, [&](XmlNode element) {
            m_topButtons.push_back({CStringUtil::ToInt(document.GetAttribute(element, "index"), 0),
                                    CStringUtil::ToInt(document.GetAttribute(element, "name"), 0),
                                    document.GetAttribute(element, "url")});
        });
    ForEachChild(document, document.FindChild(root, "accessories"), "item", false,
                 [&](XmlNode element) {
                     // Serials count from 1 in file order, so the third accessory item gets 3.
                     const int serial = static_cast<int>(m_accessories.size()) + 1;
                     m_accessories.push_back({serial, document.GetAttribute(element, "archor"),
                                              document.GetAttribute(element, "url")});
                 });
    // The postfix is a product setting, so it can only be checked after the sections are read.
    // Failure clears everything, so a bad postfix costs the whole catalogue, not just that
    // setting. "_hd" passes, while "../x" or "a%s" fails.
    if (!IsNameFragment(GetRenamePostfix())) {
        Clear();
        return LoadResult::BadRenamePostfix;
    }
    return LoadResult::Ok;
}

bool ProfileCatalogue::IsNameFragment(const std::string& text) {
    // Bytes 0x80 and above are not counted as control characters, so UTF-8 text in a postfix is
    // kept.
    const bool control = std::any_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
    });
    return !control && text.find('/') == std::string::npos &&
           text.find("..") == std::string::npos && text.find('%') == std::string::npos;
}

void ProfileCatalogue::ReadItem(const XmlDocument& document, XmlNode element) {
    ProfileItem item;
    item.title = document.GetAttribute(element, "title");
    // Titles are compared exactly, so "MP4" and "mp4" are two items, while a repeated title skips
    // the rest of the element, parameters included.
    if (m_items.count(item.title) != 0) {
        // The first item with a title wins; the author learns of the others from the log.
        CSimpleLogger::GetInstance()->Logger("Find the duplicate item title: " + item.title,
                                             LOG_INFO, false, false);
        return;
    }
    item.name = document.GetAttribute(element, "name");
    item.index = CStringUtil::ToInt(document.GetAttribute(element, "index"), 0);
    item.metadata = document.GetAttribute(element, "metadata");
    item.description = document.GetAttribute(element, "description");
    ApplyTypeRule(document.GetAttribute(element, "type"), item);
    item.show = CStringUtil::ToBOOL(document.GetAttribute(element, "show"), 1);
    ForEachChild(document, element, "parameter", false, [&](XmlNode parameter) {
        item.parameters.push_back(ReadParameter(document, parameter));
    });
    // The title is copied before the move because item may not be read once it has been moved into
    // the map.
    const std::string title = item.title;
    m_items.emplace(title, std::move(item));
}

void ProfileCatalogue::Clear() {
    m_items.clear();
    m_productParameters.clear();
    m_accessories.clear();
    m_topButtons.clear();
}

int ProfileCatalogue::GetTitles(std::vector<std::string>& titles) const {
    // The map iterates in byte-wise key order, so "Zed" comes before "apple".
    for (const auto& entry : m_items) {
        titles.push_back(entry.first);
    }
    return 0;
}

const ProfileItem* ProfileCatalogue::FindItem(const std::string& title) const {
    const auto found = m_items.find(title);
    return found == m_items.end() ? nullptr : &found->second;
}

const TopButton* ProfileCatalogue::FindTopButton(int index) const {
    for (const TopButton& button : m_topButtons) {
        if (button.index == index) {
            return &button;
        }
    }
    return nullptr;
}

std::string ProfileCatalogue::GetProductValue(const std::string& key) const {
    return LookupProfileParameter(m_productParameters, key);
}

int ProfileCatalogue::FillParameters(const std::string& title, ProfileParameters& record) const {
    // An unknown title skips the fill entirely, so the record keeps whatever it held, including
    // values from an earlier profile.
    if (const ProfileItem* item = FindItem(title)) {
        FillProfileParameters(item->typeName, item->type, item->parameters, record);
    }
    return 0;
}

std::string ProfileCatalogue::GetItemParameter(const std::string& title,
                                               const std::string& key) const {
    const ProfileItem* item = FindItem(title);
    return item == nullptr ? std::string() : LookupProfileParameter(item->parameters, key);
}
