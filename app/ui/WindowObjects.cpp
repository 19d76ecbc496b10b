/*
 * The constructor calls GetInstance only to create the two singletons; it discards the results.
 */
#include "ui/WindowObjects.h"

#include "mvutil/CLanguagePack.h"
#include "ui/SkinLayout.h"

WindowObjects::WindowObjects() {
    CLanguagePack::GetInstance();
    SkinLayout::GetInstance();
}

WindowObjects::~WindowObjects() {
    SkinLayout::Release();
    CLanguagePack::Release();
}
