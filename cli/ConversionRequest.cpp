#include "cli/ConversionRequest.h"

#include "cli/TitleMatcher.h"
#include "engine/ConversionController.h"
#include "engine/OutputPathProposal.h"
#include "engine/RunPreparation.h"
#include "mvutil/CFileUtil.h"
#include "profiles/ProfileCatalogue.h"

ConversionRequest::ConversionRequest(const ProfileCatalogue& catalogue) : m_catalogue(catalogue) {}

int ConversionRequest::Prepare(const std::string& profileTitle, const std::string& sourcePath,
                               const std::string& outputPath) {
    m_profileTitle = profileTitle;
    m_sourcePath = CFileUtil::GetFullPath(sourcePath);
    m_outputPath = CFileUtil::GetFullPath(outputPath);
    if (CFileUtil::GetIsFileExist(m_sourcePath) != 1) {
        return NO_SOURCE;
    }
    if (m_catalogue.FindItem(profileTitle) == nullptr) {
        return UNKNOWN_PROFILE;
    }
    const bool folderOnly = !m_outputPath.empty() && CFileUtil::GetIsDirectoryExist(m_outputPath);
    if (m_outputPath.empty() || folderOnly) {
        // The proposal takes the folder of the output text, so a folder is given with a slash.
        m_outputPath = OutputPathProposal::MakeOutputPath(
            m_sourcePath, folderOnly ? m_outputPath + "/" : std::string(),
            m_catalogue.GetItemParameter(profileTitle, "extension"), m_catalogue.GetRenamePostfix(),
            m_catalogue.GetDefaultOutputFolder());
    }
    return OK;
}

ProfileParameters ConversionRequest::MakeParameters() const {
    return ConversionController::MakeParameters(m_catalogue, m_profileTitle, 1);
}

int ConversionRequest::BuildCommandLine(std::string& commandLine) {
    double duration = 0.0;
    return RunPreparation::Prepare(m_sourcePath, m_outputPath, MakeParameters(), commandLine,
                                   duration);
}

std::vector<std::string> ConversionRequest::SuggestTitles(std::size_t count) const {
    std::vector<std::string> titles;
    m_catalogue.GetTitles(titles);
    return TitleMatcher::FindNearest(m_profileTitle, titles, count);
}
