// Costs of the object model's everyday operations: a retain/release pair,
// autoreleasing and draining, small and large numbers, and the interned
// constant-string lookup every reader and script name goes through.
#include "core/GGAutoreleasePool.h"
#include "core/GGNumber.h"
#include "core/GGRef.h"
#include "core/GGString.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Seconds per object, for loops that handle `perIteration` objects each time.
benchmark::Counter perObject(int64_t perIteration)
{
    return benchmark::Counter(static_cast<double>(perIteration),
                              benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void retainRelease(benchmark::State& state)
{
    const GGRef<GGString> string = GGRef<GGString>::adopt(GGString::make("a counted string"));
    GGString* raw = string.get();
    for (auto _ : state) {
        retain(raw);
        release(raw);
        benchmark::DoNotOptimize(raw);
    }
}
BENCHMARK(retainRelease);

// Shared constants skip the count but still run the hooks.
void retainReleaseImmortal(benchmark::State& state)
{
    GGNumber* shared = numberWithInt(7);
    for (auto _ : state) {
        retain(shared);
        release(shared);
        benchmark::DoNotOptimize(shared);
    }
}
BENCHMARK(retainReleaseImmortal);

// What a pool costs per object: the retain that keeps the object alive, the
// autorelease, and the drain's release. The objects outlive the loop, so no
// allocation is timed.
void autoreleaseAndDrain(benchmark::State& state)
{
    const int64_t count = state.range(0);
    std::vector<GGRef<GGString>> strings;
    for (int64_t i = 0; i < count; ++i)
        strings.push_back(GGRef<GGString>::adopt(GGString::make("pooled")));
    GGPoolScope scope;
    for (auto _ : state) {
        for (const GGRef<GGString>& string : strings) {
            retain(string.get());
            autorelease(string.get());
        }
        drainPool();
    }
    state.counters["per_object"] = perObject(count);
}
BENCHMARK(autoreleaseAndDrain)->Arg(100)->Arg(10'000)->Arg(1'000'000);

// A short-lived factory object from birth to the drain that frees it.
void factoryObjectLifetime(benchmark::State& state)
{
    const int64_t count = state.range(0);
    GGPoolScope scope;
    for (auto _ : state) {
        for (int64_t i = 0; i < count; ++i)
            benchmark::DoNotOptimize(numberWithFloat(static_cast<float>(i)));
        drainPool();
    }
    state.counters["per_object"] = perObject(count);
}
BENCHMARK(factoryObjectLifetime)->Arg(100)->Arg(10'000);

constexpr int64_t kNumbersPerDrain = 4096;

void numberWithIntCached(benchmark::State& state)
{
    int32_t value = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(numberWithInt(value - kCachedNumberLimit));
        value = value == 2 * kCachedNumberLimit ? 0 : value + 1;
    }
}
BENCHMARK(numberWithIntCached);

// Outside the cache every number is a new autoreleased object; the time per
// call includes its share of the drain that frees it.
void numberWithIntUncached(benchmark::State& state)
{
    GGPoolScope scope;
    int64_t made = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(numberWithInt(static_cast<int32_t>(1000 + (made & 0xffff))));
        if (++made % kNumbersPerDrain == 0)
            drainPool();
    }
}
BENCHMARK(numberWithIntUncached);

// Lookups of names already in the table, cycling through `range(0)` of them
// so larger tables show their cost.
void constantStringLookup(benchmark::State& state)
{
    std::vector<std::string> names;
    for (int64_t i = 0; i < state.range(0); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "lookupName%05lld", static_cast<long long>(i));
        names.push_back(name);
        constantString(names.back().c_str());
    }
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(constantString(names[next].c_str()));
        next = next + 1 == names.size() ? 0 : next + 1;
    }
}
BENCHMARK(constantStringLookup)->Arg(16)->Arg(1'000)->Arg(100'000);

} // namespace

BENCHMARK_MAIN();
