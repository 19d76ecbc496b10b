#pragma once

#include "engine/EngineObjects.h"

// The window program's process-wide objects: the engine's, then the language pack and the
// window layout; released in reverse order when the owner goes, after the main window.
class WindowObjects {
public:
    WindowObjects();
    ~WindowObjects();
    WindowObjects(const WindowObjects&) = delete;
    WindowObjects& operator=(const WindowObjects&) = delete;

private:
    EngineObjects m_engine;
};
