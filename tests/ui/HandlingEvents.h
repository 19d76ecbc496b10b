#pragma once

#include <QTest>

#include <functional>

#include "support/Wait.h"

// WaitUntil for a window test: the window's events are handled between two looks, so the
// window's timers and queued signals bring the condition about.
inline bool WaitHandlingEvents(const std::function<bool()>& condition) {
    return WaitUntil(condition, [] { QTest::qWait(5); });
}
