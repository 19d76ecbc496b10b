#pragma once

#include <string>

#include "encoder/StopSource.h"
#include "mvutil/CRegUtil.h"

// The engine's stop value: OptCode in the registry store, under the registry path that the
// program folder's config file names, asks for a stop when it reads "q".
class OptCodeStop : public StopSource {
public:
    // Reads the registry path once: the config file is prepared outside the program and never
    // changes while it runs.
    OptCodeStop();
    bool IsStopRequested() override;

private:
    std::string m_regPath;
    CRegUtil m_registry;
};
