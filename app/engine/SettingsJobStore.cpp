#include "engine/SettingsJobStore.h"

#include "mvutil/CRegUtil.h"

namespace {

// The value the unfinished jobs are kept in, under the program's registry path.
constexpr const char* kKeptValue = "QueueRows";

}  // namespace

std::string SettingsJobStore::Read() const {
    return CRegUtil().GetCStringRegSZValue(HKEY_CURRENT_USER, m_registryPath, kKeptValue);
}

void SettingsJobStore::Update(const std::function<std::string(const std::string&)>& change) {
    CRegUtil().UpdateCStringRegSZValue(HKEY_CURRENT_USER, m_registryPath, kKeptValue, change);
}
