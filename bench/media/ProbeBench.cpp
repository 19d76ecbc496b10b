#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "media/MediaInfo.h"
#include "media/MediaProbe.h"

// One whole probe of the file named by MORVANE_BENCH_SOURCE, as a conversion's start pays it:
// open, stream analysis, close. bench/probe_vs_ffprobe.sh sets the variable.
static void BM_Probe(benchmark::State& state) {
    const char* source = std::getenv("MORVANE_BENCH_SOURCE");
    if (!source) {
        state.SkipWithError("MORVANE_BENCH_SOURCE names no file");
        return;
    }
    MediaProbe::GetInstance()->Initialise();
    for (auto _ : state) {
        MediaInfo info;
        if (MediaProbe::Probe(source, info) != 0) {
            state.SkipWithError("the probe failed");
            break;
        }
        benchmark::DoNotOptimize(info.GetDuration());
    }
    MediaProbe::Release();
}
BENCHMARK(BM_Probe)->Unit(benchmark::kMicrosecond);
