// The game's sound layer over our sound engine: script sound ids mapped to
// event paths, instances tracked by uid until the engine says they stopped,
// the banks the game loads, the groups (buses) and volumes (VCAs) scripts
// name, the four volume categories with the player's volumes and the
// scripts' factors, and the listener. One object, kept in the game state;
// everything but the playing map is touched on the main thread only. The engine calls
// back on its own thread when an instance stops, so the playing map has a
// mutex of its own, never held while calling the engine.
#pragma once

#include "app/GGSettingsPrefs.h"
#include "sound/GGSoundSystem.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

// A bank asked for before the engine started.
constexpr int32_t kSoundNotStarted = -104;
// An instance parameter the engine refused.
constexpr int32_t kSoundParameterFailed = -401;
constexpr int32_t kMaxSoundBanks = 4;
// "bus:/" or "vca:/" and the name fit a 256-byte buffer with its terminator.
constexpr size_t kMaxSoundGroupName = 250;

// Ids handed out in turn from first to last, then from first again.
struct SoundIdRange {
    int32_t first = 0;
    int32_t last = 0;
    int32_t next = 0;
    int32_t take();
};
constexpr SoundIdRange kInstanceUids{20000000, 29999999, 20000000};
constexpr SoundIdRange kSoundIds{3000000, 2147483647, 3000000};

// The category a group name names: "master", "music", "effects", "voice".
std::optional<GGVolumeCategory> volumeCategory(std::string_view name);
const char* volumeCategoryName(GGVolumeCategory category);

// Whether stopLocalSounds stops an instance.
enum class SoundScope { Local, Global };

// A looping event as it was started and changed since: what a saved game
// starts again (music, ambience), under the same uid when that is free.
struct PlayingLoop {
    int32_t uid = 0;
    std::string path;
    std::optional<float> volume;
    std::optional<GGSoundVector> position;
    std::vector<std::pair<std::string, float>> parameters;
    SoundScope scope = SoundScope::Global;
};

class GameSound {
  public:
    GameSound() = default;
    GameSound(const GameSound&) = delete;
    GameSound& operator=(const GameSound&) = delete;

    // Reads "soundLogLevel" and "FMODMaxChannels" and starts the engine. A
    // refusal is reported as an error line without halting (a machine
    // without sound still plays the game) and sound stays off.
    bool startSound();
    // 0, kSoundNotStarted, -1 for a fifth bank, or the negated engine code.
    int32_t loadBank(const char* name, GGBankLoading loading);
    // The id of an existing event's path (the same id for the same path);
    // 0 with a warning when the banks lack it, 0 quietly with sound off.
    int32_t defineEvent(std::string_view path);
    bool eventExists(std::string_view path);
    // Each returns the new instance's uid, or 0.
    int32_t playEvent(std::string_view path);
    int32_t playDefined(int32_t id, std::optional<float> volume, SoundScope scope);
    int32_t playDefinedAt(int32_t id, GGSoundVector position, SoundScope scope);
    bool isPlaying(int32_t uid);
    // The looping instances still playing, by uid.
    std::vector<PlayingLoop> playingLoops();
    // Starts the loop again (its volume, place and parameters) under its
    // uid when no instance has that uid; the new uid, or 0.
    int32_t restartLoop(const PlayingLoop& loop);
    // The engine's instance while the uid is in the playing map.
    std::optional<GGEventInstance> playing(int32_t uid);
    void stopInstance(int32_t uid);
    void stopLocals();
    void stopGroup(std::string_view group, GGStopMode mode);
    // Every event of the master bus, at once.
    void stopMasterBus();
    // The same, and every uid is free again at once.
    void stopEverything();
    void pauseGroup(std::string_view group, bool paused);
    void setInstanceVolume(int32_t uid, float volume);
    // 0, or kSoundParameterFailed.
    int32_t setParameter(int32_t uid, std::string_view name, float value);
    void setVCAVolume(std::string_view name, float volume);
    // 0 when the VCA cannot be read.
    float getVCAVolume(std::string_view name);
    void setListener(GGSoundVector position);
    // Applies the frame's changes; on the frame clock also moves the
    // instances on by DT.
    void updateSound(float dt);
    // Stops everything, releases the engine and forgets banks and instances;
    // the definitions stay until the ids are reset.
    void stopSoundSystem();

    // The player's volume of a category ("volume_music", ...), and its
    // VCA volume: player volume x factor, and x 0.25 for music.
    float playerVolume(GGVolumeCategory category) const;
    // Not below 0; stored in the user preference and applied.
    void setPlayerVolume(GGVolumeCategory category, float volume);
    float factor(GGVolumeCategory category) const;
    void setFactor(GGVolumeCategory category, float factor);
    void resetFactors();
    // What a new scene hears: every factor back at 1 and each category's
    // VCA set from the player's volume.
    void resetVolumes();

    // Both id ranges back at their first values, with no sound defined.
    void resetIds();
    void setIdRanges(SoundIdRange uids, SoundIdRange ids);
    // The path of a definition, or null.
    const std::string* definitionPath(int32_t id) const;

    bool started() const { return m_started; }
    int32_t bankCount() const { return m_bankCount; }
    int32_t logLevel() const { return m_logLevel; }
    // The engine, for what the layer does not wrap (tests read its state).
    GGSoundSystem& system() { return m_system; }

  private:
    // Runs ACTION on the bus of GROUP ("master" for the master bus) and
    // warns when finding the bus or the action fails; nothing while sound is
    // off.
    template <class Action> void onBus(std::string_view group, Action action);
    bool ready() const { return m_started && m_bankCount > 0; }
    const GGEventDescription* description(int32_t id);
    // A defined sound's instance, logged; the uid or 0.
    int32_t playDefinedWith(int32_t id, std::optional<float> volume, const GGSoundVector* position,
                            SoundScope scope);
    // Creates, registers and starts an instance; the uid or 0.
    int32_t startInstance(const GGEventDescription* description, std::string_view path,
                          std::optional<float> volume, const GGSoundVector* position, SoundScope scope,
                          int32_t wantedUid = 0);
    void forget(int32_t uid);
    GGSoundResult loadBankFiles(const char* name, GGBankLoading loading);
    void applyCategory(GGVolumeCategory category);
    static void instanceStopped(GGEventInstance instance, void* userData);

    GGSoundSystem m_system;
    bool m_started = false;
    int32_t m_bankCount = 0;
    int32_t m_logLevel = 0;
    SoundIdRange m_uids = kInstanceUids;
    SoundIdRange m_ids = kSoundIds;
    std::unordered_map<int32_t, std::string> m_definitions;
    std::unordered_map<std::string, int32_t> m_idsByPath;
    std::unordered_map<int32_t, const GGEventDescription*> m_descriptions;
    std::unordered_set<int32_t> m_locals;
    // Main thread only; entries of stopped loops go when the list is read.
    std::map<int32_t, PlayingLoop> m_loops;
    float m_factors[4] = {1, 1, 1, 1};

    std::mutex m_playingMutex;
    std::unordered_map<int32_t, GGEventInstance> m_playing;
};

// The process-wide sound layer.
GameSound& gameSound();

// Gives the application its sound hooks (start, update, stop, id reset).
// Called once by main before the application runs, since the shell starts
// sound before the first scene.
void installGameSound();
