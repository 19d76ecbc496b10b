#pragma once

#include <string>

// Special folders: the user's XDG folders and the system's FHS folders that stand for the
// shell special folder identifiers the program's interfaces use.
namespace mvutil::posix {

// Shell special folder identifiers asked for by name.
enum SpecialFolderId : int {
    kFolderDocuments = 5,
    kFolderSystem = 37,
    kFolderCommonFiles = 43,
};

// The user's home folder: $HOME when it is absolute, else the password database's entry.
std::string HomeDirectory();
// An XDG base folder: the variable when it holds an absolute path (the XDG rules ignore relative
// ones), else the folder under the home folder, such as ".config".
std::string BaseDirectory(const char* variable, const char* underHome);

// The folder standing for a special folder identifier (flag bits above the low byte are
// ignored), or empty for an identifier with no counterpart here. Nothing is created.
std::string SpecialFolderPath(int identifier);

}  // namespace mvutil::posix
