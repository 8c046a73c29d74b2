// Without any usable audio driver the engine still starts, says once that it
// plays silently, and its instances keep time: one-shots end with their
// callback, loops play until stopped.
#include "SoundTestKit.h"

#include "LogCapture.h"

namespace {

TEST(SoundSilent, StartsWithoutADeviceAndKeepsTime)
{
    const LogCapture log;
    GGSoundSystem system;
    ASSERT_EQ(system.start({}), GGSoundResult::Ok);
    EXPECT_FALSE(system.hasOutput());
    EXPECT_EQ(log.warnings(),
              std::vector<std::string>{"Sound output unavailable (no audio device); sounds play silently"});
    loadTestBanks(system, 0.05, 0.5);

    StopRecorder recorder;
    const GGEventInstance loop = startEvent(system, "event:/music/theme", &recorder);
    const GGEventInstance shot = startEvent(system, "event:/sfx/beep", &recorder);
    startEvent(system, "event:/music/sting", &recorder);
    ASSERT_TRUE(recorder.waitFor(2));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(recorder.count(), 2u);
    EXPECT_EQ(recorder.stoppedInstances()[0], shot);
    GGPlaybackState state = GGPlaybackState::Stopped;
    EXPECT_EQ(system.getPlaybackState(loop, &state), GGSoundResult::Ok);
    EXPECT_EQ(state, GGPlaybackState::Playing);

    // A paused instance does not keep time.
    const GGEventInstance paused = startEvent(system, "event:/sfx/beep", &recorder, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(system.getPlaybackState(paused, &state), GGSoundResult::Ok);
    EXPECT_EQ(state, GGPlaybackState::Playing);
    EXPECT_EQ(system.setPaused(paused, false), GGSoundResult::Ok);
    ASSERT_TRUE(recorder.waitFor(3));
    system.stop();
}

} // namespace
