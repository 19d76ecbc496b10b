#include "engine/EngineObjects.h"

#include "engine/AppSettings.h"
#include "media/MediaProbe.h"
#include "mvutil/CSimpleLogger.h"
#include "profiles/ProfileCatalogue.h"

EngineObjects::EngineObjects() {
    CSimpleLogger::GetInstance();
    MediaProbe::GetInstance()->Initialise();
    // The window and the CLI give every probe the time the user set.
    MediaProbe::SetDefaultDeadlineMs(AppSettings::GetRunSettings().probeDeadlineMs);
    ProfileCatalogue::GetInstance();
}

EngineObjects::~EngineObjects() {
    ProfileCatalogue::Release();
    MediaProbe::Release();
    CSimpleLogger::Release();
}
