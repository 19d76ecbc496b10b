/*
 * Creates a temporary directory at construction and deletes it, with everything inside it, at
 * destruction.
 */
#include "mvutil/CTempDirectory.h"

#include <filesystem>
#include <system_error>

#include "posix/Process.h"
#include "posix/TempDirectory.h"

CTempDirectory::CTempDirectory(const std::string& prefix)
    : m_path(mvutil::posix::MakePrivateTempDirectory(prefix, m_lock)) {}

CTempDirectory::~CTempDirectory() {
    if (!m_path.empty()) {
        std::error_code ignored;
        // The error_code overload reports a failure through the code instead of throwing.
        std::filesystem::remove_all(m_path, ignored);
    }
    mvutil::posix::CloseDescriptor(m_lock);
}
