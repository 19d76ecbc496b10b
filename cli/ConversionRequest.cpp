/*
 * Turns the command line's profile name, source and output into a checked conversion, in the order
 * the window follows. Prepare resets its state, makes the paths absolute, checks the source and
 * resolves the profile through FindProfile. It then settles the output path and the rule for an
 * existing file. The getters, GetForeignExtension, MakeParameters, BuildCommandLine and
 * SuggestTitles read the state Prepare left, so Prepare comes first. BuildCommandLine also records
 * the size plan that GetSizePlan returns.
 */
#include "cli/ConversionRequest.h"

#include "cli/TitleMatcher.h"
#include "engine/ConversionController.h"
#include "engine/OutputPathProposal.h"
#include "engine/RunPreparation.h"
#include "mvutil/CFileUtil.h"
#include "mvutil/CStringUtil.h"
#include "profiles/ProfileCatalogue.h"

ConversionRequest::ConversionRequest(const ProfileCatalogue& catalogue) : m_catalogue(catalogue) {}

const char* ConversionRequest::Describe(Result result) {
    switch (result) {
        case Result::Ok:
            return "ready";
        case Result::NoSource:
            return "the source does not exist";
        case Result::UnknownProfile:
            return "no profile has that name";
        case Result::AmbiguousProfile:
            return "several profiles begin so";
        case Result::SourceIsFolder:
            return "the source is a folder";
        case Result::OutputExists:
            return "the output exists already";
        case Result::OutputIsSource:
            return "the output is the source itself";
        case Result::NoOutputFolder:
            return "the output folder does not exist";
        case Result::OutputFolderUnwritable:
            return "no file can be made in the output folder";
    }
    return "unknown result";
}

ConversionRequest::Result ConversionRequest::Prepare(const std::string& profileName,
                                                     const std::string& sourcePath,
                                                     const std::string& outputPath,
                                                     OutputRule rule) {
    // Earlier results are cleared, so a second Prepare never keeps a previous title or match list.
    m_profileName = profileName;
    m_profileTitle.clear();
    m_matches.clear();
    m_sourcePath = CFileUtil::GetFullPath(sourcePath);
    m_outputPath = CFileUtil::GetFullPath(outputPath);
    // Checked before existence, so a folder gets its own result instead of NoSource.
    if (CFileUtil::GetIsDirectoryExist(m_sourcePath) == 1) {
        return Result::SourceIsFolder;
    }
    if (CFileUtil::GetIsFileExist(m_sourcePath) != 1) {
        return Result::NoSource;
    }
    // The profile is resolved before the output is looked at, because a proposed name needs the
    // profile's extension.
    const Result found = FindProfile();
    if (found != Result::Ok) {
        return found;
    }
    const bool folderOnly = !m_outputPath.empty() && CFileUtil::GetIsDirectoryExist(m_outputPath);
    // The text as typed is tested. For example, "out/" where out is no folder is refused, and no
    // file is made with that name.
    if (!folderOnly && !outputPath.empty() && outputPath.back() == '/') {
        return Result::NoOutputFolder;
    }
    // A folder the user named is used or refused, never swapped for another one.
    m_folderProblem = folderOnly ? CFileUtil::GetFolderWriteError(m_outputPath) : std::string();
    if (!m_folderProblem.empty()) {
        return Result::OutputFolderUnwritable;
    }
    if (m_outputPath.empty() || folderOnly) {
        // The proposal takes the folder of the output text, so a folder is given with a slash.
        const std::string extension = m_catalogue.GetItemParameter(m_profileTitle, "extension");
        const std::string postfix = m_catalogue.GetRenamePostfix();
        m_outputPath = OutputPathProposal::MakeOutputPath(
            m_sourcePath, folderOnly ? m_outputPath + "/" : std::string(), extension, postfix,
            m_catalogue.GetDefaultOutputFolder());
        // For example, with source /m/a.mkv, proposal folder /m, extension mkv and postfix P,
        // plain is /m/a. Since /m/a.mkv is the source, the name becomes /m/aP.mkv; for extension
        // mp4 it is /m/a.mp4. Only the proposal's folder is kept.
        if (rule != PROFILE_RULE) {
            // An explicit rule needs the name a run would take whether or not it is free, so
            // that running the same command again overwrites or refuses instead of adding files.
            const std::string plain = CFileUtil::GetFileDirectory(m_outputPath) + "/" +
                                      CFileUtil::GetFileTitle(m_sourcePath);
            m_outputPath = plain + "." + extension == m_sourcePath
                               ? plain + postfix + "." + extension
                               : plain + "." + extension;
        }
    }
    // Files, not spellings: a link or a hard link to the source is the source.
    if (rule != PROFILE_RULE && (m_outputPath == m_sourcePath ||
                                 CFileUtil::GetIsSameFile(m_outputPath, m_sourcePath) == 1)) {
        return Result::OutputIsSource;
    }
    // A device, a pipe or a folder is no output at all, nor a link to one, which the run's
    // checks say.
    const CFileUtil::NameKind kind = CFileUtil::GetNameKind(m_outputPath);
    // NO_CLOBBER refuses only an existing file or link that DescribeOutputProblem finds nothing
    // wrong with. A device, pipe or folder passes here and is reported by the run's checks.
    if (rule == NO_CLOBBER && CFileUtil::DescribeOutputProblem(m_outputPath).empty() &&
        (kind == CFileUtil::NameKind::File || kind == CFileUtil::NameKind::Link)) {
        return Result::OutputExists;
    }
    // OVERWRITE maps to 0, NO_CLOBBER to kKeepExisting, and the profile's rule to 1 (a free name).
    m_renameIfExists = rule == OVERWRITE    ? 0
                       : rule == NO_CLOBBER ? ProfileParameters::kKeepExisting
                                            : 1;
    return Result::Ok;
}

