#pragma once

#include <functional>
#include <string>

#include "engine/JobStore.h"

// The window's kept jobs: a value under the program's registry path in the settings store,
// changed in one transaction of the store.
class SettingsJobStore : public JobStore {
public:
    explicit SettingsJobStore(std::string registryPath) : m_registryPath(std::move(registryPath)) {}

protected:
    std::string Read() const override;
    void Update(const std::function<std::string(const std::string&)>& change) override;

private:
    std::string m_registryPath;
};
