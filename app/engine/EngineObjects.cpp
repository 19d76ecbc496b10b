#include "engine/EngineObjects.h"

#include "media/MediaProbe.h"
#include "mvutil/CSimpleLogger.h"
#include "profiles/ProfileCatalogue.h"

EngineObjects::EngineObjects() {
    CSimpleLogger::GetInstance();
    MediaProbe::GetInstance()->Initialise();
    ProfileCatalogue::GetInstance();
}

EngineObjects::~EngineObjects() {
    ProfileCatalogue::Release();
    MediaProbe::Release();
    CSimpleLogger::Release();
}
