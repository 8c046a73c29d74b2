// The sound engine's cost on the caller's thread, on OpenAL Soft's null
// driver (set here unless ALSOFT_DRIVERS says otherwise): one update with 64
// looping instances playing, given per instance, and the start of a one-shot
// from a bank loaded from memory (create and start, up to the source being
// told to play).
#include "sound/GGSoundBank.h"
#include "sound/GGSoundSystem.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kPlaying = 64;
constexpr int kRate = 22050;

std::vector<uint8_t> waveTone(double seconds)
{
    const uint32_t frames = static_cast<uint32_t>(seconds * kRate);
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F', 0,  0, 0, 0, 'W', 'A', 'V', 'E',
                                'f', 'm', 't', ' ', 16, 0, 0, 0, 1,   0,   1,   0};
    const auto put = [&](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    put(kRate, 4);
    put(kRate * 2, 4);
    put(2, 2);
    put(16, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put(frames * 2, 4);
    for (uint32_t i = 0; i < frames; ++i)
        put(static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(i * 0.1))), 2);
    const uint32_t riff = static_cast<uint32_t>(out.size() - 8);
    for (int i = 0; i < 4; ++i)
        out[4 + static_cast<size_t>(i)] = static_cast<uint8_t>(riff >> (8 * i));
    return out;
}

// A started system with "event:/loop" (looping, a volume parameter, on
// bus:/music under vca:/music) and "event:/shot" (a one-shot).
class Engine {
  public:
    Engine()
    {
        setenv("ALSOFT_DRIVERS", "null", 0);
        if (system.start({.maxChannels = kPlaying + 8}) != GGSoundResult::Ok)
            std::abort();
        GGSoundBankContents sounds;
        sounds.samples = {{.name = "loop.wav", .codec = GGSampleCodec::Wave},
                          {.name = "shot.wav", .codec = GGSampleCodec::Wave}};
        GGBankEvent loop;
        loop.id = soundPathId("event:/loop");
        loop.busId = soundPathId("bus:/music");
        loop.looping = true;
        loop.samples = {0};
        loop.parameters = {{"level", GGParameterTarget::Volume, 0, 1, 1}};
        GGBankEvent shot;
        shot.id = soundPathId("event:/shot");
        shot.busId = soundPathId("bus:/");
        shot.samples = {1};
        sounds.events = {loop, shot};
        const std::vector<std::vector<uint8_t>> data = {waveTone(0.5), waveTone(0.05)};
        GGSoundBankContents strings;
        strings.kind = GGBankKind::Strings;
        const uint32_t root = soundPathId("bus:/");
        strings.buses = {{root, 0, 1}, {soundPathId("bus:/music"), root, 1}};
        strings.vcas = {{soundPathId("vca:/music"), 0.5f, {soundPathId("bus:/music")}}};
        for (const char* path : {"bus:/", "bus:/music", "vca:/music", "event:/loop", "event:/shot"})
            strings.paths.push_back({soundPathId(path), path});
        if (system.loadBankMemory(writeSoundBank(sounds, data), "Bench.bank") != GGSoundResult::Ok ||
            system.loadBankMemory(writeSoundBank(strings, {}), "Bench.strings.bank") != GGSoundResult::Ok ||
            system.getEvent("event:/loop", &loopEvent) != GGSoundResult::Ok ||
            system.getEvent("event:/shot", &shotEvent) != GGSoundResult::Ok)
            std::abort();
    }

    GGSoundSystem system;
    const GGEventDescription* loopEvent = nullptr;
    const GGEventDescription* shotEvent = nullptr;
};

void updateWithPlayingInstances(benchmark::State& state)
{
    Engine engine;
    std::vector<GGEventInstance> playing(kPlaying);
    for (int i = 0; i < kPlaying; ++i) {
        engine.system.createInstance(engine.loopEvent, &playing[static_cast<size_t>(i)]);
        engine.system.setParameter(playing[static_cast<size_t>(i)], "level", 0.5f + 0.005f * i);
        engine.system.startInstance(playing[static_cast<size_t>(i)]);
    }
    GGPlaybackState playback = GGPlaybackState::Stopped;
    engine.system.getPlaybackState(playing.back(), &playback);
    if (playback != GGPlaybackState::Playing)
        state.SkipWithError("the instances are not playing");
    for (auto _ : state)
        benchmark::DoNotOptimize(engine.system.update());
    state.counters["per_instance"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kPlaying,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(updateWithPlayingInstances);

// Timed: createInstance and startInstance of a one-shot. Untimed: the stop
// and release, and a pause every batch so the engine's thread frees the
// released instances, as it does between frames in a game.
void oneShotStart(benchmark::State& state)
{
    Engine engine;
    int started = 0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        GGEventInstance instance;
        engine.system.createInstance(engine.shotEvent, &instance);
        const GGSoundResult result = engine.system.startInstance(instance);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - begin).count());
        if (result != GGSoundResult::Ok) {
            state.SkipWithError("start failed");
            break;
        }
        engine.system.stopInstance(instance, GGStopMode::Immediate);
        engine.system.releaseInstance(instance);
        if (++started % 32 == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(8));
    }
}
BENCHMARK(oneShotStart)->UseManualTime()->Iterations(20000);

} // namespace

BENCHMARK_MAIN();
