// The counter source, the start-mark stack and the sample rings.
#include "app/GGTiming.h"

#include <SDL.h>

namespace {

uint64_t sdlCounter() { return SDL_GetPerformanceCounter(); }

GGCounterSource g_counter;

std::array<uint64_t, kTimerMarks> g_marks{};
int g_markDepth = 0;

constexpr std::array<const char*, kSampleRingCount> kRingNames{
    "Rendering", "Display", "Scripts", "Updates", "timer", "timer", "timer", "timer", "timer"};

std::array<GGSampleRing, kSampleRingCount> makeRings()
{
    std::array<GGSampleRing, kSampleRingCount> rings;
    for (size_t i = 0; i < rings.size(); ++i)
        rings[i].name = kRingNames[i];
    return rings;
}

std::array<GGSampleRing, kSampleRingCount> g_rings = makeRings();

} // namespace

void setCounterSource(const GGCounterSource& source) { g_counter = source; }

uint64_t performanceCounter() { return g_counter.now ? g_counter.now() : sdlCounter(); }

uint64_t performanceFrequency()
{
    return g_counter.now ? g_counter.frequency : SDL_GetPerformanceFrequency();
}

double secondsBetween(uint64_t start, uint64_t end)
{
    return static_cast<double>(end - start) / static_cast<double>(performanceFrequency());
}

// Entry 0 is never written: the depth is raised before the mark goes in,
// and a pop reads the entry its depth names.
void pushTimer()
{
    if (g_markDepth < 0) {
        g_markDepth = 0;
        return;
    }
    ++g_markDepth;
    if (g_markDepth < kTimerMarks)
        g_marks[static_cast<size_t>(g_markDepth)] = performanceCounter();
}

double popTimer()
{
    if (g_markDepth <= 0) {
        g_markDepth = 0;
        return -1;
    }
    if (g_markDepth >= kTimerMarks) {
        --g_markDepth;
        return -1;
    }
    const uint64_t start = g_marks[static_cast<size_t>(g_markDepth)];
    --g_markDepth;
    return secondsBetween(start, performanceCounter());
}

void GGSampleRing::add(float milliseconds)
{
    samples[static_cast<size_t>(writeIndex)] = milliseconds;
    writeIndex = (writeIndex + 1) % kSamplesPerRing;
    hasData = true;
}

GGSampleRing& sampleRing(int index) { return g_rings[static_cast<size_t>(index)]; }

void resetTiming()
{
    g_marks = {};
    g_markDepth = 0;
    g_rings = makeRings();
}