ConversionRequest::Result ConversionRequest::FindProfile() {
    std::vector<std::string> titles;
    m_catalogue.GetTitles(titles);
    std::vector<TitleMatcher::Candidate> candidates;
    for (const std::string& title : titles) {
        const ProfileItem* item = m_catalogue.FindItem(title);
        // A missing item gives an empty id, so only its title can match.
        candidates.push_back({title, item != nullptr ? item->name : std::string()});
    }
    // Resolve fills m_matches. A single match becomes the title, and every outcome other than one
    // or several matches is unknown.
    switch (TitleMatcher::Resolve(m_profileName, candidates, m_matches)) {
        case TitleMatcher::ONE_MATCH:
            m_profileTitle = m_matches.front();
            return Result::Ok;
        case TitleMatcher::SEVERAL_MATCHES:
            return Result::AmbiguousProfile;
        default:
            return Result::UnknownProfile;
    }
}

std::string ConversionRequest::GetForeignExtension() const {
    const std::string wanted = m_catalogue.GetItemParameter(m_profileTitle, "extension");
    const std::string given = CFileUtil::GetFileExtension(m_outputPath);
    // An empty profile extension never counts as foreign, and case is ignored, so "MP4" matches
    // "mp4".
    return wanted.empty() || CStringUtil::ToLower(wanted) == CStringUtil::ToLower(given)
               ? std::string()
               : wanted;
}

ProfileParameters ConversionRequest::MakeParameters() const {
    ProfileParameters parameters =
        ConversionController::MakeParameters(m_catalogue, m_profileTitle, m_renameIfExists);
    // Copied in here because the controller's MakeParameters does not take the limit.
    parameters.sizeLimit = m_sizeLimit;
    return parameters;
}

int ConversionRequest::BuildCommandLine(std::string& commandLine) {
    double duration = 0.0;
    // The duration it reports is not used. The size plan is written through the pointer into
    // m_sizePlan.
    return RunPreparation::Prepare(m_sourcePath, m_outputPath, MakeParameters(), commandLine,
                                   duration, &m_sizePlan);
}

std::vector<std::string> ConversionRequest::SuggestTitles(std::size_t count) const {
    std::vector<std::string> titles;
    m_catalogue.GetTitles(titles);
    // Suggestions are measured against the name exactly as the user typed it.
    return TitleMatcher::FindNearest(m_profileName, titles, count);
}
