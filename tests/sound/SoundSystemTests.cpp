// The engine's calls on OpenAL Soft's null driver: banks from memory and
// through the file layer, event lookup, the life of an instance and its
// stopped callback, buses and VCAs.
#include "SoundTestKit.h"

#include "LogCapture.h"
#include "core/GGArchive.h"
#include "core/GGArchiveWriter.h"
#include "core/GGPaths.h"
#include "core/ScratchFolder.h"

#include <functional>

namespace {

// Each test gets a started system with an output device. TearDown stops the system and resets the
// search paths, so a folder added by one test is not searched by the next.
class SoundSystemTest : public testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_EQ(m_system.start({}), GGSoundResult::Ok);
        ASSERT_TRUE(m_system.hasOutput());
    }
    void TearDown() override
    {
        m_system.stop();
        resetSearchPaths();
    }

    GGSoundSystem m_system;
    // Shared by tests that record stops through startEvent; a test needing a fresh count per case
    // makes its own.
    StopRecorder m_recorder;
};

// A system that was never started must refuse every listed call with Uninitialized, and stop on it
// must still return normally.
TEST(SoundSystem, CallsBeforeStartAreRefused)
{
    GGSoundSystem system;
    const GGEventDescription* description = nullptr;
    uint32_t bus = 0;
    // Each call is paired with its name so a failed expectation says which call it was.
    const std::vector<std::pair<const char*, std::function<GGSoundResult()>>> calls = {
        {"loadBankMemory", [&] { return system.loadBankMemory(std::vector<uint8_t>(4), "X.bank"); }},
        {"loadBankFile", [&] { return system.loadBankFile("X.bank"); }},
        {"getEvent", [&] { return system.getEvent("event:/a", &description); }},
        {"startInstance", [&] { return system.startInstance({}); }},
        {"getBus", [&] { return system.getBus("bus:/", &bus); }},
        {"setListenerAttributes", [&] { return system.setListenerAttributes({}); }},
        {"update", [&] { return system.update(); }},
    };
    for (const auto& [name, call] : calls)
        EXPECT_EQ(call(), GGSoundResult::Uninitialized) << name;
    EXPECT_FALSE(system.isStarted());
    system.stop();
}

// A second start fails and leaves the first start in place.
TEST_F(SoundSystemTest, SecondStartIsRefused)
{
    EXPECT_NE(m_system.start({}), GGSoundResult::Ok);
    EXPECT_TRUE(m_system.isStarted());
}

TEST_F(SoundSystemTest, EventsAreFoundByPathOnly)
{
    // Test.bank and Test.strings.bank make two banks.
    loadTestBanks(m_system, 0.1, 0.5);
    EXPECT_EQ(m_system.bankCount(), 2);
    const GGEventDescription* description = nullptr;
    EXPECT_EQ(m_system.getEvent("event:/sfx/beep", &description), GGSoundResult::Ok);
    EXPECT_NE(description, nullptr);
    // beep does not loop, so it is a one-shot; hum loops, so it is not.
    EXPECT_TRUE(m_system.isOneShot(description));
    EXPECT_FALSE(m_system.is3D(description));
    EXPECT_EQ(m_system.getEvent("event:/sfx/hum", &description), GGSoundResult::Ok);
    EXPECT_FALSE(m_system.isOneShot(description));
    // An unknown path sets the description back to nullptr as well as reporting EventNotFound.
    EXPECT_EQ(m_system.getEvent("event:/sfx/nothing", &description), GGSoundResult::EventNotFound);
    EXPECT_EQ(description, nullptr);
    // A path without its "event:/" prefix is a bad argument rather than an unknown event.
    EXPECT_EQ(m_system.getEvent("sfx/beep", &description), GGSoundResult::InvalidParam);

    uint32_t bus = 0;
    EXPECT_EQ(m_system.getBus("bus:/music", &bus), GGSoundResult::Ok);
    EXPECT_EQ(m_system.getBus("bus:/", &bus), GGSoundResult::Ok);
    // Unknown buses and VCAs report EventNotFound, as unknown events do.
    EXPECT_EQ(m_system.getBus("bus:/voices", &bus), GGSoundResult::EventNotFound);
    uint32_t vca = 0;
    EXPECT_EQ(m_system.getVCA("vca:/music", &vca), GGSoundResult::Ok);
    EXPECT_EQ(m_system.getVCA("vca:/voice", &vca), GGSoundResult::EventNotFound);
}

