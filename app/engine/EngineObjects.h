#pragma once

// The process-wide objects of a program built on the engine (the window and the command
// line), created in one place and released in reverse order when the owner goes: the logger,
// the media-library support object (prepared for probing) and the profile catalogue. Code
// reaches each through its class's GetInstance; only this owner calls Release. One owner per
// program, created first in main and destroyed last, after every thread that logs has ended.
class EngineObjects {
public:
    EngineObjects();
    ~EngineObjects();
    EngineObjects(const EngineObjects&) = delete;
    EngineObjects& operator=(const EngineObjects&) = delete;
};
