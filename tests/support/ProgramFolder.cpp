#include "support/ProgramFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "mvutil/CAppUtil.h"
#include "support/Fixtures.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kInsideVariable = "MORVANE_TEST_INSIDE_PROGRAM_FOLDER";

}  // namespace

ProgramFolder::ProgramFolder() {
    AddFromBuild("libmvutil.so");
}

ProgramFolder::~ProgramFolder() {
    if (m_current) {
        CAppUtil::SetAppPath("");
    }
}

void ProgramFolder::MakeCurrent() {
    CAppUtil::SetAppPath(m_dir.Str());
    m_current = true;
}

void ProgramFolder::AddFromBuild(const std::string& relativePath) const {
    Copy(fixtures::BinDir() + "/" + relativePath, relativePath);
}

void ProgramFolder::Copy(const std::string& source, const std::string& relativePath) const {
    const fs::path target = m_dir.Path() / relativePath;
    fs::create_directories(target.parent_path());
    fs::copy_file(source, target, fs::copy_options::overwrite_existing);
}

std::string ProgramFolder::Write(const std::string& relativePath,
                                 const std::string& content) const {
    return m_dir.Write(relativePath, content);
}

int ProgramFolder::RunCurrentTest() const {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    const std::string program = m_dir.File("test-program");
    fs::copy_file("/proc/self/exe", program, fs::copy_options::overwrite_existing);
    const std::string command = std::string(kInsideVariable) + "=1 LD_LIBRARY_PATH='" +
                                m_dir.Str() + "' '" + program + "' --gtest_filter='" +
                                test->test_suite_name() + "." + test->name() + "'";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

bool ProgramFolder::IsInside() {
    return std::getenv(kInsideVariable) != nullptr;
}
