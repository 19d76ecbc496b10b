#pragma once

#include <string>

#include "mvutil/Export.h"

// Where the program and its user's folders are.
class MVUTIL_API CAppUtil {
public:
    // The folder of the running executable (the program folder), without a trailing "/".
    static std::string GetAppPath();
};
