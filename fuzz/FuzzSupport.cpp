/*
 * Holds one temporary folder per process for the fuzz targets and writes inputs into it, replacing
 * any earlier file of the same name.
 */
#include "FuzzSupport.h"

#include <fstream>

#include "mvutil/CTempDirectory.h"

namespace fuzz {

const std::string& Folder() {
    static CTempDirectory folder("morvane-fuzz");
    static const std::string path = folder.GetPath();
    return path;
}

std::string WriteFile(const std::string& name, const std::string& bytes) {
    const std::string path = Folder() + "/" + name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

}  // namespace fuzz
