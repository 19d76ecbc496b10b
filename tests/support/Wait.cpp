/*
 * Polls a condition against the one hang limit, checking it before any pause so that a condition
 * already true returns at once.
 */
#include "support/Wait.h"

#include <thread>

bool WaitUntil(const std::function<bool()>& condition, const std::function<void()>& between) {
    const auto limit = std::chrono::steady_clock::now() + kHungTestLimit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit) {
            return false;
        }
        if (between) {
            between();
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    return true;
}
