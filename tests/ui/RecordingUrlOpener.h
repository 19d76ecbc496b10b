#pragma once

#include <string>
#include <vector>

#include "ui/UrlOpener.h"

// Takes the desktop opener's place while it lives and records every target instead of
// opening it.
class RecordingUrlOpener : public UrlOpener {
public:
    RecordingUrlOpener() { UrlOpener::Replace(this); }
    ~RecordingUrlOpener() override { UrlOpener::Replace(nullptr); }
    RecordingUrlOpener(const RecordingUrlOpener&) = delete;
    RecordingUrlOpener& operator=(const RecordingUrlOpener&) = delete;

    bool Open(const std::string& target) override {
        opened.push_back(target);
        return opens;
    }

    std::vector<std::string> opened;
    // What Open answers: false stands for a desktop with no program for the target.
    bool opens = true;
};
