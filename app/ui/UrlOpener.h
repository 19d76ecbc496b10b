#pragma once

#include <string>

// Opens a web address or a local file with the desktop's default program. Every link of the
// window is opened through Current(), so a test can put a recording opener in its place.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;

    // False when no program took the target (none is registered for it, or it failed to
    // start); the caller says so where the user asked for it.
    virtual bool Open(const std::string& target) = 0;

    // The desktop opener unless another one was put in its place.
    static UrlOpener& Current();
    // Makes opener the current one; nullptr brings back the desktop opener. The caller keeps
    // ownership and must replace it again before destroying it.
    static void Replace(UrlOpener* opener);
};
