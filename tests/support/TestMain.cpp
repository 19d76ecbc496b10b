#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/TempDir.h"

// Each test process runs with a private HOME and XDG folders, so no test touches the user's
// real configuration or registry store.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    TempDir home;
    const std::string config = home.File(".config");
    const std::string runtime = home.File("runtime");
    std::filesystem::create_directories(config);
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    setenv("HOME", home.Str().c_str(), 1);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_STATE_HOME", home.File(".local/state").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // No test reaches the desktop's notification service or logind; tests that need a bus
    // start their own.
    const std::string noBus = "unix:path=" + home.File("no-bus");
    setenv("DBUS_SESSION_BUS_ADDRESS", noBus.c_str(), 1);
    setenv("DBUS_SYSTEM_BUS_ADDRESS", noBus.c_str(), 1);
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    return RUN_ALL_TESTS();
}
