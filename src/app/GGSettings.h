// Settings: the tunable behaviour read once at start-up from the user
// preferences into one process-wide object whose fields the game reads
// directly every frame. Keys read at the moment of use are in
// GGSettingsPrefs.h.
#pragma once

#include "core/GGObject.h"
#include "core/GGRef.h"
#include "core/GGString.h"

#include <cstdint>

class Settings final : public GGObject {
  public:
    const char* className() const override { return "Settings"; }

    // Every field starts at 0 (false, null) and keeps that value when the
    // retail switch skips its key.
    int32_t debugLevel = 0;
    int32_t consoleLevel = 0;
    bool verboseAnimation = false;
    bool walkboxesDisabled = false;
    bool holdSayline = false;
    int32_t hideCursor = 0;
    // Run to open a script file at the line of an error.
    GGRef<GGString> editorCommand;
    bool systemCursor = false;
    bool retail = false;
    bool runNoFocus = false;
    bool rightClickSkipsDialog = false;
    bool controllersAllowed = false;
    // Drag threshold in pixels.
    int32_t touchMovedSlop = 0;
    float fastWalkSpeed = 0;
    bool soundAtActor = false;
    // Seconds a walking actor waits before it turns.
    float facingDelay = 0;
    float cameraRate = 0;
    float sayLineBaseTime = 0;
    float sayLineCharTime = 0;
    float sayLineMinTime = 0;
    // Also written by the scripts.
    float sayLineSpeed = 0;
    float doubleClickTime = 0;
};

// The process-wide object; it exists, all zero, before main runs.
Settings& settings();

// Fills a zeroed object from the process-wide user preferences. With
// "retail" set only the spoken-line and double-click keys are read, so every
// debug switch stays off and controllers stay disallowed.
void loadSettings(Settings& settings);
