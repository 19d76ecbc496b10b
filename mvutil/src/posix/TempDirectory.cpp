#include "posix/TempDirectory.h"

#include <cstdlib>

namespace mvutil::posix {

std::string MakePrivateTempDirectory(const std::string& prefix) {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = (base != nullptr && *base != '\0') ? base : "/tmp";
    pattern += "/" + prefix + "XXXXXX";
    return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

}  // namespace mvutil::posix
