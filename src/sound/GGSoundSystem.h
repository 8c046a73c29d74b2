// The sound engine: banks of events played through OpenAL Soft, on buses
// that nest and VCAs that scale groups of buses. Instances are addressed by
// handles that go stale when the instance is freed, so a handle kept after
// its sound ended is refused rather than followed. One thread of ours feeds
// streamed Ogg Vorbis samples in chunks, notices ends and calls the stopped
// callbacks; everything else happens on the caller's thread. Without an
// audio device the engine runs silently: instances start, keep time and end
// as they would with output.
#pragma once

#include "sound/GGSoundBank.h"
#include "sound/GGSoundResult.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

struct GGSoundVector {
    float x = 0;
    float y = 0;
    float z = 0;
};

struct GGSound3DAttributes {
    GGSoundVector position;
    GGSoundVector velocity;
    GGSoundVector forward{0, 0, 1};
    GGSoundVector up{0, 1, 0};
};

struct GGSoundSettings {
    // The most instances heard at once; later ones play silently (they keep
    // time and end) until a channel is free when they start.
    int maxChannels = 64;
};

enum class GGStopMode { AllowFadeOut, Immediate };
enum class GGPlaybackState { Created, Playing, Stopping, Stopped };
enum class GGBankLoading { Streamed, Whole };

// An event instance; stale once the instance is released and has stopped.
struct GGEventInstance {
    uint32_t slot = 0;
    uint32_t generation = 0;
    bool operator==(const GGEventInstance&) const = default;
};

// Called on the engine's own thread once an instance has stopped (on its
// own, by a stop, or by a bus stop); the engine's lock is not held, so the
// callback may call back into the system.
using GGInstanceStoppedCallback = void (*)(GGEventInstance instance, void* userData);

struct GGEventDescription;
struct GGSoundBankInfo;

class GGSoundSystem {
  public:
    GGSoundSystem();
    ~GGSoundSystem();
    GGSoundSystem(const GGSoundSystem&) = delete;
    GGSoundSystem& operator=(const GGSoundSystem&) = delete;

    // Opens the audio device (or runs silently without one) and starts the
    // engine's thread. A second start is refused.
    GGSoundResult start(const GGSoundSettings& settings);
    // Stops every instance at once (no stopped callbacks are called then),
    // unloads the banks, closes the device; every handle goes stale.
    void stop();
    bool isStarted() const;
    // False when the engine runs silently.
    bool hasOutput() const;

    // A bank file read through the file layer (archives included). Streamed:
    // the tables and the short samples are read now and streamed samples are
    // read from the file while they play. The message of a refused bank is
    // logged as a warning and kept for lastError().
    GGSoundResult loadBankFile(const char* name, GGBankLoading loading = GGBankLoading::Streamed);
    // A bank from bytes, which are copied.
    GGSoundResult loadBankMemory(std::span<const uint8_t> bytes, const char* name);
    int bankCount() const;
    // What the last refused bank or sample was refused for.
    std::string lastError() const;

    // Paths start "event:/"; descriptions live as long as the system is started.
    GGSoundResult getEvent(std::string_view path, const GGEventDescription** out) const;
    bool is3D(const GGEventDescription* description) const;
    bool isOneShot(const GGEventDescription* description) const;
    void setEventCallback(const GGEventDescription* description, GGInstanceStoppedCallback callback);

    GGSoundResult createInstance(const GGEventDescription* description, GGEventInstance* out);
    GGSoundResult startInstance(GGEventInstance instance);
    GGSoundResult stopInstance(GGEventInstance instance, GGStopMode mode);
    // The instance frees itself once it has stopped (at once when it is not
    // playing); its handle goes stale then.
    GGSoundResult releaseInstance(GGEventInstance instance);
    GGSoundResult setPaused(GGEventInstance instance, bool paused);
    GGSoundResult setVolume(GGEventInstance instance, float volume);
    GGSoundResult getVolume(GGEventInstance instance, float* volume) const;
    GGSoundResult setParameter(GGEventInstance instance, std::string_view name, float value);
    GGSoundResult set3DAttributes(GGEventInstance instance, const GGSound3DAttributes& attributes);
    GGSoundResult setUserData(GGEventInstance instance, void* userData);
    GGSoundResult getUserData(GGEventInstance instance, void** userData) const;
    GGSoundResult setCallback(GGEventInstance instance, GGInstanceStoppedCallback callback);
    GGSoundResult getPlaybackState(GGEventInstance instance, GGPlaybackState* state) const;

    // Buses by path ("bus:/" is the root, always there); VCAs by path.
    GGSoundResult getBus(std::string_view path, uint32_t* bus) const;
    GGSoundResult setBusPaused(uint32_t bus, bool paused);
    GGSoundResult setBusVolume(uint32_t bus, float volume);
    GGSoundResult getBusVolume(uint32_t bus, float* volume) const;
    // Stops every instance on the bus or below it.
    GGSoundResult stopAllEvents(uint32_t bus, GGStopMode mode);
    GGSoundResult getVCA(std::string_view path, uint32_t* vca) const;
    GGSoundResult setVCAVolume(uint32_t vca, float volume);
    GGSoundResult getVCAVolume(uint32_t vca, float* volume) const;

    GGSoundResult setListenerAttributes(const GGSound3DAttributes& attributes);

    // Once per frame: applies volumes, pauses, parameters and positions.
    GGSoundResult update();

    // The frame clock, for runs that must repeat exactly (a fixed frame
    // step): the engine's thread stops keeping time, and instances end,
    // fade and report their stops only when advance moves them on, by the
    // game's time rather than the audio device's (which may be absent, or
    // mix ahead). Streams started since the last advance are primed first,
    // so their lengths are known. The stopped callbacks of an advance run
    // on the calling thread before it returns.
    void setFrameClock(bool on);
    GGSoundResult advance(double seconds);

    struct State;

  private:
    std::unique_ptr<State> m_state;
};
