#pragma once

#include <chrono>
#include <functional>

// Waiting for something the code under test brings about. The one limit is far beyond any wait a
// working run needs on a loaded machine: it only ends a test that hangs, with a failure at the
// wait that never ended, and no test checks it.
inline constexpr std::chrono::seconds kHungTestLimit{120};

// Looks at the condition until it holds, running `between` between two looks (a window test
// handles its events there; without it the thread pauses a few milliseconds). False when the
// limit passed first.
bool WaitUntil(const std::function<bool()>& condition, const std::function<void()>& between = {});
