// The counter source, the start-mark stack and the sample rings.
#include "app/GGTiming.h"

#include "app/GGAppState.h"

#include <SDL.h>

namespace {

uint64_t sdlCounter() { return SDL_GetPerformanceCounter(); }

constexpr std::array<const char*, kSampleRingCount> kRingNames{
    "Rendering", "Display", "Scripts", "Updates", "timer", "timer", "timer", "timer", "timer"};

} // namespace

std::array<GGSampleRing, kSampleRingCount> makeSampleRings()
{
    std::array<GGSampleRing, kSampleRingCount> rings;
    for (size_t i = 0; i < rings.size(); ++i)
        rings[i].name = kRingNames[i];
    return rings;
}

void setCounterSource(const GGCounterSource& source) { g_app.counter = source; }

// A source installed with a null now falls back to SDL's counter, and performanceFrequency tests
// the same pointer, so readings and frequency always come from one clock.
uint64_t performanceCounter() { return g_app.counter.now ? g_app.counter.now() : sdlCounter(); }

uint64_t performanceFrequency()
{
    return g_app.counter.now ? g_app.counter.frequency : SDL_GetPerformanceFrequency();
}

double secondsBetween(uint64_t start, uint64_t end)
{
    // Example: readings 1000 and 4000 at a frequency of 1000 give 3.0 seconds; the subtraction is
    // unsigned, so end must not precede start.
    return static_cast<double>(end - start) / static_cast<double>(performanceFrequency());
}

// Entry 0 is never written: the depth is raised before the mark goes in,
// and a pop reads the entry its depth names.
void pushTimer()
{
    // A negative depth is brought back to zero without recording a mark.
    if (g_app.markDepth < 0) {
        g_app.markDepth = 0;
        return;
    }
    ++g_app.markDepth;
    if (g_app.markDepth < kTimerMarks)
        g_app.marks[static_cast<size_t>(g_app.markDepth)] = performanceCounter();
}

double popTimer()
{
    if (g_app.markDepth <= 0) {
        g_app.markDepth = 0;
        return -1;
    }
    if (g_app.markDepth >= kTimerMarks) {
        --g_app.markDepth;
        return -1;
    }
    const uint64_t start = g_app.marks[static_cast<size_t>(g_app.markDepth)];
    --g_app.markDepth;
    return secondsBetween(start, performanceCounter());
}

void GGSampleRing::add(float milliseconds)
{
    samples[static_cast<size_t>(writeIndex)] = milliseconds;
    // With 16 samples, an index of 15 wraps to 0, so the next add overwrites the oldest sample.
    writeIndex = (writeIndex + 1) % kSamplesPerRing;
    hasData = true;
}

// The index is not checked: it must lie from 0 to kSampleRingCount - 1, that is 0 to 8.
GGSampleRing& sampleRing(int index) { return g_app.rings[static_cast<size_t>(index)]; }
