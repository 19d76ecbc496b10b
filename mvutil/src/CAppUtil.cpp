#include "mvutil/CAppUtil.h"

#include "posix/FileSystem.h"

std::string CAppUtil::GetAppPath() {
    const std::string exe = mvutil::posix::ExecutablePath();
    const auto slash = exe.rfind('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash);
}
