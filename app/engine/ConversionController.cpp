#include "engine/ConversionController.h"

#include "contract/EncoderContract.h"
#include "engine/ConversionProgress.h"
#include "engine/EncoderProcess.h"
#include "media/MediaProbe.h"
#include "mvutil/CRegUtil.h"
#include "profiles/ProfileCatalogue.h"

ConversionController::ConversionController()
    : m_registryPath(EncoderContract::DEFAULT_REGPATH),
      m_runner(std::make_unique<EncoderProcess>()) {
    MediaProbe::GetInstance()->Initialise();
}

ConversionController::~ConversionController() {
    // A run still going is asked to stop and ends on its own thread, which from now on logs
    // nothing, so the program's owner may release the logger after this.
    m_runner->ReleaseRuns();
    m_progress.reset();
}

void ConversionController::SetRegistryPath(const std::string& path) {
    m_registryPath = path.empty() ? std::string(EncoderContract::DEFAULT_REGPATH) : path;
}

int ConversionController::Convert(const ProfileCatalogue& catalogue, const std::string& sourcePath,
                                  std::string& outputPath, const std::string& profileTitle,
                                  int renameIfExists, const MediaInfo* facts) {
    // The shared value says "go on"; a stop that anyone writes from now on is a change the
    // encoder sees. A run of this controller still going is stopped through its own input,
    // and ends on its own thread.
    SetOptCode(std::string(EncoderContract::OPTCODE_GO_ON));
    RequestStop();

    ProfileParameters parameters = MakeParameters(catalogue, profileTitle, renameIfExists);
    parameters.sizeLimit = m_sizeLimit;
    m_progress = std::make_shared<ConversionProgress>();
    return m_runner->Start(sourcePath, outputPath, parameters, m_progress, facts);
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
    m_runner->RequestStop();
    return 0;
}

bool ConversionController::WaitForRun(int timeoutMs) {
    return m_runner->WaitForWorker(timeoutMs);
}

void ConversionController::SetRunEndedCallback(std::function<void()> callback) {
    m_runner->SetRunEndedCallback(std::move(callback));
}

int ConversionController::ShouldOfferUpdate(std::string& url) const {
    return m_updateOffer.ShouldOffer(m_registryPath,
                                     ProfileCatalogue::GetInstance()->GetUpdateUrl(), url);
}

void ConversionController::MarkUpdateOffered() {
    m_updateOffer.MarkOffered(m_registryPath);
}

int ConversionController::SetOptCode(const std::string& value) {
    return CRegUtil().SaveCStringRegSZValue(
        HKEY_CURRENT_USER, m_registryPath, std::string(EncoderContract::OPTCODE_VALUE_NAME), value);
}

void ConversionController::SetDateSource(DateSource source) {
    m_updateOffer.SetDateSource(std::move(source));
}
