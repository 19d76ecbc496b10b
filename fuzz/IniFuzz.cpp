// INI reading and writing: after a write the key reads back the value written, and every other
// key of the file reads as it did before. The input is the file, then after a NUL the section,
// the key and the value to write.
#include <map>
#include <utility>

#include "FuzzSupport.h"
#include "mvutil/CProConfigUtil.h"
#include "mvutil/CStringUtil.h"

namespace {

std::string Trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    return first == std::string::npos
               ? std::string()
               : text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Every section and key name the file might hold, read naively from its lines.
std::vector<std::pair<std::string, std::string>> Names(const std::string& content) {
    std::vector<std::pair<std::string, std::string>> names;
    std::string section;
    std::size_t start = 0;
    while (start < content.size() && names.size() < 16) {
        auto stop = content.find_first_of("\r\n", start);
        if (stop == std::string::npos) {
            stop = content.size();
        }
        const std::string line = content.substr(start, stop - start);
        if (!line.empty() && line.front() == '[') {
            section = line.substr(
                1, line.find(']') == std::string::npos ? std::string::npos : line.find(']') - 1);
        } else if (line.find('=') != std::string::npos) {
            names.emplace_back(section, line.substr(0, line.find('=')));
        }
        start = stop + 1;
    }
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::string> parts = fuzz::Words(fuzz::Text(data, size));
    const std::string& content = parts[0];
    const std::string section = parts.size() > 1 ? parts[1] : "convert";
    const std::string key = parts.size() > 2 ? parts[2] : "RegPath";
    const std::string value = parts.size() > 3 ? parts[3] : "Software\\Morvane";

    CProConfigUtil ini;
    ini.SetConfigFile(fuzz::WriteFile("config.ini", content));
    std::map<std::pair<std::string, std::string>, std::string> before;
    for (const auto& name : Names(content)) {
        before[name] = ini.GetPropertyValue(name.first, name.second);
    }
    if (ini.SavePropertyValue(section, key, value) != 1) {
        return 0;
    }
    const std::string stored = ini.GetPropertyValue(section, key);
    // Blanks around a value and one pair of quotes are not part of it; long values are cut.
    if (value.find_first_of(" \t'\"") == std::string::npos && value.size() <= 1023 &&
        stored != value) {
        fuzz::Fail("the key reads \"" + stored + "\" after writing \"" + value + "\"");
    }
    for (const auto& [name, old] : before) {
        const bool same = CStringUtil::EqualsIgnoreCase(Trim(name.first), Trim(section)) &&
                          CStringUtil::EqualsIgnoreCase(Trim(name.second), Trim(key));
        const std::string now = ini.GetPropertyValue(name.first, name.second);
        if (!same && now != old) {
            fuzz::Fail("[" + name.first + "] " + name.second + " changed from \"" + old +
                       "\" to \"" + now + "\"");
        }
    }
    return 0;
}
