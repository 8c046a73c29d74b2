// The frame the benchmark programs share and the timing for the summary
// lines they end with: readers are timed in turn, round after round, on the
// thread's CPU clock, keeping each one's fastest round, since on a shared
// two-core machine separate runs drift by tens of percent while interleaved
// rounds see the same conditions.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <ctime>
#include <limits>

// How many interleaved rounds a summary line takes the best of.
constexpr int kSummaryRounds = 15;

// Includes the time the kernel spends working for the thread (file reads).
inline double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Runs each piece of work once per round, in the order given, and returns
// each one's fastest round in seconds, in the same order.
template <class... Work> std::array<double, sizeof...(Work)> bestOfInterleavedRounds(Work... work)
{
    std::array<double, sizeof...(Work)> best;
    best.fill(std::numeric_limits<double>::infinity());
    for (int round = 0; round < kSummaryRounds; ++round) {
        size_t index = 0;
        const auto timeOne = [&](auto& piece) {
            const double start = threadSeconds();
            piece();
            best[index] = std::min(best[index], threadSeconds() - start);
            ++index;
        };
        (timeOne(work), ...);
    }
    return best;
}

inline double mebibytesPerSecond(size_t bytes, double seconds)
{
    return static_cast<double>(bytes) / seconds / 1048576.0;
}

// A benchmark program's main. Takes Google Benchmark's options (any other
// argument ends the program with status 1); prepare fills in the inputs and
// prints what they are. When it succeeds, current points at the inputs while
// the benchmarks the command line picked run, then printSummary. Returns
// main's exit status, 1 when prepare fails. stdout is flushed around the runs
// so the lines printed here keep their place beside the library's table when
// stdout is a pipe.
template <class Inputs>
int runBenchmarksThenSummary(int argc, char** argv, Inputs*& current, bool (*prepare)(Inputs&),
                             void (*printSummary)())
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    Inputs inputs;
    const bool prepared = prepare(inputs);
    if (prepared) {
        current = &inputs;
        std::fflush(stdout);
        benchmark::RunSpecifiedBenchmarks();
        printSummary();
        std::fflush(stdout);
        current = nullptr;
    }
    benchmark::Shutdown();
    return prepared ? 0 : 1;
}
