// The user-preference keys read where they are used rather than once into
// the settings object: each key with its default in one place, grouped by
// the part of the program that reads it, so no caller spells a key or a
// default of its own. Later edits of "Prefs.json" reach these at the next
// read; the settings object waits for the next start.
#pragma once

#include "app/GGSettings.h"
#include "core/GGGeometry.h"
#include "core/GGRef.h"
#include "core/GGString.h"
#include "render/GGGraphicsDevice.h"

#include <cstdint>
#include <optional>

class GGArray;

template <class T> struct GGPreference {
    const char* key;
    T fallback;
};

// Application start-up, window and main loop.
inline constexpr GGPreference<bool> kPrefCheckOSVersion{"checkOSVersion", true};
inline constexpr GGPreference<bool> kPrefDebugErrorsToClipboard{"debugErrorsToClipboard", false};
inline constexpr GGPreference<int32_t> kPrefDiddle{"diddle", 0};
inline constexpr GGPreference<bool> kPrefDisableAudio{"disableAudio", false};
inline constexpr GGPreference<bool> kPrefFastQuit{"fastQuit", false};
// Minimum milliseconds between frames.
inline constexpr GGPreference<int32_t> kPrefFrameDelay{"frameDelay", 10};
inline constexpr GGPreference<float> kPrefTextScreenScaling{"textScreenScaling", 1.0f};
// 0 is the system's default adapter, n > 0 the n-th.
inline constexpr GGPreference<int32_t> kPrefVideoDevice{"videoDevice", 0};
inline constexpr GGPreference<bool> kPrefWindowFullscreen{"windowFullscreen", true};
inline constexpr GGPreference<bool> kPrefWindowMinimizeOnFocusLoss{"windowMinimizeOnFocusLoss", false};
inline constexpr GGPreference<bool> kPrefWindowResizeable{"windowResizeable", true};
// The debug console's font size.
inline constexpr GGPreference<int32_t> kPrefDebugFontSize{"debugFontSize", 20};

// The script machine's reference-counting bits, read as the game scene
// starts.
inline constexpr GGPreference<int32_t> kPrefMossyRefCounting{"debugMossyRefCounting", 0};

// The sound engine.
inline constexpr GGPreference<int32_t> kPrefSoundMaxChannels{"FMODMaxChannels", 64};
inline constexpr GGPreference<bool> kPrefSoundLiveUpdate{"fmod_liveupdate", false};
inline constexpr GGPreference<int32_t> kPrefSoundLogLevel{"soundLogLevel", 0};

// Reads from the process-wide user preferences.
bool readPreference(const GGPreference<bool>& preference);
int32_t readPreference(const GGPreference<int32_t>& preference);
float readPreference(const GGPreference<float>& preference);

// "booted": the start time in seconds, stored and saved at every start.
void recordBootTime(int32_t seconds);

// The logical screen the game is drawn for, named by "emulateScreen" (any
// letter case); no name or an unknown one gives 1280 x 720.
GGPoint emulatedScreenSize();

struct GGContentPreferences {
    // Base name of the packed archives: "packFiles", else "Velmora".
    GGRef<GGString> packFiles;
    // "gameDevPath", taken only by debug builds without "packFiles": a
    // player's stray key never turns archives off.
    GGRef<GGString> gameDevPath;
    int32_t packfileLogLevel = 0;
};
GGContentPreferences contentPreferences(const Settings& settings);

// "renderer", or null when it is not set.
GGString* rendererPreference();

// "windowPosition", or nothing when it is not set; the stored placeholder
// (-1234567, -1234567) also means not set.
std::optional<GGPoint> windowPositionPreference();
void storeWindowPosition(GGPoint position);
// "windowSize", else the size the caller asks for.
GGPoint windowSizePreference(GGPoint requested);

// "debugRendering", "softwareRendering", "vsync" and the two texture-filter
// overrides, for the graphics start-up.
GGGraphicsSettings graphicsPreferences();

// The optimizer flags named by the letters of "mossyOptimize"; without the
// key every pass runs.
int mossyOptimizationFlags();

// The room pass's clear colour, opaque black unless "debugBackgroundColor"
// is set.
GGColor debugBackgroundColor();
// "debuggerStartCommands", the console commands run at boot, or null.
GGArray* debuggerStartCommands();

enum class GGVolumeCategory { Master, Music, Effects, Voice };
// "volume_master", "volume_music", "volume_effects", "volume_voice".
float volumePreference(GGVolumeCategory category);
void storeVolumePreference(GGVolumeCategory category, float volume);

// The scrambling of the private preferences: plain when "diddle" holds the
// build's developer code, else scrambled.
int privatePrefsScrambleMode();

// "firstBootAt" of the private preferences: 0 until the first boot of a
// player build is recorded there.
int32_t firstBootAt();
void recordFirstBoot(int32_t seconds);
