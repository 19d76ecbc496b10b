/*
 * Times reading and writing a registry-style value through CRegUtil and reading a setting through
 * CProConfigUtil, all inside one temporary folder. Folder() makes that folder on first use and
 * points XDG_CONFIG_HOME into it, so each benchmark calls it before touching a store.
 */
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "mvutil/CProConfigUtil.h"
#include "mvutil/CRegUtil.h"

namespace {

const std::string kKey = "Software\\Morvane\\Convert";

// The benchmarks use a store and a settings file in a temp folder, never the user's own.
class BenchFolder {
public:
    BenchFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "morvane-bench-XXXXXX").string();
        // mkdtemp replaces the X's of pattern in place with the folder's actual name.
        m_path = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
        // The 1 overwrites any XDG_CONFIG_HOME already set.
        setenv("XDG_CONFIG_HOME", (m_path + "/config").c_str(), 1);
    }
    ~BenchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

const BenchFolder& Folder() {
    // Made on the first call, shared by all benchmarks, and removed at program exit.
    static const BenchFolder folder;
    return folder;
}

}  // namespace

// What the encoder does every 250 ms while it runs.
static void BM_PollOptCode(benchmark::State& state) {
    Folder();
    const CRegUtil reg;
    // Saved once before the loop, so every timed read finds the value.
    reg.SaveCStringRegSZValue(HKEY_CURRENT_USER, kKey, "OptCode", "c");
    for (auto _ : state) {
        benchmark::DoNotOptimize(reg.GetCStringRegSZValue(HKEY_CURRENT_USER, kKey, "OptCode"));
    }
}
BENCHMARK(BM_PollOptCode);

// A write is synced to disk before it returns.
static void BM_SaveOptCode(benchmark::State& state) {
    Folder();
    const CRegUtil reg;
    bool stop = false;
    for (auto _ : state) {
        // Alternating between "q" and "c" makes every timed write change the stored value.
        stop = !stop;
        reg.SaveCStringRegSZValue(HKEY_CURRENT_USER, kKey, "OptCode", stop ? "q" : "c");
    }
}
BENCHMARK(BM_SaveOptCode)->Unit(benchmark::kMillisecond);

static void BM_ReadRegPath(benchmark::State& state) {
    CProConfigUtil ini;
    ini.SetConfigFile(Folder().File("config.ini"));
    // A second property is saved first, so the file holds more than the one entry being read.
    ini.SavePropertyValue("convert", "LastSourceDirectory", "/home/user/Videos");
    ini.SavePropertyValue("convert", "RegPath", kKey);
    for (auto _ : state) {
        benchmark::DoNotOptimize(ini.GetPropertyValue("convert", "RegPath"));
    }
}
BENCHMARK(BM_ReadRegPath);
