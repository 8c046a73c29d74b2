// The sound natives driven from scripts on a bare script host, over the
// sound layer on the wave-file output: the forms of each native, what they
// warn, and the output file holding the sound a script played.
#include "GameSoundKit.h"

#include "LogCapture.h"
#include "core/GGUserPrefs.h"
#include "game/natives/SoundNatives.h"
#include "script/host/ScriptHost.h"

#include <algorithm>
#include <cstdlib>

namespace {

using namespace Mossy;

// The print and error handlers are captureless lambdas, so they reach the test only through these
// file-scope strings; the fixture clears both when it is built, since they outlive each test.
std::string gOut;
std::string gError;

class SoundNatives : public GameSoundTest {
  protected:
    SoundNatives() : m_host(0)
    {
        gOut.clear();
        gError.clear();
        // Output accumulates across every print of a script until run clears it, so one run
        // returns all of its printed lines joined.
        m_host.vm().handlers().print = [](const char* text) { gOut += text; };
        // Only the latest runtime error is kept, replacing any earlier one, so a test that cleared
        // gError reads either the last message raised or an empty string.
        m_host.vm().handlers().runtimeError = [](Thread*, const char* message, const char*, int) {
            gError = message;
        };
        // Natives are registered after the handlers are set, so anything a native prints or raises
        // lands in the strings above.
        registerSoundNatives(m_host.vm());
    }

    // The printed lines of the text, after clearing what came before.
    std::string run(const char* text)
    {
        gOut.clear();
        m_host.execText(text, {.name = "test"});
        return gOut;
    }

