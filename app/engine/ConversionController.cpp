#include "engine/ConversionController.h"

#include "contract/EncoderContract.h"
#include "media/MediaProbe.h"
#include "mvutil/CRegUtil.h"
#include "mvutil/CSimpleLogger.h"
#include "mvutil/TimeBean.h"
#include "profiles/ProfileCatalogue.h"

namespace {

std::string Today() {
    return TimeBean().GetDateString();
}

}  // namespace

ConversionController::ConversionController()
    : m_registryPath(EncoderContract::DEFAULT_REGPATH), m_today(Today) {
    MediaProbe::GetInstance()->Initialise();
}

ConversionController::~ConversionController() {
    // Before the logger goes: a run still going is asked to stop and ends on its own thread,
    // which from now on logs nothing.
    m_runner.ReleaseRuns();
    m_progress.reset();
    CSimpleLogger::Release();
    MediaProbe::Release();
}

void ConversionController::SetRegistryPath(const std::string& path) {
    m_registryPath = path.empty() ? std::string(EncoderContract::DEFAULT_REGPATH) : path;
}

int ConversionController::Convert(const std::string& sourcePath, std::string& outputPath,
                                  const std::string& profileTitle, int renameIfExists) {
    // The shared value says "go on"; a stop that anyone writes from now on is a change the
    // encoder sees. A run of this controller still going is stopped through its own input,
    // and ends on its own thread.
    SetOptCode(std::string(EncoderContract::OPTCODE_GO_ON));
    RequestStop();

    const ProfileParameters parameters =
        MakeParameters(*ProfileCatalogue::GetInstance(), profileTitle, renameIfExists);
    m_progress = std::make_shared<ConversionProgress>();
    return m_runner.Start(sourcePath, outputPath, parameters, m_progress);
}

ProfileParameters ConversionController::MakeParameters(const ProfileCatalogue& catalogue,
                                                       const std::string& profileTitle,
                                                       int renameIfExists) {
    ProfileParameters parameters;
    catalogue.FillParameters(profileTitle, parameters);
    parameters.renameIfExists = renameIfExists;
    parameters.renamePostfix = catalogue.GetRenamePostfix();
    return parameters;
}

int ConversionController::RequestStop() {
    m_runner.RequestStop();
    return 0;
}

bool ConversionController::WaitForRun(int timeoutMs) {
    return m_runner.WaitForWorker(timeoutMs);
}

void ConversionController::SetRunEndedCallback(std::function<void()> callback) {
    m_runner.SetRunEndedCallback(std::move(callback));
}

int ConversionController::ShouldOfferUpdate(std::string& url) const {
    const std::string stored =
        CRegUtil().GetCStringRegSZValue(HKEY_CURRENT_USER, m_registryPath, "LastUpdateDate");
    if (stored == m_today()) {
        return 0;
    }
    url = ProfileCatalogue::GetInstance()->GetUpdateUrl();
    return 1;
}

void ConversionController::MarkUpdateOffered() {
    CRegUtil().SaveCStringRegSZValue(HKEY_CURRENT_USER, m_registryPath, "LastUpdateDate",
                                     m_today());
}

int ConversionController::SetOptCode(const std::string& value) {
    return CRegUtil().SaveCStringRegSZValue(
        HKEY_CURRENT_USER, m_registryPath, std::string(EncoderContract::OPTCODE_VALUE_NAME), value);
}

void ConversionController::SetDateSource(DateSource source) {
    m_today = source ? std::move(source) : DateSource(Today);
}
