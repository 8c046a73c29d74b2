// Timing for the summary lines the benchmarks end with: readers are timed
// in turn, round after round, on the thread's CPU clock, keeping each one's
// fastest round, since on a shared two-core machine separate runs drift by
// tens of percent while interleaved rounds see the same conditions.
#pragma once

#include <algorithm>
#include <cstddef>
#include <ctime>

// Includes the time the kernel spends working for the thread (file reads).
inline double threadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

template <class Work> void timeRound(double& best, Work work)
{
    const double start = threadSeconds();
    work();
    best = std::min(best, threadSeconds() - start);
}

inline double mebibytesPerSecond(size_t bytes, double seconds)
{
    return static_cast<double>(bytes) / seconds / 1048576.0;
}
