// engineRandom: the one process-wide linear congruential generator that
// scripts, waits, room lights, actors and randomString all draw from, so the
// sequence any of them sees depends on every draw made before.
#pragma once

#include <cstdint>

uint32_t engineRandomState();
void setEngineRandomState(uint32_t state);
// One step; the high 16 bits of the new state (0..65535).
uint32_t engineRandomInt();
// Two steps combined into 31 bits, times 2^-31; can round to exactly 1.
float engineRandomUnit();
// Advances the shared seed counter and returns counter x the current time in
// seconds (low 32 bits).
uint32_t nextClockSeed();
// Makes nextClockSeed read SECONDS instead of the clock from now on, so a
// seeded run reseeds the same way every time.
void pinClockSeconds(uint32_t seconds);
// The pinned seconds, or 0 while the clock is not pinned.
uint32_t pinnedClockSeconds();
void reseedEngineRandomFromClock();
