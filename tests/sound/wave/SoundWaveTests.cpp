// What reaches the output, heard through OpenAL Soft's wave-file writer: a
// configuration file written here sends the device to a WAV file, which the
// tests read back once the system has stopped (closing the device finishes
// the file). Each render opens the device afresh, so the file holds one
// render at a time.
#include "SoundTestKit.h"

#include "core/ScratchFolder.h"

#include <cstdlib>
#include <fstream>
#include <functional>

namespace {

// Function-local statics: the scratch folder lives for the whole test run, and the lambda runs
// only on the first call. The configuration is written and the environment set once, and each
// later call just returns the same path.
const std::string& waveOutputFile()
{
    static ScratchFolder folder;
    static const std::string path = [] {
        const std::string output = folder.file("output.wav");
        // The configuration asks for 22050 Hz stereo int16. The sample arithmetic below (22050 * 2
        // samples per second of output) depends on it.
        const std::string config = folder.put("alsoft.conf", "[general]\ndrivers = wave\nfrequency = 22050\n"
                                                             "channels = stereo\nsample-type = int16\n"
                                                             "[wave]\nfile = " +
                                                                 output + "\n");
        // The third argument 1 replaces any value already in the environment. Because of that,
        // these settings win over the machine's own OpenAL Soft configuration.
        setenv("ALSOFT_CONF", config.c_str(), 1);
        setenv("ALSOFT_DRIVERS", "wave", 1);
        return output;
    }();
    return path;
}

// Reads count bytes from at as an unsigned little-endian number. It works from the last byte to
// the first, shifting left by eight each time; bytes 0x10 0x00 with count 2 give 16. The caller
// keeps at + count within bytes.
uint32_t little(const std::string& bytes, size_t at, int count)
{
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | static_cast<uint8_t>(bytes[at + static_cast<size_t>(i)]);
    return value;
}

// The 16-bit samples of the output file (every channel).
std::vector<int16_t> outputSamples()
{
    // Only meaningful after stop(), because it reads back whatever the wave writer has put in the
    // file so far.
    const std::string bytes = fileBytes(waveOutputFile());
    std::vector<int16_t> samples;
    EXPECT_GT(bytes.size(), 12u);
    // A file that is too short, or is not RIFF, yields no samples, so measure reports a peak of 0.
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0)
        return samples;
    // Chunks begin after the 12-byte RIFF header (tag, size, form type). Each chunk is a 4-byte
    // tag, a 4-byte little-endian size, then its body.
    size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const std::string tag = bytes.substr(at, 4);
        size_t size = little(bytes, at + 4, 4);
        at += 8;
        if (tag == "fmt ") {
            // Offset 14 in a WAV fmt body is the bits per sample, after format, channels, rate,
            // byte rate and block align (2 + 2 + 4 + 4 + 2 bytes).
            EXPECT_EQ(little(bytes, at + 14, 2), 16u) << "output is not 16-bit";
        }
        if (tag == "data") {
            // The writer may not have patched the size of a file it is
            // still writing; the rest of the file is the data then.
            size = std::min(size, bytes.size() - at);
            // Samples are read two bytes at a time, left and right interleaved. A trailing odd
            // byte is dropped.
            for (size_t i = 0; i + 1 < size; i += 2)
                samples.push_back(static_cast<int16_t>(little(bytes, at + i, 2)));
            // Only the first data chunk is read.
            break;
        }
        // RIFF pads chunk bodies to an even length, so an odd size also skips one pad byte: a size
        // of 5 advances 6.
        at += size + (size & 1);
    }
    return samples;
}

// peak is the largest absolute sample seen.
struct Level {
    int peak = 0;
    // Samples (of both channels) above a small threshold.
    size_t audible = 0;
};

// Every sample, or one channel of the stereo output (0 left, 1 right).
Level measure(const std::vector<int16_t>& samples, int channel = -1)
{
    Level level;
    for (size_t i = 0; i < samples.size(); ++i) {
        // With channel -1 every sample counts. With 0 or 1 only even or odd indices count, since
        // the interleaved stereo goes left, right, left, right.
        if (channel >= 0 && static_cast<int>(i % 2) != channel)
            continue;
        const int16_t sample = samples[i];
        // Widening to int before abs lets -32768 give 32768 instead of overflowing int16.
        const int magnitude = std::abs(static_cast<int>(sample));
        level.peak = std::max(level.peak, magnitude);
        // A magnitude above 64 (of 32767) counts as audible; smaller values count as silence.
        level.audible += magnitude > 64 ? 1 : 0;
    }
    return level;
}

// How long each render lets the mixer write before the system stops.
constexpr auto kRenderTime = std::chrono::milliseconds(400);
// A quarter of the render: far more than a stopped sound can leak before its
// stop, far less than a playing one fills.
constexpr size_t kFewSamples = 22050 * 2 / 10;

