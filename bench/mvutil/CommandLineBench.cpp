/*
 * Times splitting a line of 24 quoted arguments, each with spaces and embedded double quotes. The
 * line is built once with QuoteArgument, before the timed loop.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "mvutil/CCommandLineUtil.h"

static void BM_SplitArguments(benchmark::State& state) {
    std::string line;
    for (int i = 0; i < 24; ++i) {
        line += CCommandLineUtil::QuoteArgument("/media/videos/some \"odd\" name " +
                                                std::to_string(i) + ".mp4") +
                " ";
    }
    for (auto _ : state) {
        // A fresh vector each time, so its allocations are measured too.
        std::vector<std::string> arguments;
        CCommandLineUtil::SplitArguments(line, arguments);
        benchmark::DoNotOptimize(arguments.data());
    }
}
BENCHMARK(BM_SplitArguments);
