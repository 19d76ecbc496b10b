#pragma once

#include <memory>
#include <string>

class ScopedEnv;

// A locale whose decimal mark is "," (de_DE.UTF-8), as a window toolkit switches to for a
// German user. When the system has none installed, glibc's localedef builds one, once per test
// program, into a private folder that LOCPATH then names.
class CommaLocale {
public:
    static constexpr const char* kName = "de_DE.UTF-8";

    // The folder to give as LOCPATH: empty when the system's own locale serves. False (with a
    // test failure) when no such locale can be had.
    static bool Prepare(std::string& localePath);
};

// Switches the whole process (LC_ALL) to the comma locale for the life of the object, as the
// toolkit does at start-up, and back afterwards. Active() tells whether the switch took.
class ScopedCommaLocale {
public:
    ScopedCommaLocale();
    ~ScopedCommaLocale();
    ScopedCommaLocale(const ScopedCommaLocale&) = delete;
    ScopedCommaLocale& operator=(const ScopedCommaLocale&) = delete;

    bool Active() const { return m_active; }

private:
    std::string m_previous;
    std::unique_ptr<ScopedEnv> m_localePath;
    bool m_active = false;
};

// Whether the process's C library now writes "," as its decimal mark.
bool DecimalMarkIsComma();
