#include "posix/TempDirectory.h"

#include "posix/Environment.h"

#include <cstdlib>

namespace mvutil::posix {

std::string MakePrivateTempDirectory(const std::string& prefix) {
    const std::string base = GetVariable("TMPDIR");
    std::string pattern = base.empty() ? "/tmp" : base;
    pattern += "/" + prefix + "XXXXXX";
    return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

}  // namespace mvutil::posix
