// The engine's random generator and the seed counter that clock reseeding
// and randomString share.
#include "core/GGRandom.h"

#include <ctime>

namespace {

uint32_t g_state = 0;
uint32_t g_seedCounter = 6382637;

uint32_t step()
{
    g_state = g_state * 214013u + 2531011u;
    return g_state;
}

} // namespace

uint32_t engineRandomState() { return g_state; }
void setEngineRandomState(uint32_t state) { g_state = state; }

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
    ++g_seedCounter;
    return g_seedCounter * static_cast<uint32_t>(std::time(nullptr));
}

void reseedEngineRandomFromClock() { g_state = nextClockSeed(); }
