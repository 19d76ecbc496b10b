#pragma once

#include <cstdlib>
#include <optional>
#include <string>

// Sets (or unsets) an environment variable for the life of the object and puts the old value
// back after, whatever Set and Unset did in between.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name) {
        Save();
        Set(value);
    }
    // A null value unsets the variable.
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        Save();
        value ? Set(value) : Unset();
    }
    ~ScopedEnv() {
        if (m_old) {
            setenv(m_name, m_old->c_str(), 1);
        } else {
            unsetenv(m_name);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

    void Set(const std::string& value) { setenv(m_name, value.c_str(), 1); }
    void Unset() { unsetenv(m_name); }

private:
    void Save() {
        if (const char* old = std::getenv(m_name)) {
            m_old = old;
        }
    }

    const char* m_name;
    std::optional<std::string> m_old;
};
