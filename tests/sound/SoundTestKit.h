// What the engine tests share: a started system with the test banks loaded
// from memory, and a recorder of stopped callbacks that a test can wait on
// (the callbacks come from the engine's own thread).
#pragma once

#include "SoundFixtures.h"

#include "sound/GGSoundSystem.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

class StopRecorder {
  public:
    static void stopped(GGEventInstance instance, void* userData)
    {
        auto* self = static_cast<StopRecorder*>(userData);
        const std::lock_guard lock(self->m_mutex);
        self->m_stopped.push_back(instance);
        self->m_threads.push_back(std::this_thread::get_id());
        self->m_changed.notify_all();
    }

    // Waits for the count of callbacks to reach count; the bound only keeps
    // a broken engine from hanging the test.
    bool waitFor(size_t count)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_stopped.size() >= count; });
    }
    size_t count()
    {
        const std::lock_guard lock(m_mutex);
        return m_stopped.size();
    }
    std::vector<GGEventInstance> stoppedInstances()
    {
        const std::lock_guard lock(m_mutex);
        return m_stopped;
    }
    std::vector<std::thread::id> threads()
    {
        const std::lock_guard lock(m_mutex);
        return m_threads;
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<GGEventInstance> m_stopped;
    std::vector<std::thread::id> m_threads;
};

// The events every engine test has: a short one-shot and a loop on the
// effects bus, a loop on the music bus, a streamed one-shot, a 3-D loop
// and a streamed loop.
inline const std::vector<TestEvent>& testEvents()
{
    static const std::vector<TestEvent> events = {
        {.path = "event:/sfx/beep", .bus = "bus:/effects", .parameters = {}},
        {.path = "event:/sfx/hum",
         .bus = "bus:/effects",
         .looping = true,
         .fadeOut = 0.2f,
         .parameters = {{"level", GGParameterTarget::Volume, 0, 1, 1}}},
        {.path = "event:/music/theme", .bus = "bus:/music", .looping = true, .parameters = {}},
        {.path = "event:/music/sting", .bus = "bus:/music", .streamed = true, .parameters = {}},
        {.path = "event:/world/drone",
         .bus = "bus:/effects",
         .looping = true,
         .is3D = true,
         .parameters = {}},
        {.path = "event:/music/loop",
         .bus = "bus:/music",
         .looping = true,
         .streamed = true,
         .parameters = {}},
    };
    return events;
}

inline void loadTestBanks(GGSoundSystem& system, double seconds, double amplitude)
{
    const std::vector<uint8_t> sounds = soundsBank(testEvents(), seconds, amplitude);
    const std::vector<uint8_t> strings = stringsBankBytes(testEvents());
    ASSERT_EQ(system.loadBankMemory(sounds, "Test.bank"), GGSoundResult::Ok) << system.lastError();
    ASSERT_EQ(system.loadBankMemory(strings, "Test.strings.bank"), GGSoundResult::Ok) << system.lastError();
}

inline GGEventInstance startEvent(GGSoundSystem& system, const char* path, StopRecorder* recorder = nullptr,
                                  bool paused = false)
{
    const GGEventDescription* description = nullptr;
    EXPECT_EQ(system.getEvent(path, &description), GGSoundResult::Ok) << path;
    GGEventInstance instance;
    EXPECT_EQ(system.createInstance(description, &instance), GGSoundResult::Ok) << path;
    if (recorder) {
        EXPECT_EQ(system.setUserData(instance, recorder), GGSoundResult::Ok);
        EXPECT_EQ(system.setCallback(instance, StopRecorder::stopped), GGSoundResult::Ok);
    }
    if (paused) {
        EXPECT_EQ(system.setPaused(instance, true), GGSoundResult::Ok);
    }
    EXPECT_EQ(system.startInstance(instance), GGSoundResult::Ok) << path;
    return instance;
}
