#pragma once

#include <string>

// Path texts as the library spells them: UTF-8 bytes with "/" as the only separator. The one
// place that knows that the root's folder is "/" and that a name joins the root without a
// second slash; CFileUtil exports these to the other layers.
namespace mvutil::path {

// The folder part of a path: "." when there is no slash, "/" for a name directly under the root.
inline std::string Parent(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The name part of a path: everything after the last slash.
inline std::string Name(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The name inside the folder; the root gives "/name".
inline std::string Join(const std::string& folder, const std::string& name) {
    return (folder == "/" ? std::string() : folder) + "/" + name;
}

}  // namespace mvutil::path
