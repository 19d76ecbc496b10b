#include "profiles/CatalogueFile.h"

#include <set>

#include "mvutil/CEncodeProxy.h"
#include "mvutil/CFileUtil.h"
#include "profiles/ProfileCatalogue.h"
#include "profiles/ProfileValueCheck.h"
#include "profiles/XmlDocument.h"

namespace {

// A plain file's read result (CFileUtil::READ_).
int FromReadResult(int read) {
    switch (read) {
        case CFileUtil::READ_NOT_REGULAR:
            return CatalogueFile::NOT_A_FILE;
        case CFileUtil::READ_TOO_LARGE:
            return CatalogueFile::TOO_LARGE;
        default:
            return CatalogueFile::NOT_XML;
    }
}

// A scrambled file's read result (CEncodeProxy).
int FromDecodeResult(int decoded) {
    switch (decoded) {
        case CEncodeProxy::kOk:
            return CatalogueFile::OK;
        case CEncodeProxy::kNotRegularFile:
            return CatalogueFile::NOT_A_FILE;
        case CEncodeProxy::kTooLarge:
            return CatalogueFile::TOO_LARGE;
        default:
            return CatalogueFile::NOT_SCRAMBLED;
    }
}

}  // namespace

int CatalogueFile::Check(const std::string& xmlPath, int& profileCount,
                         std::vector<std::string>& warnings, std::vector<std::string>& errors) {
    profileCount = 0;
    XmlDocument document;
    if (!document.OpenFile(xmlPath, CEncodeProxy::kMaxFileSize)) {
        return FromReadResult(document.GetReadResult());
    }
    ProfileCatalogue catalogue;
    if (catalogue.Load(document) != ProfileCatalogue::LoadResult::Ok) {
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
        ProfileParameters record;
        catalogue.FillParameters(title, record);
        const std::string problem = ProfileValueCheck::Check(record);
        if (!problem.empty()) {
            errors.push_back("profile \"" + title + "\": " + problem);
        }
    }
    if (!errors.empty()) {
        return BAD_VALUE;
    }
    profileCount = static_cast<int>(titles.size());
    return OK;
}

int CatalogueFile::Encode(const std::string& xmlPath, const std::string& scrambledPath,
                          int& profileCount, std::vector<std::string>& warnings,
                          std::vector<std::string>& errors) {
    const int checked = Check(xmlPath, profileCount, warnings, errors);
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
    std::vector<std::string> errors;
    const int result = Encode(xmlPath, scrambledPath, profileCount, warnings, errors);
    for (const std::string& text : warnings) {
        warning(xmlPath, text);
    }
    for (const std::string& text : errors) {
        failure(xmlPath, text);
    }
    if (result != OK) {
        failure(result == CANNOT_WRITE ? scrambledPath : xmlPath, DescribeResult(result));
    }
    return result;
}

int CatalogueFile::Decode(const std::string& scrambledPath, std::string& xml) {
    CEncodeProxy proxy;
    const int decoded = proxy.Decode(scrambledPath, xml);
    return FromDecodeResult(decoded);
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
        case NOT_A_FILE:
            return "not a regular file";
        case TOO_LARGE:
            return "larger than a catalogue may be (16 MiB)";
        case BAD_VALUE:
            return "a profile holds a value the encoder would refuse";
        default:
            return "failed";
    }
}