// The same sound bank under another name is refused as already loaded, and the bank count stays at
// two.
TEST_F(SoundSystemTest, TheSameBankTwiceIsRefused)
{
    loadTestBanks(m_system, 0.1, 0.5);
    const std::vector<uint8_t> sounds = soundsBank(testEvents(), 0.1, 0.5);
    EXPECT_EQ(m_system.loadBankMemory(sounds, "Again.bank"), GGSoundResult::EventAlreadyLoaded);
    EXPECT_EQ(m_system.bankCount(), 2);
}

// The 0.05 s beep ends on its own. waitFor gives up after 10 s, and its ASSERT stops the test if
// no callback came.
TEST_F(SoundSystemTest, OneShotEndsWithItsCallbackFromTheEnginesThread)
{
    loadTestBanks(m_system, 0.05, 0.5);
    const GGEventInstance instance = startEvent(m_system, "event:/sfx/beep", &m_recorder);
    ASSERT_TRUE(m_recorder.waitFor(1));
    EXPECT_EQ(m_recorder.stoppedInstances()[0], instance);
    // The stopped callback ran on a thread other than the test's.
    EXPECT_NE(m_recorder.threads()[0], std::this_thread::get_id());
    GGPlaybackState state = GGPlaybackState::Playing;
    EXPECT_EQ(m_system.getPlaybackState(instance, &state), GGSoundResult::Ok);
    EXPECT_EQ(state, GGPlaybackState::Stopped);

    // Released after it stopped, its handle goes stale at once.
    EXPECT_EQ(m_system.releaseInstance(instance), GGSoundResult::Ok);
    // The pause lets any pending work on the engine's thread pass before the released handle is
    // checked.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(m_system.getPlaybackState(instance, &state), GGSoundResult::InvalidHandle);
    EXPECT_EQ(m_system.stopInstance(instance, GGStopMode::Immediate), GGSoundResult::InvalidHandle);
}

// The streamed sting is decoded from Vorbis while it plays; an empty lastError means no decode
// failure was reported.
TEST_F(SoundSystemTest, StreamedOneShotEnds)
{
    loadTestBanks(m_system, 0.1, 0.5);
    startEvent(m_system, "event:/music/sting", &m_recorder);
    ASSERT_TRUE(m_recorder.waitFor(1));
    EXPECT_EQ(m_system.lastError(), "");
}

// On the frame clock an instance ends by the time given to advance, never
// by the device's progress, and its callback runs inside the advance that
// ended it: the same frames in every run. Streams end the same way.
TEST_F(SoundSystemTest, OnTheFrameClockInstancesEndByAdvanceAlone)
{
    // The samples are 0.05 s long. The first advance of 0.03 s stays short of that, and the second
    // reaches 0.06 s, past it.
    loadTestBanks(m_system, 0.05, 0.5);
    m_system.setFrameClock(true);
    for (const char* path : {"event:/sfx/beep", "event:/music/sting"}) {
        // One recorder per path, so each case starts counting from zero.
        StopRecorder recorder;
        const GGEventInstance instance = startEvent(m_system, path, &recorder);
        // Far past the sample's length in wall time, none in frame time.
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        EXPECT_EQ(recorder.count(), 0u) << path;
        ASSERT_EQ(m_system.advance(0.03), GGSoundResult::Ok);
        EXPECT_EQ(recorder.count(), 0u) << path << ": ended before its length";
        GGPlaybackState state = GGPlaybackState::Stopped;
        EXPECT_EQ(m_system.getPlaybackState(instance, &state), GGSoundResult::Ok);
        EXPECT_EQ(state, GGPlaybackState::Playing) << path;
        ASSERT_EQ(m_system.advance(0.03), GGSoundResult::Ok);
        ASSERT_EQ(recorder.count(), 1u) << path << ": not ended by the advance past its length";
        EXPECT_EQ(recorder.stoppedInstances()[0], instance);
        EXPECT_EQ(recorder.threads()[0], std::this_thread::get_id()) << "the advance runs the callback";
    }
}

