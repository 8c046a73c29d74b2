// The sound engine's inner state, shared by its files (the API, the bank
// loader and the voices) and by no one else. One mutex guards all of it: the
// caller's thread and the engine's thread both take it, and the engine never
// calls out (callbacks, log) while holding it.
#pragma once

#include "sound/GGSoundDecode.h"
#include "sound/GGSoundSystem.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>
#include <unordered_map>
#include <vector>

constexpr int kStreamBufferCount = 4;
constexpr int kStreamBufferFrames = 8192;
constexpr uint32_t kMaxInstances = 4096;

// A sample decoded once and shared by every instance that plays it.
struct GGDecodedSample {
    ALuint buffer = 0;
    double seconds = 0;
};

struct GGSoundBankInfo {
    std::string name;
    // What the engine's thread opens to stream from; empty for a bank held in
    // memory, whose bytes are kept instead.
    std::string streamName;
    std::vector<uint8_t> bytes;
    GGSoundBankContents contents;
    // Null for streamed samples.
    std::vector<std::unique_ptr<GGDecodedSample>> decoded;
    std::vector<std::unique_ptr<GGEventDescription>> events;
};

struct GGEventDescription {
    const GGSoundBankInfo* bank = nullptr;
    const GGBankEvent* event = nullptr;
    std::string path;
    std::atomic<GGInstanceStoppedCallback> callback{nullptr};
    uint32_t nextSequential = 0;
};

struct GGSoundInstance {
    uint32_t generation = 1;
    bool used = false;
    const GGEventDescription* description = nullptr;
    GGPlaybackState state = GGPlaybackState::Created;
    bool paused = false;
    bool released = false;
    // The stopped callback is still to be called (on the engine's thread).
    bool notify = false;
    float volume = 1;
    std::vector<float> parameters;
    GGSound3DAttributes attributes;
    void* userData = nullptr;
    GGInstanceStoppedCallback callback = nullptr;
    uint32_t sample = 0;
    // Index into the source pool, -1 while the instance plays silently.
    int source = -1;
    std::unique_ptr<GGVorbisStream> stream;
    ALuint streamBuffers[kStreamBufferCount] = {};
    bool streamed = false;
    bool primed = false;
    bool streamEnded = false;
    // The engine's thread has the stream out for decoding.
    bool streamBusy = false;
    // Seconds played and the sample's length, the clock of silent voices.
    double position = 0;
    double length = 0;
    float baseGain = 1;
    float pitch = 1;
    float fade = 1;
    bool effectivePaused = false;
    bool sourcePaused = false;
};

struct GGSoundBus {
    uint32_t parentId = 0;
    float volume = 1;
    bool paused = false;
    std::string path;
    float effectiveVolume = 1;
    bool effectivePaused = false;
};

struct GGSoundVCA {
    float volume = 1;
    std::vector<uint32_t> buses;
    std::string path;
};

struct GGSoundSystem::State {
    mutable std::mutex mutex;
    bool started = false;
    GGSoundSettings settings;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    std::vector<ALuint> sources;
    std::vector<bool> sourceUsed;
    std::vector<std::unique_ptr<GGSoundBankInfo>> banks;
    std::unordered_map<uint32_t, GGEventDescription*> events;
    std::unordered_map<uint32_t, GGSoundBus> buses;
    std::unordered_map<uint32_t, GGSoundVCA> vcas;
    std::unordered_map<uint32_t, std::string> paths;
    std::vector<GGSoundInstance> instances;
    std::vector<uint32_t> freeSlots;
    std::minstd_rand random{12345};
    std::string lastError;
    std::thread thread;
    std::condition_variable wake;
    bool quit = false;
    std::chrono::steady_clock::time_point lastTick;
    // Time moves only by GGSoundSystem::advance; the thread still streams.
    bool frameClock = false;
    // Told after each batch of stream work, which primes new streams.
    std::condition_variable streamWorkDone;
};

uint32_t rootBusId();

// GGSoundVoice.cpp: output of one instance and the engine's thread.
void startVoice(GGSoundSystem::State& state, GGSoundInstance& instance);
void applyVoice(GGSoundSystem::State& state, GGSoundInstance& instance);
// Stops output at once and leaves the instance stopped with its callback due.
void finishVoice(GGSoundSystem::State& state, GGSoundInstance& instance);
void refreshBuses(GGSoundSystem::State& state);
bool busIsUnder(const GGSoundSystem::State& state, uint32_t bus, uint32_t ancestor);
uint32_t instanceBus(const GGSoundSystem::State& state, const GGSoundInstance& instance);
void runSoundThread(GGSoundSystem::State* state);
void freeInstance(GGSoundSystem::State& state, uint32_t slot);
struct StoppedCall {
    GGInstanceStoppedCallback callback;
    GGEventInstance handle;
    void* userData;
};
// One pass over every instance: fades, ends and the callbacks due.
void tickInstances(GGSoundSystem::State& state, double elapsed, std::vector<StoppedCall>& calls);
