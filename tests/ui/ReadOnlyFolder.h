#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/Shell.h"

// Makes a folder take no file for the life of the object, even for root: the folder is bound
// onto itself and remounted read-only where the test may mount, else its write permission goes.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const std::string& folder) : m_folder(folder) {
        m_bound =
            geteuid() == 0 &&
            RunShell("mount --bind " + ShellQuote(folder) + " " + ShellQuote(folder)).status == 0;
        if (m_bound) {
            RunShell("mount -o remount,ro,bind " + ShellQuote(folder));
        } else {
            std::filesystem::permissions(
                folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        }
    }
    ~ReadOnlyFolder() {
        if (m_bound) {
            RunShell("umount " + ShellQuote(m_folder));
        }
        std::filesystem::permissions(m_folder, std::filesystem::perms::owner_all);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    // False where neither way worked: the test has nothing to show.
    bool IsReadOnly() const { return access(m_folder.c_str(), W_OK) != 0; }

private:
    std::string m_folder;
    bool m_bound = false;
};
