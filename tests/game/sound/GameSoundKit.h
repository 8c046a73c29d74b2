// What the sound layer's tests share: OpenAL Soft's wave-file writer as the
// output (set up once per process, before the first device opens), a data
// directory for the volume preferences, and a content folder holding a small
// "MasterBank" and three more banks as loose files on the search path.
#pragma once

#include "core/GGPaths.h"
#include "core/ScratchDataDirectory.h"
#include "core/ScratchFolder.h"
#include "game/sound/GameSound.h"
#include "sound/GGSoundBank.h"
#include "sound/SoundFixtures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

// The file the output device writes while sound is started; each start
// writes it afresh, and stopping sound finishes it.
inline const std::string& waveOutputFile()
{
    static ScratchFolder folder;
    static const std::string path = [] {
        const std::string output = folder.file("output.wav");
        const std::string config = folder.put("alsoft.conf", "[general]\ndrivers = wave\nfrequency = 22050\n"
                                                             "channels = stereo\nsample-type = int16\n"
                                                             "[wave]\nfile = " +
                                                                 output + "\n");
        setenv("ALSOFT_CONF", config.c_str(), 1);
        setenv("ALSOFT_DRIVERS", "wave", 1);
        return output;
    }();
    return path;
}

struct KitEvent {
    std::string path;
    std::string bus;
    double seconds = 0.3;
    bool looping = false;
    bool is3D = false;
    std::vector<GGBankParameter> parameters;
};

// Events on "bus:/music" or "bus:/effects"; the strings bank puts the four
// category VCAs over them ("vca:/master" over the root).
inline void putBank(const ScratchFolder& folder, const std::string& name, const std::vector<KitEvent>& events)
{
    GGSoundBankContents sounds;
    std::vector<std::vector<uint8_t>> data;
    GGSoundBankContents strings;
    strings.kind = GGBankKind::Strings;
    const uint32_t root = soundPathId("bus:/");
    strings.buses = {
        {root, 0, 1}, {soundPathId("bus:/music"), root, 1}, {soundPathId("bus:/effects"), root, 1}};
    strings.vcas = {{soundPathId("vca:/master"), 1, {root}},
                    {soundPathId("vca:/music"), 1, {soundPathId("bus:/music")}},
                    {soundPathId("vca:/effects"), 1, {soundPathId("bus:/effects")}},
                    {soundPathId("vca:/voice"), 1, {}}};
    for (const char* path :
         {"bus:/", "bus:/music", "bus:/effects", "vca:/master", "vca:/music", "vca:/effects", "vca:/voice"})
        strings.paths.push_back({soundPathId(path), path});
    for (const KitEvent& kit : events) {
        GGBankSample sample;
        sample.name = kit.path.substr(kit.path.rfind('/') + 1) + ".wav";
        data.push_back(waveTone(kit.seconds, 0.5));
        GGBankEvent event;
        event.id = soundPathId(kit.path);
        event.busId = soundPathId(kit.bus);
        event.looping = kit.looping;
        event.is3D = kit.is3D;
        event.samples = {static_cast<uint32_t>(sounds.samples.size())};
        event.parameters = kit.parameters;
        sounds.samples.push_back(sample);
        sounds.events.push_back(event);
        strings.paths.push_back({event.id, kit.path});
    }
    folder.put(name + ".bank", asText(writeSoundBank(sounds, data)));
    folder.put(name + ".strings.bank", asText(writeSoundBank(strings, {})));
}

class GameSoundTest : public testing::Test {
  protected:
    void SetUp() override
    {
        waveOutputFile();
        ASSERT_TRUE(m_content.made() && m_data.made());
        putBank(m_content, "MasterBank",
                {{.path = "event:/sfx/beep", .bus = "bus:/effects"},
                 {.path = "event:/sfx/tick", .bus = "bus:/effects", .seconds = 0.002},
                 {.path = "event:/sfx/hum", .bus = "bus:/effects", .looping = true},
                 {.path = "event:/music/theme",
                  .bus = "bus:/music",
                  .looping = true,
                  .parameters = {{"level", GGParameterTarget::Volume, 0, 1, 1}}},
                 {.path = "event:/world/drone", .bus = "bus:/effects", .looping = true, .is3D = true}});
        for (int i = 1; i <= 4; ++i)
            putBank(m_content, "Extra" + std::to_string(i),
                    {{.path = "event:/extra" + std::to_string(i) + "/one", .bus = "bus:/effects"}});
        addSearchPath((m_content.path().string() + "/").c_str());
        gameSound().resetIds();
        gameSound().resetFactors();
    }
    void TearDown() override
    {
        gameSound().stopSoundSystem();
        resetSearchPaths();
    }

    // Sound started with "MasterBank" loaded, as the shell starts it.
    void startWithMasterBank()
    {
        ASSERT_TRUE(gameSound().startSound());
        ASSERT_EQ(gameSound().loadBank("MasterBank", GGBankLoading::Streamed), 0);
    }

    // Waits until the instances have left the playing map and returns how
    // many have not; the bound only keeps a broken layer from hanging the
    // test.
    static size_t stillPlayingAfterWaiting(const std::vector<int32_t>& uids)
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        size_t left = 0;
        do {
            left = 0;
            for (const int32_t uid : uids)
                left += gameSound().isPlaying(uid) ? 1 : 0;
            if (left > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } while (left > 0 && std::chrono::steady_clock::now() < giveUp);
        return left;
    }
    static bool waitUntilEnded(int32_t uid) { return stillPlayingAfterWaiting({uid}) == 0; }

    ScratchFolder m_content;
    ScratchDataDirectory m_data;
};
