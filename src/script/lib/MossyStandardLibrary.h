// The standard library the host registers at boot, after the thread
// library: random numbers, mathematics, conversions, regular expressions,
// strings, arrays, files, clocks, preferences and tab-separated tables.
// Services of higher layers reach it through the hooks below, which those
// layers install at start-up.
#pragma once

namespace Mossy {

class MossyVM;

// Registers every native of the library in its fixed order.
void registerStandardLibrary(MossyVM& vm);
// The first half (random ... strendswith) and the second (arrayappend ...
// loadarray), in that order.
void registerTextLibrary(MossyVM& vm);
void registerDataLibrary(MossyVM& vm);

// The game clock `gametime` reads (seconds); the game scene installs it,
// mossy run installs its frame clock. Without one the time is 0.
using GameTimeHook = double (*)();
void setGameTimeHook(GameTimeHook hook);
double gameTimeNow();

// Whether a "sheet:frame" name names a frame of a sprite sheet; the sprite
// sheet layer installs it. Without one such names do not exist.
using SheetFrameHook = bool (*)(const char* name);
void setSheetFrameHook(SheetFrameHook hook);
bool sheetFrameExists(const char* name);

} // namespace Mossy
