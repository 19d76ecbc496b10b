#include "engine/ConversionController.h"

#include "contract/EncoderContract.h"
#include "media/MediaProbe.h"
#include "mvutil/CRegUtil.h"
#include "mvutil/CSimpleLogger.h"
#include "mvutil/TimeBean.h"
#include "profiles/ProfileCatalogue.h"

namespace {

// How long an encoder asked to stop may take before it is terminated; the encoder reacts to
// "q" within a quarter of a second and then finalises its output.
constexpr int kStopGraceMs = 10000;

std::string Today() {
    return TimeBean().GetDateString();
}

}  // namespace

ConversionController::ConversionController()
    : m_registryPath(EncoderContract::DEFAULT_REGPATH), m_today(Today) {
    MediaProbe::GetInstance()->Initialise();
}

ConversionController::~ConversionController() {
    // Only a run of this controller is stopped: every window of the user shares OptCode, so an
    // idle window closing must not stop another window's encoder.
    if (m_runner.IsWorkerRunning()) {
        SetOptCode(std::string(EncoderContract::OPTCODE_STOP));
        m_runner.RequestStop();
    }
    m_runner.WaitForWorker(kStopGraceMs);
    m_progress.reset();
    CSimpleLogger::Release();
    MediaProbe::Release();
}

void ConversionController::SetRegistryPath(const std::string& path) {
    m_registryPath = path.empty() ? std::string(EncoderContract::DEFAULT_REGPATH) : path;
}

int ConversionController::Convert(const std::string& sourcePath, std::string& outputPath,
                                  const std::string& profileTitle, int renameIfExists) {
    // A run still going is stopped first, and its encoder must have ended before OptCode goes
    // back to "c", or it could miss the "q".
    if (m_runner.IsWorkerRunning()) {
        RequestStop();
    }
    m_runner.WaitForWorker(kStopGraceMs);
    SetOptCode(std::string(EncoderContract::OPTCODE_GO_ON));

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
    SetOptCode(std::string(EncoderContract::OPTCODE_STOP));
    m_runner.RequestStop();
    return 0;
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
