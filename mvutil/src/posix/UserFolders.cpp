#include "posix/UserFolders.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "posix/Environment.h"
#include "posix/FileSystem.h"
#include "posix/Users.h"

namespace mvutil::posix {

namespace {

std::string AbsoluteEnvironmentPath(const char* variable) {
    const std::string value = GetVariable(variable);
    // The XDG rules ignore relative values.
    return !value.empty() && value[0] == '/' ? value : std::string();
}

std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// The path a user-dirs.dirs value names: "$HOME", "$HOME/..." or an absolute path, inside
// double quotes with backslash escapes; empty for any other value.
std::string UserDirsValue(std::string_view quoted, const std::string& home) {
    if (quoted.empty() || quoted.front() != '"') {
        return {};
    }
    std::string value;
    std::size_t i = 1;
    for (; i < quoted.size() && quoted[i] != '"'; ++i) {
        if (quoted[i] == '\\' && i + 1 < quoted.size()) {
            ++i;
        }
        value.push_back(quoted[i]);
    }
    if (i == quoted.size()) {
        return {};
    }
    const std::string_view homeWord = "$HOME";
    if (value.compare(0, homeWord.size(), homeWord) == 0 &&
        (value.size() == homeWord.size() || value[homeWord.size()] == '/')) {
        return WithoutTrailingSlashes(home + value.substr(homeWord.size()));
    }
    return value.front() == '/' ? WithoutTrailingSlashes(value) : std::string();
}

// A folder from $XDG_CONFIG_HOME/user-dirs.dirs (the last valid line for the name wins), else
// the usual folder of that name in the home directory.
std::string XdgUserDirectory(const std::string& name, const char* fallback) {
    const std::string home = HomeDirectory();
    std::string found;
    std::string content;
    if (ReadWholeFile(BaseDirectory("XDG_CONFIG_HOME", ".config") + "/user-dirs.dirs", content,
                      1u << 20) == ReadResult::Ok) {
        std::string_view rest = content;
        while (!rest.empty()) {
            const auto end = rest.find('\n');
            std::string_view line = rest.substr(0, end);
            rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
            line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
            const auto equals = line.find('=');
            if (line.empty() || line.front() == '#' || equals == std::string_view::npos) {
                continue;
            }
            std::string_view key = line.substr(0, equals);
            while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) {
                key.remove_suffix(1);
            }
            if (key != name) {
                continue;
            }
            std::string_view value = line.substr(equals + 1);
            value.remove_prefix(std::min(value.find_first_not_of(" \t"), value.size()));
            const std::string path = UserDirsValue(value, home);
            if (!path.empty()) {
                found = path;
            }
        }
    }
    return found.empty() ? home + "/" + fallback : found;
}

}  // namespace

std::string HomeDirectory() {
    const std::string home = AbsoluteEnvironmentPath("HOME");
    return home.empty() ? ProcessUserHome() : home;
}

std::string BaseDirectory(const char* variable, const char* underHome) {
    const std::string value = AbsoluteEnvironmentPath(variable);
    return value.empty() ? HomeDirectory() + "/" + underHome : value;
}

std::string SpecialFolderPath(int identifier) {
    switch (identifier & 0xFF) {
        case 0x00:  // desktop
        case 0x10:  // desktop directory
            return XdgUserDirectory("XDG_DESKTOP_DIR", "Desktop");
        case 0x02:  // start menu programs
            return BaseDirectory("XDG_DATA_HOME", ".local/share") + "/applications";
        case kFolderDocuments:
        case 0x0C:  // documents, as shown on the desktop
            return XdgUserDirectory("XDG_DOCUMENTS_DIR", "Documents");
        case 0x07:  // startup
            return BaseDirectory("XDG_CONFIG_HOME", ".config") + "/autostart";
        case 0x0D:  // music
            return XdgUserDirectory("XDG_MUSIC_DIR", "Music");
        case 0x0E:  // videos
            return XdgUserDirectory("XDG_VIDEOS_DIR", "Videos");
        case 0x14:  // fonts
            return BaseDirectory("XDG_DATA_HOME", ".local/share") + "/fonts";
        case 0x15:  // templates
            return XdgUserDirectory("XDG_TEMPLATES_DIR", "Templates");
        case 0x16:  // common start menu
        case 0x17:  // common programs
            return "/usr/share/applications";
        case 0x18:  // common startup
            return "/etc/xdg/autostart";
        case 0x1A:  // roaming application data
            return BaseDirectory("XDG_CONFIG_HOME", ".config");
        case 0x1C:  // local application data
            return BaseDirectory("XDG_DATA_HOME", ".local/share");
        case 0x20:  // internet cache
            return BaseDirectory("XDG_CACHE_HOME", ".cache");
        case 0x23:  // application data shared by all users
            return "/var/lib";
        // The system's own programs live in /usr/bin (on a merged-/usr system /bin points
        // there); its libraries are found by the loader, not through a folder.
        case kFolderSystem:
            return "/usr/bin";
        case 0x26:  // program files
        case kFolderCommonFiles:
            return "/usr/lib";
        case 0x27:  // pictures
            return XdgUserDirectory("XDG_PICTURES_DIR", "Pictures");
        case 0x28:  // the user's profile
            return HomeDirectory();
        case 0x2E:  // documents shared by all users
            return XdgUserDirectory("XDG_PUBLICSHARE_DIR", "Public");
        default:
            return {};
    }
}

}  // namespace mvutil::posix
