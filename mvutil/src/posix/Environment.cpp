#include "posix/Environment.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace mvutil::posix {

std::string GetVariable(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

std::string HomeDirectory() {
    const std::string home = GetVariable("HOME");
    if (!home.empty()) {
        return home;
    }
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr) {
        return found->pw_dir;
    }
    return {};
}

std::string XdgDirectory(const char* variable, const char* homeFallback) {
    const std::string value = GetVariable(variable);
    if (!value.empty() && value.front() == '/') {
        return value;
    }
    return HomeDirectory() + "/" + homeFallback;
}

}  // namespace mvutil::posix
