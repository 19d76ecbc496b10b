#include "profiles/CatalogueFile.h"

#include <set>

#include "mvutil/CEncodeProxy.h"
#include "profiles/ProfileCatalogue.h"
#include "profiles/XmlDocument.h"

int CatalogueFile::Check(const std::string& xmlPath, int& profileCount,
                         std::vector<std::string>& warnings) {
    profileCount = 0;
    XmlDocument document;
    if (!document.OpenFile(xmlPath)) {
        return NOT_XML;
    }
    ProfileCatalogue catalogue;
    if (catalogue.Load(document) != ProfileCatalogue::LOAD_OK) {
        return WRONG_ROOT;
    }
    // The program keeps the first profile of a title and drops the others with only a log line.
    std::set<std::string> seen;
    const XmlNode pfile = document.FindChild(document.FirstChild(XmlNode()), "pfile");
    for (XmlNode item = document.FirstChild(pfile); !pfile.empty() && item;
         item = document.NextSibling(item)) {
        const std::string title = document.GetAttribute(item, "title");
        if (document.NodeName(item) == "item" && !seen.insert(title).second) {
            warnings.push_back("profile \"" + title + "\" repeats a title and is ignored");
        }
    }
    std::vector<std::string> titles;
    catalogue.GetTitles(titles);
    for (const std::string& title : titles) {
        if (catalogue.GetItemParameter(title, "extension").empty()) {
            warnings.push_back("profile \"" + title + "\" has no extension");
        }
    }
    profileCount = static_cast<int>(titles.size());
    return OK;
}

int CatalogueFile::Encode(const std::string& xmlPath, const std::string& scrambledPath,
                          int& profileCount, std::vector<std::string>& warnings) {
    const int checked = Check(xmlPath, profileCount, warnings);
    if (checked != OK) {
        return checked;
    }
    CEncodeProxy proxy;
    return proxy.Encode(xmlPath, scrambledPath) == CEncodeProxy::kOk ? OK : CANNOT_WRITE;
}

int CatalogueFile::EncodeReporting(const std::string& xmlPath, const std::string& scrambledPath,
                                   int& profileCount, const Report& warning,
                                   const Report& failure) {
    std::vector<std::string> warnings;
    const int result = Encode(xmlPath, scrambledPath, profileCount, warnings);
    for (const std::string& text : warnings) {
        warning(xmlPath, text);
    }
    if (result != OK) {
        failure(result == CANNOT_WRITE ? scrambledPath : xmlPath, DescribeResult(result));
    }
    return result;
}

int CatalogueFile::Decode(const std::string& scrambledPath, std::string& xml) {
    CEncodeProxy proxy;
    return proxy.Decode(scrambledPath, xml) == CEncodeProxy::kOk ? OK : NOT_SCRAMBLED;
}

std::string CatalogueFile::DescribeResult(int result) {
    switch (result) {
        case OK:
            return "done";
        case NOT_XML:
            return "not a readable, well-formed XML file";
        case WRONG_ROOT:
            return "the root element must be <config>";
        case CANNOT_WRITE:
            return "the scrambled file cannot be written";
        case NOT_SCRAMBLED:
            return "not a readable scrambled file";
        default:
            return "failed";
    }
}
