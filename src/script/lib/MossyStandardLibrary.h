// The standard library the host registers at boot, after the thread
// library: random numbers, mathematics, conversions, regular expressions,
// strings, arrays, files, clocks, preferences and tab-separated tables.
// Services of higher layers (the game clock, the sprite-sheet frame check)
// reach it through the hooks of the calling thread's host (HostHooks).
#pragma once

namespace Mossy {

class MossyVM;

// Registers every native of the library in its fixed order.
void registerStandardLibrary(MossyVM& vm);
// The first half (random ... strendswith) and the second (arrayappend ...
// loadarray), in that order.
void registerTextLibrary(MossyVM& vm);
void registerDataLibrary(MossyVM& vm);

} // namespace Mossy
