// The two ways the world calls upward. The game scene installs both; the
// world never names the scene or the script host.
//
// WorldScripts: raises the global script functions of the callback table
// (ScriptCallbacks.h) and stops the room's threads. Until one is installed
// every raise is skipped as a missing script function would be.
//
// WorldServices: what the scene runs for the world: the speech slots, the
// settings that time lines and walks, the frame-trigger handler and the
// clock. Until one is installed lines are not shown, settings keep their
// defaults and the clock is 0.
#pragma once

#include "core/GGGeometry.h"
#include "core/GGString.h"
#include "script/MossyHeld.h"
#include "world/ScriptCallbacks.h"
#include "world/WorldSettings.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>

class Entity;

class WorldScripts {
  public:
    virtual ~WorldScripts() = default;
    // Calls the callback's global function with ARGS on a fresh thread to
    // its end. Its result, or none when the function is missing, failed or
    // waited.
    virtual std::optional<Mossy::Held> raise(ScriptCallback callback, std::span<const Mossy::Value> args) = 0;
    // Marks every script thread not flagged global for termination.
    virtual void stopLocalThreads() = 0;
};

class WorldServices {
  public:
    virtual ~WorldServices() = default;
    // Shows TEXT for the actor in speech slot SLOT for DURATION seconds; false
    // when the line could not be shown.
    virtual bool startLine(Entity& actor, int32_t slot, GGString* text, float duration) = 0;
    // Ends every line of the actor (the scene then calls lineEnded).
    virtual void stopLines(Entity& actor) = 0;
    // The settings and game properties the world reads, as they are now.
    virtual WorldSettings settings() = 0;
    // The game time in seconds.
    virtual double now() = 0;
    // The logical game screen (1280 x 720 unless the game says otherwise).
    virtual GGPoint screenSize() = 0;
};

// Installed by the game scene; null removes them. The world does not own them.
void setWorldScripts(WorldScripts* scripts);
void setWorldServices(WorldServices* services);
WorldScripts* worldScripts();
WorldServices* worldServices();

// Raises the callback through the installed scripts; none when no scripts
// are installed.
std::optional<Mossy::Held> raiseScript(ScriptCallback callback, std::initializer_list<Mossy::Value> args);
// The installed services' settings, or the defaults.
WorldSettings worldSettings();
