/*
 * Times building one encoder command line for a 1280x720 fake source with the reference profile.
 * The output string is built anew in every iteration, so its cost is part of each measurement.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "engine/EncoderCommand.h"
#include "engine/FakeSource.h"
#include "engine/ReferenceProfile.h"

// A typical conversion: an HD source letterboxed into a 4:3 frame.
static void BM_BuildCommandLine_Letterbox(benchmark::State& state) {
    FakeSource source;
    source.path = "/home/user/Videos/holiday clip 2009.mp4";
    source.width = 1280;
    source.height = 720;
    const ProfileParameters p = ReferenceProfile();
    for (auto _ : state) {
        std::string output = "/home/user/Videos/holiday clip 2009.avi";
        benchmark::DoNotOptimize(EncoderCommand::BuildCommandLine(source, output, p));
    }
}
BENCHMARK(BM_BuildCommandLine_Letterbox);