    ScriptHost m_host;
};

// -1 when the uid does not play.
float instanceVolume(int32_t uid)
{
    // playing gives nothing for a uid that has ended or was never handed out, and the volume then
    // stays at the -1 marker.
    const std::optional<GGEventInstance> instance = gameSound().playing(uid);
    float volume = -1;
    if (instance)
        gameSound().system().getVolume(*instance, &volume);
    return volume;
}

// A path defined twice gets the same id back (3000000 both times) and a new path gets the next one
// (3000001). A text without the event prefix, or a number, prints as null, while an event the bank
// lacks returns 0 and warns. validateSound answers 1 for the defined hum, 0 for an unknown event
// path and null for a bare name.
TEST_F(SoundNatives, DefineAndValidate)
{
    startWithMasterBank();
    LogCapture log;
    struct Case {
        const char* script;
        const char* printed;
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {"print(defineSound(\"event:/sfx/beep\"), \" \", defineSound(\"event:/sfx/beep\"))",
         "3000000 3000000\n",
         {}},
        {"print(defineSound(\"event:/sfx/hum\"))", "3000001\n", {}},
        {"print(defineSound(\"sfx/beep\"), \" \", defineSound(12))", "(null) (null)\n", {}},
        {"print(defineSound(\"event:/sfx/none\"))",
         "0\n",
         {"FMOD event event:/sfx/none missing in .bank file."}},
        {"print(validateSound(\"event:/sfx/hum\"), validateSound(\"event:/x\"), validateSound(\"x\"))",
         "10(null)\n",
         {}},
    };
    for (const Case& row : cases) {
        // Warnings are cleared per row so each row is checked against its own only; the rows share
        // one script host, so ids defined by earlier rows stay defined.
        log.clear();
        EXPECT_EQ(run(row.script), row.printed) << row.script;
        EXPECT_EQ(log.warnings(), row.warnings) << row.script;
    }
    // No row raises a script error: every failure here comes back as a return value or a warning.
    EXPECT_EQ(gError, "");
}

// loadSoundBank answers 0 for a loaded bank and -1 for a non-text name or a refused bank. Counting
// the master bank already loaded, Extra1 to Extra3 make four, so Extra4 is refused and gives the
// only warning; the number argument is refused silently.
TEST_F(SoundNatives, LoadSoundBankResults)
{
    startWithMasterBank();
    LogCapture log;
    EXPECT_EQ(
        run("print(loadSoundBank(\"Extra1\"), \" \", loadSoundBank(\"Extra2\"), \" \", loadSoundBank(3))\n"
            "print(loadSoundBank(\"Extra3\"), \" \", loadSoundBank(\"Extra4\"))\n"),
        "0 0 -1\n0 -1\n");
    EXPECT_EQ(log.warnings(), std::vector<std::string>{"Max of 4 banks allowed."});
}

// Each play that succeeds takes the next uid in turn, from 20000000 up, and a failed play returns
// 0. playSoundAt accepts a point or a table with an _id; with id 0 it returns 0 without a warning,
// whereas playSound(0) warns.
TEST_F(SoundNatives, PlayForms)
{
    startWithMasterBank();
    LogCapture log;
    struct Case {
        const char* script;
        const char* printed;
        std::vector<std::string> warnings;
    };
    const Case cases[] = {
        {"print(playSound(\"event:/sfx/hum\"))", "20000000\n", {}},
        {"print(playSound(defineSound(\"event:/sfx/hum\"), 1))", "20000001\n", {}},
        {"print(playSoundVolume(defineSound(\"event:/sfx/hum\"), 0.5))", "20000002\n", {}},
        {"print(playSoundAt(defineSound(\"event:/world/drone\"), point(10, 20)))", "20000003\n", {}},
        {"print(playSoundAt(defineSound(\"event:/world/drone\"), { _id = 42 }, 1))", "20000004\n", {}},
        {"print(playSoundAt(0, point(1, 2)))", "0\n", {}},
        {"print(playSound(\"event:/sfx/none\"))",
         "0\n",
         {"FMOD error! (74) The requested event, parameter, bus or vca could not be found. "
          "(event:/sfx/none)\n",
          "Sound event:/sfx/none can't be found."}},
        {"print(playSound(12345))",
         "0\n",
         {"GGSoundFMOD can't find event 12345", "Sound UNKNOWN can't be found."}},
        {"print(playSound(0))", "0\n", {"Sound UNKNOWN can't be found."}},
    };
    for (const Case& row : cases) {
        log.clear();
        EXPECT_EQ(run(row.script), row.printed) << row.script;
        EXPECT_EQ(log.warnings(), row.warnings) << row.script;
    }
    EXPECT_EQ(gError, "");
    // Sounds started by earlier rows still play here, so 20000002 and 20000004 answer 1; a uid
    // never handed out answers 0.
    EXPECT_EQ(run("print(isSoundPlaying(20000002), isSoundPlaying(20000004), isSoundPlaying(99))"), "110\n");
    // playSoundVolume set its instance to 0.5, while the global id play of the second row kept the
    // default of 1.
    EXPECT_FLOAT_EQ(instanceVolume(20000002), 0.5f) << "playSoundVolume";
    EXPECT_FLOAT_EQ(instanceVolume(20000001), 1.0f);
}

// A path play is never local, whatever its second argument says; an id
// play is local unless asked to be global.
TEST_F(SoundNatives, StopLocalSoundsStopsOnlyLocalPlays)
{
    startWithMasterBank();
    // The plays get uids in order: byPath 20000000, byId 20000001, quiet 20000002 and kept
    // 20000003. So the two stopped are the id plays without a global flag, the playSoundVolume one
    // included.
    run("hum <- defineSound(\"event:/sfx/hum\")\n"
        "byPath <- playSound(\"event:/sfx/hum\", 0)\n"
        "byId <- playSound(hum)\n"
        "quiet <- playSoundVolume(hum, 0.2)\n"
        "kept <- playSound(hum, 1)\n"
        "stopLocalSounds()\n");
    ASSERT_EQ(gError, "");
    const std::vector<int32_t> stopped = {20000001, 20000002};
    // stillPlayingAfterWaiting counts how many of the uids still play after its wait, so 0 means
    // both ended.
    EXPECT_EQ(stillPlayingAfterWaiting(stopped), 0u);
    EXPECT_EQ(run("print(isSoundPlaying(byPath), isSoundPlaying(kept))"), "11\n");
    // The wait that follows confirms kept ended, while byPath is untouched.
    EXPECT_EQ(run("print(stopSound(kept))"), "0\n");
    EXPECT_TRUE(waitUntilEnded(20000003));
    EXPECT_EQ(run("print(isSoundPlaying(byPath))"), "1\n");
}

TEST_F(SoundNatives, GroupsStopAndPause)
{
    startWithMasterBank();
    // music gets 20000000 and hum 20000001. A paused group can still be stopped: the music ends
    // though it was paused first, and hum, outside the group, keeps playing.
    run("music <- playSound(\"event:/music/theme\")\n"
        "hum <- playSound(\"event:/sfx/hum\")\n"
        "pauseAllSounds(\"music\", 1)\n"
        "stopAllSounds(\"music\")\n");
    EXPECT_TRUE(waitUntilEnded(20000000));
    // Pausing and resuming all sounds leaves hum running until the ungrouped stopAllSounds ends
    // it; only the first print produces output.
    EXPECT_EQ(run("print(isSoundPlaying(hum))\npauseAllSounds(1)\npauseAllSounds(0)\nstopAllSounds()"),
              "1\n");
    EXPECT_TRUE(waitUntilEnded(20000001));
    EXPECT_EQ(gError, "");
}

TEST_F(SoundNatives, VolumeCategories)
{
    startWithMasterBank();
    LogCapture log;
    const auto vca = [](const char* name) { return gameSound().getVCAVolume(name); };

    // soundVolume of a known group answers its factor, which is 1 until set; an unknown group
    // answers null.
    EXPECT_EQ(run("print(soundVolume(\"effects\"), \" \", soundVolume(\"other\"))"), "1 (null)\n");
    // soundMixVolume stores the player's volume in the preferences, but the music VCA does not
    // take that value as it stands: 0.8 stored gives 0.2 on the VCA.
    run("soundMixVolume(\"music\", 0.8)");
    EXPECT_FLOAT_EQ(vca("music"), 0.2f);
    EXPECT_FLOAT_EQ(userPrefs()->getFloat("volume_music", 0), 0.8f);
    EXPECT_EQ(run("print(soundMixVolume(\"music\"))"), "0.8\n");

    // A factor of 0.5 halves the music VCA from 0.2 to 0.1; the unknown group is ignored without a
    // warning, as the check below shows.
    run("soundVolume(\"music\", 0.5)\nsoundVolume(\"elsewhere\", 0.5)");
    EXPECT_FLOAT_EQ(vca("music"), 0.1f);
    // A negative player volume is stored as 0 and the effects VCA follows it; voice takes its
    // player volume unchanged, 0.6 on the VCA.
    run("soundMixVolume(\"effects\", -3)\nsoundMixVolume(\"voice\", 0.6)");
    EXPECT_FLOAT_EQ(userPrefs()->getFloat("volume_effects", 1), 0.0f) << "player volumes are not below 0";
    EXPECT_FLOAT_EQ(vca("effects"), 0.0f);
    EXPECT_FLOAT_EQ(vca("voice"), 0.6f);

    // Any other name is a VCA of its own, set and read directly.
    run("soundMixVolume(\"master\", 0.9)");
    EXPECT_FLOAT_EQ(vca("master"), 0.9f);
    EXPECT_EQ(log.warnings(), std::vector<std::string>{});

    // Registering enters natives and nothing else; the volumes of a new
    // scene put the factors back at 1 and apply the player's volumes.
    registerSoundNatives(m_host.vm());
    // The factor set earlier survives the second registration.
    EXPECT_EQ(run("print(soundVolume(\"music\"))"), "0.5\n");
    gameSound().resetVolumes();
    EXPECT_EQ(run("print(soundVolume(\"music\"))"), "1\n");
    // After the reset the music VCA is back at 0.2, from the stored 0.8 with a factor of 1.
    EXPECT_FLOAT_EQ(vca("music"), 0.2f);
    EXPECT_FLOAT_EQ(vca("voice"), 0.6f);
}

TEST_F(SoundNatives, InstanceVolumeParameterAndListener)
{
    startWithMasterBank();
    LogCapture log;
    // theme is 20000000. soundVolume with a uid sets that instance's volume, and soundListenerAt
    // takes either a point or two numbers.
    run("theme <- playSound(\"event:/music/theme\")\n"
        "soundVolume(theme, 0.25)\n"
        "soundParam(theme, \"level\", 0.5)\n"
        "soundListenerAt(point(3, 4))\n"
        "soundListenerAt(5, 6)\n");
    EXPECT_EQ(gError, "");
    EXPECT_TRUE(log.warnings().empty());
    EXPECT_FLOAT_EQ(instanceVolume(20000000), 0.25f);
    EXPECT_EQ(run("soundParam(theme, \"nothing\", 1)\nprint(\"after\")"), "after\n")
        << "a refused parameter does not stop the script";
    EXPECT_EQ(log.warnings(),
              std::vector<std::string>{
                  "FMOD error! (74) The requested event, parameter, bus or vca could not be found. "
                  "(parameter nothing)\n"});
    // Called directly, a refused parameter gives kSoundParameterFailed and a known one 0.
    EXPECT_EQ(gameSound().setParameter(20000000, "nothing", 1), kSoundParameterFailed);
    EXPECT_EQ(gameSound().setParameter(20000000, "level", 1), 0);
}

TEST_F(SoundNatives, UsageErrors)
{
    startWithMasterBank();
    struct Case {
        const char* script;
        const char* error;
    };
    const Case cases[] = {
        {"stopAllSounds(3)", "stopAllSounds([group])"},
        {"pauseAllSounds(\"music\", \"on\")", "pauseAllSounds([group])"},
        {"soundParam(1, 2, 3)", "soundParam(sound_uid,name,value)"},
        {"soundListenerAt(3)", "soundListenerAt(point)"},
        {"soundMixVolume(3)", "soundMixVolume(group[,volume])"},
        {"soundVolume(1)", "soundVolume(group[,volume]) | soundVolume(sound_uid,volume)"},
        {"soundVolume(\"music\", \"loud\")", "soundVolume(group[,volume]) | soundVolume(sound_uid,volume)"},
        {"playSound(point(1, 2))", "playSound(name|sound_id[,global])"},
        {"playSoundVolume(1, \"loud\")", "playSoundVolume(sound_uid,volume)"},
    };
    for (const Case& row : cases) {
        // gError is cleared per row because the handler writes only when an error is raised. Each
        // wrong form raises its native's usage text, and soundVolume's text names both of its
        // forms.
        gError.clear();
        run(row.script);
        EXPECT_EQ(gError, row.error) << row.script;
    }
}

TEST_F(SoundNatives, SoundOffAnswersQuietly)
{
    // Without startWithMasterBank even loading MasterBank fails with a negative code, and every
    // other native answers 0 or nothing, with no warning and no script error.
    LogCapture log;
    EXPECT_EQ(
        run("print(loadSoundBank(\"MasterBank\"), \" \", defineSound(\"event:/sfx/beep\"), \" \", "
            "playSound(\"event:/sfx/beep\"), \" \", playSound(3000000), \" \", isSoundPlaying(20000000))\n"
            "stopAllSounds()\npauseAllSounds(1)\nsoundListenerAt(point(1, 1))\n"),
        "-104 0 0 0 0\n");
    EXPECT_TRUE(log.warnings().empty());
    EXPECT_EQ(gError, "");
}

// The wave writer's 16-bit samples (both channels) once sound has stopped.
std::vector<int16_t> outputSamples()
{
    // The first occurrence of the text data marks the sample chunk; its 4-byte tag and 4-byte
    // length come before the samples, which is why they start 8 bytes on.
    const std::string bytes = fileBytes(waveOutputFile());
    std::vector<int16_t> samples;
    const size_t data = bytes.find("data");
    if (data == std::string::npos)
        return samples;
    // Each sample is two little-endian bytes; the loop stops when fewer than two remain, so a
    // trailing odd byte is dropped.
    for (size_t at = data + 8; at + 1 < bytes.size(); at += 2)
        samples.push_back(
            static_cast<int16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8));
    return samples;
}

TEST_F(SoundNatives, ScriptPlaysAnEventThatIsHeardAndEnds)
{
    startWithMasterBank();
    // beep is the first play, so its uid is 20000000, the one the wait below watches.
    EXPECT_EQ(run("beep <- playSound(defineSound(\"event:/sfx/beep\"))\nprint(isSoundPlaying(beep))"), "1\n");
    ASSERT_EQ(gError, "");
    EXPECT_TRUE(waitUntilEnded(20000000));
    EXPECT_EQ(run("print(isSoundPlaying(beep))"), "0\n") << "ended without stopSound";
    // The output file is read only after the sound system stops, as outputSamples expects.
    gameSound().stopSoundSystem();

    const std::vector<int16_t> samples = outputSamples();
    ASSERT_FALSE(samples.empty());
    int peak = 0;
    // Widening to int before abs keeps -32768 from overflowing.
    for (const int16_t sample : samples)
        peak = std::max(peak, std::abs(static_cast<int>(sample)));
    // The tone is at half of full scale; what reaches the output is at least
    // a clear fraction of it.
    EXPECT_GT(peak, 3000);
}

} // namespace