// A 0.02 s loop slept past for 200 ms, about ten times its length, must still be playing and must
// not have called back.
TEST_F(SoundSystemTest, LoopPlaysUntilStopped)
{
    loadTestBanks(m_system, 0.02, 0.5);
    const GGEventInstance instance = startEvent(m_system, "event:/music/theme", &m_recorder);
    // Many times the loop's length.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(m_recorder.count(), 0u);
    GGPlaybackState state = GGPlaybackState::Stopped;
    EXPECT_EQ(m_system.getPlaybackState(instance, &state), GGSoundResult::Ok);
    EXPECT_EQ(state, GGPlaybackState::Playing);
    EXPECT_EQ(m_system.stopInstance(instance, GGStopMode::Immediate), GGSoundResult::Ok);
    ASSERT_TRUE(m_recorder.waitFor(1));
    EXPECT_EQ(m_system.getPlaybackState(instance, &state), GGSoundResult::Ok);
    EXPECT_EQ(state, GGPlaybackState::Stopped);
}

// hum has a 0.2 s fade-out, so AllowFadeOut puts it in Stopping at once, and the callback comes
// only after the fade.
TEST_F(SoundSystemTest, StopWithFadeGoesThroughStopping)
{
    loadTestBanks(m_system, 0.1, 0.5);
    const GGEventInstance instance = startEvent(m_system, "event:/sfx/hum", &m_recorder);
    EXPECT_EQ(m_system.stopInstance(instance, GGStopMode::AllowFadeOut), GGSoundResult::Ok);
    GGPlaybackState state = GGPlaybackState::Playing;
    EXPECT_EQ(m_system.getPlaybackState(instance, &state), GGSoundResult::Ok);
    EXPECT_EQ(state, GGPlaybackState::Stopping);
    ASSERT_TRUE(m_recorder.waitFor(1));
    EXPECT_EQ(m_system.getPlaybackState(instance, &state), GGSoundResult::Ok);
    EXPECT_EQ(state, GGPlaybackState::Stopped);
}

// theme is on the music bus and hum on the effects bus. Stopping the music bus ends only theme;
// stopping the root bus then ends hum, so hum is the second stop recorded.
TEST_F(SoundSystemTest, BusStopReachesOnlyInstancesBelowIt)
{
    loadTestBanks(m_system, 0.1, 0.5);
    const GGEventInstance music = startEvent(m_system, "event:/music/theme", &m_recorder);
    const GGEventInstance effect = startEvent(m_system, "event:/sfx/hum", &m_recorder);
    uint32_t bus = 0;
    ASSERT_EQ(m_system.getBus("bus:/music", &bus), GGSoundResult::Ok);
    EXPECT_EQ(m_system.stopAllEvents(bus, GGStopMode::Immediate), GGSoundResult::Ok);
    ASSERT_TRUE(m_recorder.waitFor(1));
    EXPECT_EQ(m_recorder.stoppedInstances(), std::vector<GGEventInstance>{music});

    ASSERT_EQ(m_system.getBus("bus:/", &bus), GGSoundResult::Ok);
    EXPECT_EQ(m_system.stopAllEvents(bus, GGStopMode::Immediate), GGSoundResult::Ok);
    ASSERT_TRUE(m_recorder.waitFor(2));
    EXPECT_EQ(m_recorder.stoppedInstances()[1], effect);
}

// hum declares only the parameter "level", which targets volume, so "pitch" is not found. A
// negative volume is refused, and a valid one reads back exactly. A non-3D event still accepts 3D
// attributes.
TEST_F(SoundSystemTest, ParametersAreFoundByName)
{
    loadTestBanks(m_system, 0.1, 0.5);
    const GGEventInstance instance = startEvent(m_system, "event:/sfx/hum");
    EXPECT_EQ(m_system.setParameter(instance, "level", 0.5f), GGSoundResult::Ok);
    EXPECT_EQ(m_system.setParameter(instance, "pitch", 0.5f), GGSoundResult::EventNotFound);
    EXPECT_EQ(m_system.setVolume(instance, -1), GGSoundResult::InvalidParam);
    EXPECT_EQ(m_system.setVolume(instance, 0.25f), GGSoundResult::Ok);
    float volume = 0;
    EXPECT_EQ(m_system.getVolume(instance, &volume), GGSoundResult::Ok);
    EXPECT_EQ(volume, 0.25f);
    GGSound3DAttributes attributes;
    attributes.position = {1, 2, 3};
    EXPECT_EQ(m_system.set3DAttributes(instance, attributes), GGSoundResult::Ok);
    EXPECT_EQ(m_system.update(), GGSoundResult::Ok);
}

