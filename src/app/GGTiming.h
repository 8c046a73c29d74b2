// The performance counter the application paces frames and times its
// shutdown steps with, and the timing facility the game scene measures its
// phases with: a stack of start marks and named rings of recent samples.
// Tests swap the counter for a clock they move by hand.
#pragma once

#include <array>
#include <cstdint>

// Where counter readings come from; a null now restores SDL's counter.
struct GGCounterSource {
    uint64_t (*now)() = nullptr;
    uint64_t frequency = 0;
};
void setCounterSource(const GGCounterSource& source);
uint64_t performanceCounter();
uint64_t performanceFrequency();
// Seconds from one reading to a later one.
double secondsBetween(uint64_t start, uint64_t end);

// Marks beyond the stack's entries are counted but not recorded, so pushes
// and pops stay paired; their pops answer -1.
constexpr int kTimerMarks = 10;
void pushTimer();
// Seconds since the matching push, or -1 when there is none to measure.
double popTimer();

constexpr int kSampleRingCount = 9;
constexpr int kSamplesPerRing = 16;

struct GGSampleRing {
    const char* name = "timer";
    // Milliseconds, oldest overwritten first.
    std::array<float, kSamplesPerRing> samples{};
    int32_t writeIndex = 0;
    bool hasData = false;

    void add(float milliseconds);
};
// The rings "Rendering", "Display", "Scripts", "Updates", then five "timer".
GGSampleRing& sampleRing(int index);

// Fresh rings with their names, empty.
std::array<GGSampleRing, kSampleRingCount> makeSampleRings();