// A fresh system per call reopens the device, so the file holds only this render. play runs right
// after the banks load; the sleep lets output accumulate. stop() must come before outputSamples,
// or the file is read unfinished.
Level render(const std::function<void(GGSoundSystem&)>& play, int channel = -1,
             std::chrono::milliseconds duration = kRenderTime)
{
    // Called first so the environment is set before start() opens the device.
    waveOutputFile();
    GGSoundSystem system;
    EXPECT_EQ(system.start({}), GGSoundResult::Ok);
    EXPECT_TRUE(system.hasOutput());
    loadTestBanks(system, 0.05, 0.5);
    play(system);
    std::this_thread::sleep_for(duration);
    system.stop();
    return measure(outputSamples(), channel);
}

// bus stays 0 unless getBus sets it. A failed lookup is reported with the path it was given.
uint32_t busNamed(GGSoundSystem& system, const char* path)
{
    uint32_t bus = 0;
    EXPECT_EQ(system.getBus(path, &bus), GGSoundResult::Ok) << path;
    return bus;
}

// Same pattern as busNamed, for VCAs.
uint32_t vcaNamed(GGSoundSystem& system, const char* path)
{
    uint32_t vca = 0;
    EXPECT_EQ(system.getVCA(path, &vca), GGSoundResult::Ok) << path;
    return vca;
}

TEST(SoundWave, PlayingEventIsHeard)
{
    // Both the peak and the number of audible samples must be large. A click alone would pass the
    // peak check but fail the count.
    const Level level = render([](GGSoundSystem& system) { startEvent(system, "event:/music/theme"); });
    EXPECT_GT(level.peak, 5000);
    EXPECT_GT(level.audible, kFewSamples);
}

TEST(SoundWave, StreamedLoopKeepsPlayingPastItsFirstBuffers)
{
    // The loop is 0.05 s long, so the first buffers hold well under a
    // second; the rest of the render is only heard if the engine's thread
    // keeps refilling them.
    waveOutputFile();
    GGSoundSystem system;
    ASSERT_EQ(system.start({}), GGSoundResult::Ok);
    loadTestBanks(system, 0.05, 0.5);
    startEvent(system, "event:/music/loop");
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    system.stop();
    const std::vector<int16_t> samples = outputSamples();
    // Requires more than one second of stereo output (44100 samples) before taking the tail.
    ASSERT_GT(samples.size(), 22050u * 2);
    // The last 0.3 s of output.
    const Level tail = measure(std::vector<int16_t>(samples.end() - 22050 * 2 * 3 / 10, samples.end()));
    EXPECT_GT(tail.peak, 5000);
    // 22050 * 2 * 2 / 10 = 8820, so two thirds of the tail's 13230 samples must be audible.
    EXPECT_GT(tail.audible, 22050u * 2 * 2 / 10);
    // The refilling thread must also have recorded no error.
    EXPECT_EQ(system.lastError(), "");
}

// mostAudible is the largest audible count allowed. It is 0 where the sound is silenced before it
// starts, and kFewSamples where it plays briefly before being stopped or paused.
struct SilentCase {
    const char* name;
    std::function<void(GGSoundSystem&)> play;
    size_t mostAudible;
};

const SilentCase kSilent[] = {
    {"Stopped",
     [](GGSoundSystem& system) {
         const GGEventInstance instance = startEvent(system, "event:/music/theme");
         EXPECT_EQ(system.stopInstance(instance, GGStopMode::Immediate), GGSoundResult::Ok);
     },
     kFewSamples},
    {"StartedPaused", [](GGSoundSystem& system) { startEvent(system, "event:/music/theme", nullptr, true); },
     0},
    {"PausedAfterStart",
     [](GGSoundSystem& system) {
         const GGEventInstance instance = startEvent(system, "event:/music/theme");
         EXPECT_EQ(system.setPaused(instance, true), GGSoundResult::Ok);
     },
     kFewSamples},
    {"OnPausedBus",
     [](GGSoundSystem& system) {
         // Pauses the root bus before the event starts, so nothing under it may be heard at all.
         EXPECT_EQ(system.setBusPaused(busNamed(system, "bus:/"), true), GGSoundResult::Ok);
         startEvent(system, "event:/music/theme");
     },
     0},
    {"VCAAtZero",
     [](GGSoundSystem& system) {
         // A music VCA at 0 before the start must silence the event from its first sample.
         EXPECT_EQ(system.setVCAVolume(vcaNamed(system, "vca:/music"), 0), GGSoundResult::Ok);
         startEvent(system, "event:/music/theme");
     },
     0},
};

class SoundWaveSilent : public testing::TestWithParam<SilentCase> {};

TEST_P(SoundWaveSilent, IsNotHeard)
{
    // Each case renders on its own system, so one case's state cannot carry into the next.
    const Level level = render(GetParam().play);
    EXPECT_LE(level.audible, GetParam().mostAudible);
}

// The name generator uses each case's name, giving test names such as
// Cases/SoundWaveSilent.IsNotHeard/VCAAtZero.
INSTANTIATE_TEST_SUITE_P(Cases, SoundWaveSilent, testing::ValuesIn(kSilent),
                         [](const testing::TestParamInfo<SilentCase>& info) { return info.param.name; });

