#include "cli/CliVerbs.h"

#include <ostream>
#include <vector>

#include "cli/ConversionRequest.h"
#include "cli/ProbeReport.h"
#include "engine/EncoderProcess.h"
#include "media/MediaInfo.h"
#include "media/MediaProbe.h"
#include "mvutil/CFileUtil.h"
#include "profiles/CatalogueFile.h"
#include "profiles/ProfileCatalogue.h"
#include "profiles/ProfileValueCheck.h"

namespace {

constexpr const char* kPrefix = "morvane-cli: ";
constexpr std::size_t kSuggestedTitles = 5;

}  // namespace

int CliVerbs::Profiles(const ProfileCatalogue& catalogue, std::ostream& out, std::ostream& err) {
    std::vector<std::string> titles;
    catalogue.GetTitles(titles);
    if (titles.empty()) {
        err << kPrefix << "the catalogue " << ProfileCatalogue::GetDefaultPath()
            << " is missing, unreadable or holds no profiles\n";
        return EXIT_FAILED;
    }
    for (const std::string& title : titles) {
        out << title << "\n";
    }
    return EXIT_OK;
}

int CliVerbs::Probe(const std::string& sourcePath, std::ostream& out, std::ostream& err) {
    if (CFileUtil::GetIsFileExist(CFileUtil::GetFullPath(sourcePath)) != 1) {
        err << kPrefix << "no such file: " << sourcePath << "\n";
        return EXIT_USAGE;
    }
    MediaInfo info;
    const int result = MediaProbe::Probe(sourcePath, info);
    if (result != 0) {
        err << kPrefix << "cannot probe " << sourcePath << " (probe code " << result << ")\n";
        return EXIT_FAILED;
    }
    out << ProbeReport::ToJson(info) << "\n";
    return EXIT_OK;
}

int CliVerbs::Command(const ProfileCatalogue& catalogue, const std::string& profileTitle,
                      const std::string& sourcePath, const std::string& outputPath,
                      std::ostream& out, std::ostream& err) {
    ConversionRequest request(catalogue);
    const int prepared = PrepareRequest(request, profileTitle, sourcePath, outputPath, err);
    if (prepared != EXIT_OK) {
        return prepared;
    }
    std::string commandLine;
    const int result = request.BuildCommandLine(commandLine);
    if (result != 0) {
        return ReportStartFailure(result, request, err);
    }
    out << commandLine << "\n";
    return EXIT_OK;
}

int CliVerbs::CatalogueDecode(const std::string& scrambledPath, std::ostream& out,
                              std::ostream& err) {
    std::string xml;
    const int result = CatalogueFile::Decode(scrambledPath, xml);
    if (result != CatalogueFile::OK) {
        err << kPrefix << scrambledPath << ": " << CatalogueFile::DescribeResult(result) << "\n";
        return EXIT_FAILED;
    }
    out << xml;
    return EXIT_OK;
}

int CliVerbs::CatalogueEncode(const std::string& xmlPath, const std::string& scrambledPath,
                              std::ostream& err) {
    int profiles = 0;
    std::vector<std::string> warnings;
    std::vector<std::string> errors;
    const int result = CatalogueFile::Encode(xmlPath, scrambledPath, profiles, warnings, errors);
    for (const std::string& warning : warnings) {
        err << kPrefix << xmlPath << ": warning: " << warning << "\n";
    }
    for (const std::string& error : errors) {
        err << kPrefix << xmlPath << ": error: " << error << "\n";
    }
    if (result != CatalogueFile::OK) {
        const std::string& culprit =
            result == CatalogueFile::CANNOT_WRITE ? scrambledPath : xmlPath;
        err << kPrefix << culprit << ": " << CatalogueFile::DescribeResult(result) << "\n";
        return EXIT_FAILED;
    }
    err << kPrefix << "wrote " << profiles << " profiles to " << scrambledPath << "\n";
    return EXIT_OK;
}

int CliVerbs::PrepareRequest(ConversionRequest& request, const std::string& profileTitle,
                             const std::string& sourcePath, const std::string& outputPath,
                             std::ostream& err) {
    const int result = request.Prepare(profileTitle, sourcePath, outputPath);
    if (result == ConversionRequest::NO_SOURCE) {
        err << kPrefix << "no such file: " << sourcePath << "\n";
        return EXIT_USAGE;
    }
    if (result == ConversionRequest::UNKNOWN_PROFILE) {
        const std::vector<std::string> nearest = request.SuggestTitles(kSuggestedTitles);
        if (nearest.empty()) {
            err << kPrefix << "no profile is called \"" << profileTitle << "\": the catalogue "
                << ProfileCatalogue::GetDefaultPath() << " holds none\n";
            return EXIT_USAGE;
        }
        err << kPrefix << "no profile is called \"" << profileTitle << "\"; the nearest are:\n";
        for (const std::string& title : nearest) {
            err << "  " << title << "\n";
        }
        err << "(\"morvane-cli profiles\" lists them all)\n";
        return EXIT_USAGE;
    }
    return EXIT_OK;
}

int CliVerbs::ReportStartFailure(int result, const ConversionRequest& request, std::ostream& err) {
    switch (result) {
        case EncoderProcess::START_NO_AUDIO:
            err << kPrefix << "the profile \"" << request.GetProfileTitle()
                << "\" needs a sound track, and " << request.GetSourcePath()
                << " has none that can be decoded\n";
            return EXIT_USAGE;
        case EncoderProcess::START_BAD_PROFILE:
            err << kPrefix << "the profile \"" << request.GetProfileTitle()
                << "\" cannot be run: " << ProfileValueCheck::Check(request.MakeParameters())
                << "\n";
            return EXIT_USAGE;
        case EncoderProcess::START_NO_VIDEO:
            err << kPrefix << "the profile \"" << request.GetProfileTitle()
                << "\" needs a picture, and " << request.GetSourcePath()
                << " has no video stream that can be decoded\n";
            return EXIT_USAGE;
        default:
            err << kPrefix << "cannot read " << request.GetSourcePath()
                << " as a media file (probe code " << result << ")\n";
            return EXIT_FAILED;
    }
}
