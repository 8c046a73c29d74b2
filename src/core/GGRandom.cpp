// The engine's random generator and the seed counter that clock reseeding
// and randomString share.
#include "core/GGRandom.h"

#include <ctime>

namespace {

struct EngineRandom {
    uint32_t state = 0;
    // Clock seeds multiply the time by it, so two seeds taken in the same
    // second still differ.
    uint32_t seedCounter = 6382637;
    // A seeded run reads these seconds instead of the clock.
    bool clockPinned = false;
    uint32_t pinnedSeconds = 0;
};

EngineRandom g_random;

uint32_t step()
{
    g_random.state = g_random.state * 214013u + 2531011u;
    return g_random.state;
}

} // namespace

uint32_t engineRandomState() { return g_random.state; }
void setEngineRandomState(uint32_t state) { g_random.state = state; }

uint32_t engineRandomInt() { return step() >> 16; }

float engineRandomUnit()
{
    const uint32_t first = step();
    const uint32_t second = step();
    const uint32_t bits = ((first >> 16) & 0x7FFFu) * 65536u + (second >> 16);
    return static_cast<float>(bits) * (1.0f / 2147483648.0f);
}

uint32_t nextClockSeed()
{
    ++g_random.seedCounter;
    const uint32_t seconds =
        g_random.clockPinned ? g_random.pinnedSeconds : static_cast<uint32_t>(std::time(nullptr));
    return g_random.seedCounter * seconds;
}

void pinClockSeconds(uint32_t seconds)
{
    g_random.clockPinned = true;
    g_random.pinnedSeconds = seconds;
}

uint32_t pinnedClockSeconds() { return g_random.clockPinned ? g_random.pinnedSeconds : 0; }

void reseedEngineRandomFromClock() { g_random.state = nextClockSeed(); }