TEST(SoundWave, GainIsTheProductOfInstanceBusAndVCAVolumes)
{
    // The unattenuated render is the reference that every case's peak is divided by.
    const Level full = render([](GGSoundSystem& system) { startEvent(system, "event:/music/theme"); });
    ASSERT_GT(full.peak, 5000);
    struct Case {
        const char* name;
        std::function<void(GGSoundSystem&)> play;
        double ratio;
    };
    const Case cases[] = {
        {"music VCA at 0.2",
         [](GGSoundSystem& system) {
             EXPECT_EQ(system.setVCAVolume(vcaNamed(system, "vca:/music"), 0.2f), GGSoundResult::Ok);
             startEvent(system, "event:/music/theme");
         },
         0.2},
        {"music bus 0.5 under master VCA 0.5",
         [](GGSoundSystem& system) {
             EXPECT_EQ(system.setBusVolume(busNamed(system, "bus:/music"), 0.5f), GGSoundResult::Ok);
             // The expected ratio 0.25 is the product 0.5 × 0.5 of the music bus and the master
             // VCA.
             EXPECT_EQ(system.setVCAVolume(vcaNamed(system, "vca:/master"), 0.5f), GGSoundResult::Ok);
             startEvent(system, "event:/music/theme");
         },
         0.25},
        {"instance 0.5, applied by update",
         [](GGSoundSystem& system) {
             const GGEventInstance instance = startEvent(system, "event:/music/theme");
             EXPECT_EQ(system.setVolume(instance, 0.5f), GGSoundResult::Ok);
             // The volume is set after the start, followed by update(); the case expects the
             // update to apply it to what is heard.
             EXPECT_EQ(system.update(), GGSoundResult::Ok);
         },
         0.5},
    };
    for (const Case& test : cases) {
        const Level level = render(test.play);
        // With a full peak of 20000, for example, the VCA 0.2 case must peak between 3400 and 4600
        // (ratio 0.17 to 0.23).
        EXPECT_NEAR(static_cast<double>(level.peak) / full.peak, test.ratio, 0.03) << test.name;
    }
}

TEST(SoundWave, ThreeDEventsArePlacedAroundTheListener)
{
    // The listener faces into the screen with y up, so +x is to its right.
    struct Case {
        const char* name;
        GGSoundVector listener;
        GGSoundVector source;
        int louder;
    };
    const Case cases[] = {
        {"right of the listener", {0, 0, 0}, {2, 0, 0}, 1},
        {"left of the listener", {0, 0, 0}, {-2, 0, 0}, 0},
        {"left of a listener moved right", {5, 0, 0}, {3, 0, 0}, 0},
    };
    for (const Case& test : cases) {
        // Captures test by reference. That is sound because render calls play within this same
        // loop iteration.
        const auto play = [&](GGSoundSystem& system) {
            GGSound3DAttributes listener;
            listener.position = test.listener;
            EXPECT_EQ(system.setListenerAttributes(listener), GGSoundResult::Ok);
            const GGEventDescription* description = nullptr;
            // An ASSERT inside the lambda returns only from the lambda, so render still sleeps,
            // stops and measures.
            ASSERT_EQ(system.getEvent("event:/world/drone", &description), GGSoundResult::Ok);
            EXPECT_TRUE(system.is3D(description));
            GGEventInstance instance;
            ASSERT_EQ(system.createInstance(description, &instance), GGSoundResult::Ok);
            GGSound3DAttributes attributes;
            attributes.position = test.source;
            EXPECT_EQ(system.set3DAttributes(instance, attributes), GGSoundResult::Ok);
            EXPECT_EQ(system.startInstance(instance), GGSoundResult::Ok);
        };
        // Two renders of the same scene, each measuring one channel. louder is the channel
        // expected louder: 1 right, 0 left.
        const Level louder = render(play, test.louder);
        const Level quieter = render(play, 1 - test.louder);
        // In the third case the listener is at x 5 and the source at x 3, so the source sits 2
        // units to its left. Placement is judged relative to the listener.
        EXPECT_GT(louder.peak, 2 * quieter.peak) << test.name;
    }
}

TEST(SoundWave, OneShotAndStoppedLoopEndWithTheirCallbacks)
{
    StopRecorder recorder;
    // The waits run inside play, before render's sleep starts, so this render lasts the waits plus
    // kRenderTime.
    const Level level = render([&](GGSoundSystem& system) {
        const GGEventInstance shot = startEvent(system, "event:/sfx/beep", &recorder);
        const GGEventInstance loop = startEvent(system, "event:/sfx/hum", &recorder);
        // The one-shot must report first. The loop only ends once stopInstance is called on it.
        ASSERT_TRUE(recorder.waitFor(1));
        EXPECT_EQ(recorder.stoppedInstances()[0], shot);
        EXPECT_EQ(system.stopInstance(loop, GGStopMode::Immediate), GGSoundResult::Ok);
        ASSERT_TRUE(recorder.waitFor(2));
        EXPECT_EQ(recorder.stoppedInstances()[1], loop);
    });
    // Both sounds must still have reached the output before ending.
    EXPECT_GT(level.peak, 5000);
}

} // namespace
