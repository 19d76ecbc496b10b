/*
 * Checks an XML profile catalogue and, once it passes, writes its scrambled form through
 * CEncodeProxy, turning the reader's, loader's and proxy's outcomes into one Result. Check reads
 * the file under the scrambler's size cap and loads it into a ProfileCatalogue. It then warns
 * about repeated titles among the raw pfile items and tests each loaded profile's values. Encode
 * scrambles only when Check returns Ok, and EncodeReporting hands every collected message to the
 * caller's callbacks. Warnings never stop encoding; any error does.
 */
#include "profiles/CatalogueFile.h"

#include <set>

#include "mvutil/CEncodeProxy.h"
#include "mvutil/CFileUtil.h"
#include "profiles/ProfileCatalogue.h"
#include "profiles/ProfileValueCheck.h"
#include "profiles/XmlDocument.h"

namespace {

using Result = CatalogueFile::Result;

// Why a plain file was not read.
Result FromReadResult(CFileUtil::ReadResult read) {
    // Only a non-regular file and an oversized one have their own results; every other read
    // outcome becomes NotXml.
    switch (read) {
        case CFileUtil::ReadResult::NotRegular:
            return Result::NotAFile;
        case CFileUtil::ReadResult::TooLarge:
            return Result::TooLarge;
        default:
            return Result::NotXml;
    }
}

Result FromDecodeResult(CEncodeProxy::Result decoded) {
    switch (decoded) {
        case CEncodeProxy::Result::Ok:
            return Result::Ok;
        case CEncodeProxy::Result::NotRegularFile:
            return Result::NotAFile;
        case CEncodeProxy::Result::TooLarge:
            return Result::TooLarge;
        // Every other decode outcome becomes NotScrambled.
        default:
            return Result::NotScrambled;
    }
}

}  // namespace

CatalogueFile::Result CatalogueFile::Check(const std::string& xmlPath, int& profileCount,
                                           std::vector<std::string>& warnings,
                                           std::vector<std::string>& errors) {
    // Cleared first, so every early return reports no profiles; only the Ok path sets it.
    profileCount = 0;
    XmlDocument document;
    if (!document.OpenFile(xmlPath, CEncodeProxy::kMaxFileSize)) {
        return FromReadResult(document.GetReadResult());
    }
    ProfileCatalogue catalogue;
    const ProfileCatalogue::LoadResult loaded = catalogue.Load(document);
    // A bad rename postfix is the one load failure with its own message, and it counts as a bad
    // value; any other load failure is reported as WrongRoot.
    if (loaded == ProfileCatalogue::LoadResult::BadRenamePostfix) {
        errors.push_back(ProfileCatalogue::Describe(loaded));
        return Result::BadValue;
    }
    if (loaded != ProfileCatalogue::LoadResult::Ok) {
        return Result::WrongRoot;
    }
    // The program keeps the first profile of a title and drops the others with only a log line.
    std::set<std::string> seen;
    const XmlNode pfile = document.FindChild(document.FirstChild(XmlNode()), "pfile");
    // A catalogue without a pfile element scans nothing here, since the condition tests pfile
    // before each item.
    for (XmlNode item = document.FirstChild(pfile); !pfile.empty() && item;
         item = document.NextSibling(item)) {
        const std::string title = document.GetAttribute(item, "title");
        // The insert runs only for item elements; for titles A, B, A, only the third is warned
        // about.
        if (document.NodeName(item) == "item" && !seen.insert(title).second) {
            warnings.push_back("profile \"" + title + "\" repeats a title and is ignored");
        }
    }
    std::vector<std::string> titles;
    catalogue.GetTitles(titles);
    for (const std::string& title : titles) {
        // A missing extension only warns; it does not stop encoding.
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
    // All profiles are checked before this point, so the caller sees every bad value at once
    // rather than only the first.
    if (!errors.empty()) {
        return Result::BadValue;
    }
    // Counts the loaded titles, not the pfile items scanned above.
    profileCount = static_cast<int>(titles.size());
    return Result::Ok;
}

CatalogueFile::Result CatalogueFile::Encode(const std::string& xmlPath,
                                            const std::string& scrambledPath, int& profileCount,
                                            std::vector<std::string>& warnings,
                                            std::vector<std::string>& errors) {
    const Result checked = Check(xmlPath, profileCount, warnings, errors);
    if (checked != Result::Ok) {
        return checked;
    }
    CEncodeProxy proxy;
    // Any proxy failure, whatever its cause, is reported as CannotWrite.
    return proxy.Encode(xmlPath, scrambledPath) == CEncodeProxy::Result::Ok ? Result::Ok
                                                                            : Result::CannotWrite;
}

CatalogueFile::Result CatalogueFile::EncodeReporting(const std::string& xmlPath,
                                                     const std::string& scrambledPath,
                                                     int& profileCount, const Report& warning,
                                                     const Report& failure) {
    std::vector<std::string> warnings;
    std::vector<std::string> errors;
    const Result result = Encode(xmlPath, scrambledPath, profileCount, warnings, errors);
    for (const std::string& text : warnings) {
        warning(xmlPath, text);
    }
    for (const std::string& text : errors) {
        failure(xmlPath, text);
    }
    if (result != Result::Ok) {
        // The summary names the scrambled path only when writing failed; every other result is
        // about the XML file, and a BadValue summary follows its per-profile errors.
        failure(result == Result::CannotWrite ? scrambledPath : xmlPath, Describe(result));
    }
    return result;
}

CatalogueFile::Result CatalogueFile::Decode(const std::string& scrambledPath, std::string& xml) {
    return FromDecodeResult(CEncodeProxy().Decode(scrambledPath, xml));
}

const char* CatalogueFile::Describe(Result result) {
    switch (result) {
        case Result::Ok:
            return "done";
        case Result::NotXml:
            return "not a readable, well-formed XML file";
        case Result::WrongRoot:
            return "the root element must be <config>";
        case Result::CannotWrite:
            return "the scrambled file cannot be written";
        case Result::NotScrambled:
            return "not a readable scrambled file";
        case Result::NotAFile:
            return "not a regular file";
        case Result::TooLarge:
            return "larger than a catalogue may be (16 MiB)";
        case Result::BadValue:
            return "a profile holds a value the encoder would refuse";
    }
    // Reached only for a value that none of the cases names.
    return "failed";
}
