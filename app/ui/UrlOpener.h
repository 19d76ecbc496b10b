#pragma once

#include <string>

// Opens a web address or a local file with the desktop's default program. Every link of the
// window is opened through Current(), so a test can put a recording opener in its place.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;

    // The outcome is not reported: a target that cannot be opened simply stays unopened.
    virtual void Open(const std::string& target) = 0;

    // The desktop opener unless another one was put in its place.
    static UrlOpener& Current();
    // Makes opener the current one; nullptr brings back the desktop opener. The caller keeps
    // ownership and must replace it again before destroying it.
    static void Replace(UrlOpener* opener);
};
