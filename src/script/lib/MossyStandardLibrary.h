// The standard library the host registers at boot, after the thread
// library: random numbers, mathematics, conversions, regular expressions,
// strings, arrays, files, clocks, preferences and tab-separated tables.
// Services of higher layers (the game clock, the sprite-sheet frame check)
// reach it through the hooks of the calling thread's host (HostHooks).
#pragma once

#include <cstdint>

namespace Mossy {

class MossyVM;
class Thread;

// Seconds since 1970 as the thread's host tells them (its wall clock), or
// the system time without one.
int64_t hostWallClock(Thread& thread);

// Registers every native of the library in its fixed order.
void registerStandardLibrary(MossyVM& vm);
// The first half (random ... strendswith) and the second (arrayappend ...
// loadarray), in that order.
void registerTextLibrary(MossyVM& vm);
void registerDataLibrary(MossyVM& vm);

} // namespace Mossy