// The banks are written to a scratch folder and found by bare name through a search path ending in
// "/".
TEST_F(SoundSystemTest, BanksAreStreamedThroughTheSearchPaths)
{
    ScratchFolder folder;
    ASSERT_TRUE(folder.made());
    const std::vector<uint8_t> sounds = soundsBank(testEvents(), 0.1, 0.5);
    const std::vector<uint8_t> strings = stringsBankBytes(testEvents());
    folder.put("Music.bank", asText(sounds));
    folder.put("Music.strings.bank", asText(strings));
    addSearchPath((folder.path().string() + "/").c_str());
    ASSERT_EQ(m_system.loadBankFile("Music.bank"), GGSoundResult::Ok) << m_system.lastError();
    ASSERT_EQ(m_system.loadBankFile("Music.strings.bank"), GGSoundResult::Ok) << m_system.lastError();
    // The streamed sample is read from the file while it plays, short ones
    // were decoded at load.
    startEvent(m_system, "event:/music/sting", &m_recorder);
    startEvent(m_system, "event:/sfx/beep", &m_recorder);
    ASSERT_TRUE(m_recorder.waitFor(2));
    EXPECT_EQ(m_system.lastError(), "");
}

// The same banks are stored as archive entries, and loadBankFile finds them by name once the
// archive is open. resetArchives at the end closes it, so later tests do not see it.
TEST_F(SoundSystemTest, BanksAreStreamedFromArchives)
{
    ScratchFolder folder;
    ASSERT_TRUE(folder.made());
    const std::string path = folder.file("Game.devira1");
    GGArchiveWriter writer(path.c_str());
    const std::vector<uint8_t> sounds = soundsBank(testEvents(), 0.1, 0.5);
    const std::vector<uint8_t> strings = stringsBankBytes(testEvents());
    ASSERT_TRUE(writer.addEntry("Music.bank", sounds));
    ASSERT_TRUE(writer.addEntry("Music.strings.bank", strings));
    ASSERT_TRUE(writer.finish(nullptr)) << writer.error();
    ASSERT_EQ(openArchive(path.c_str(), GGArchiveLogging::Quiet, GGArchiveCaching::OnDisk), kArchiveOk);
    EXPECT_EQ(m_system.loadBankFile("Music.bank"), GGSoundResult::Ok) << m_system.lastError();
    EXPECT_EQ(m_system.loadBankFile("Music.strings.bank"), GGSoundResult::Ok) << m_system.lastError();
    startEvent(m_system, "event:/music/sting", &m_recorder);
    startEvent(m_system, "event:/sfx/beep", &m_recorder);
    EXPECT_TRUE(m_recorder.waitFor(2));
    EXPECT_EQ(m_system.lastError(), "");
    resetArchives();
}

// Overwriting bytes 20 and 23 makes the SMPL chunk's sample count larger than the chunk can hold.
// The load is refused with Format, and lastError names the file.
TEST_F(SoundSystemTest, BrokenOrMissingBankFileIsRefusedWithItsMessage)
{
    ScratchFolder folder;
    ASSERT_TRUE(folder.made());
    std::vector<uint8_t> broken = soundsBank(testEvents(), 0.1, 0.5);
    broken[20] = 0xff;
    broken[23] = 0x7f;
    folder.put("Broken.bank", asText(broken));
    addSearchPath((folder.path().string() + "/").c_str());
    const LogCapture log;
    EXPECT_EQ(m_system.loadBankFile("Broken.bank"), GGSoundResult::Format);
    EXPECT_EQ(m_system.lastError(),
              "Broken.bank: chunk SMPL: sample count 2130706687 is larger than its chunk can hold");
    EXPECT_EQ(m_system.loadBankFile("Missing.bank"), GGSoundResult::FileNotFound);
    // Each failed load is also logged as a warning, with the result's description in parentheses.
    EXPECT_EQ(log.warnings(),
              (std::vector<std::string>{
                  "Sound bank Broken.bank: chunk SMPL: sample count 2130706687 is larger than its "
                  "chunk can hold (Unsupported file or audio format.)",
                  "Sound bank Missing.bank: file not found (File not found.)"}));
    // Neither failed load leaves a bank counted.
    EXPECT_EQ(m_system.bankCount(), 0);
}

} // namespace
