// Banks the asset tool builds load in the engine and play: the tool's own
// fixture folder, built here and loaded from memory on the null driver.
#include "SoundTestKit.h"

#include "sound/GGBankBuilder.h"

namespace {

TEST(SoundBankBuilder, BuiltBanksLoadAndPlay)
{
    // An empty error string is how the build signals success. The counts then check three events
    // and three stored samples.
    const GGBankBuild build = buildSoundBanks(VELMORA_BANK_FIXTURES);
    ASSERT_EQ(build.error, "");
    EXPECT_EQ(build.eventCount, 3u);
    // step1.wav serves two events and is stored once.
    EXPECT_EQ(build.sampleCount, 3u);

    GGSoundSystem system;
    ASSERT_EQ(system.start({}), GGSoundResult::Ok);
    // The sounds bank is loaded before the strings bank, and lastError is streamed so that a
    // failure shows its cause.
    ASSERT_EQ(system.loadBankMemory(build.sounds, "Built.bank"), GGSoundResult::Ok) << system.lastError();
    ASSERT_EQ(system.loadBankMemory(build.strings, "Built.strings.bank"), GGSoundResult::Ok)
        << system.lastError();
    uint32_t vca = 0;
    ASSERT_EQ(system.getVCA("vca:/music", &vca), GGSoundResult::Ok);
    float volume = 0;
    EXPECT_EQ(system.getVCAVolume(vca, &volume), GGSoundResult::Ok);
    // The VCA and bus volumes come from the fixture folder's data, passed through the build
    // unchanged.
    EXPECT_EQ(volume, 0.25f);
    uint32_t bus = 0;
    ASSERT_EQ(system.getBus("bus:/music/ambience", &bus), GGSoundResult::Ok);
    EXPECT_EQ(system.getBusVolume(bus, &volume), GGSoundResult::Ok);
    EXPECT_EQ(volume, 0.5f);

    StopRecorder recorder;
    const GGEventDescription* step = nullptr;
    ASSERT_EQ(system.getEvent("event:/sfx/step", &step), GGSoundResult::Ok);
    EXPECT_TRUE(system.is3D(step));
    GGEventInstance instance;
    ASSERT_EQ(system.createInstance(step, &instance), GGSoundResult::Ok);
    EXPECT_EQ(system.setParameter(instance, "surface", 1), GGSoundResult::Ok);
    // The recorder is the instance's user data, and StopRecorder::stopped logs each instance that
    // stops.
    EXPECT_EQ(system.setUserData(instance, &recorder), GGSoundResult::Ok);
    EXPECT_EQ(system.setCallback(instance, StopRecorder::stopped), GGSoundResult::Ok);
    EXPECT_EQ(system.startInstance(instance), GGSoundResult::Ok);
    const GGEventInstance theme = startEvent(system, "event:/music/theme", &recorder);
    // The step event ends on its own first, so it is the first recorded stop.
    ASSERT_TRUE(recorder.waitFor(1));
    EXPECT_EQ(recorder.stoppedInstances()[0], instance);
    // The theme is stopped immediately, which gives the second recorded stop.
    EXPECT_EQ(system.stopInstance(theme, GGStopMode::Immediate), GGSoundResult::Ok);
    ASSERT_TRUE(recorder.waitFor(2));
    EXPECT_EQ(system.lastError(), "");
    system.stop();
}

} // namespace
