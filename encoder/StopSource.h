#pragma once

// Something `convert` asks, while it runs, whether it should stop.
class StopSource {
public:
    virtual ~StopSource() = default;
    virtual bool IsStopRequested() = 0;
};
