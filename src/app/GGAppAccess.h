// The few application services the game layer calls, as free functions, so
// the game need not know which application class runs it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// Whether the key is held (false without an application).
bool appKeyDown(int key);
// The application's quit: shutdown, then the process ends.
void appQuit();
// Whether the window fills the screen, and switching it.
bool appFullscreen();
void appSetFullscreen(bool on);
// Whether script print output also goes to standard output (--print-stdout).
bool appPrintsToStdout();
// Whether every frame gets the same time step (--fixed-dt), so the game's
// clocks must all follow the frame clock for runs to repeat.
bool appFixedFrameStep();
// The saved-game slot --load asked for; given once, nothing after.
std::optional<int32_t> takeAppLoadSlot();
// The folder --check-saves names, empty for a normal run.
std::string appCheckSavesFolder();
// A fresh scene replaces the current one once this frame is over.
void appRequestRestart();
// Ends the run with this exit status (after the last screenshot).
void appQuitWithStatus(int status);
// Frames drawn so far (the frame being drawn is the next one).
int32_t appFramesDrawn();
// The build number scripts see as GAME_BUILD_NUM.
int32_t appGameBuildNumber();
// The install identifier, or null before it is read.
class GGString;
GGString* appInstallIdentifier();
// The folder of loose content files (without a closing "/"), or null when
// the content comes from the packed archives.
GGString* appContentFolder();
