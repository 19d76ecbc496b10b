#pragma once

#include <string>

#include "encoder/StopSource.h"
#include "mvutil/CRegUtil.h"

// The shared stop value: OptCode in the registry store, under the registry path that the
// program folder's config file names. A change to "q" while this program runs asks for a stop;
// a "q" that was there already when it started (left behind by an earlier stop) does not.
class OptCodeStop : public StopSource {
public:
    // Reads the registry path once, as the config file is prepared outside the program and
    // never changes while it runs, and the value as it stands at the start.
    OptCodeStop();
    bool IsStopRequested() override;

private:
    std::string ReadValue() const;

    std::string m_regPath;
    CRegUtil m_registry;
    std::string m_last;
    bool m_stopped = false;
};
