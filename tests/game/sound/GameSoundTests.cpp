// The sound layer on the wave-file output: start-up and its failure, banks
// and their limit, uids and sound ids with their wrap, instances leaving the
// playing map when they end, groups and the name limit, and the shell's
// hooks.
#include "GameSoundKit.h"

#include "LogCapture.h"
#include "app/GGAppSound.h"
#include "core/GGUserPrefs.h"

namespace {

TEST_F(GameSoundTest, RefusedStartIsReportedAsAnErrorLineAndSoundStaysOff)
{
    // A channel count of 0 makes start-up fail. The prefs held in memory are discarded first so
    // that this file is used.
    m_data.folder().put("Prefs.json", "FMODMaxChannels: 0\n");
    discardPrefs();
    LogCapture log;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(gameSound().startSound());
    const std::string printed = testing::internal::GetCapturedStderr();

    // The failure is printed to stderr with its FMOD error code and message.
    EXPECT_NE(printed.find("FMOD error! (31) An invalid parameter was passed to this function.\n"),
              std::string::npos)
        << printed;
    // Not raised as an error: that would halt the game, or end it without
    // a console.
    EXPECT_TRUE(log.errors().empty());
    EXPECT_FALSE(gameSound().started());
    // While sound is off, bank loading returns kSoundNotStarted and playEvent returns 0, without
    // any warning.
    EXPECT_EQ(gameSound().loadBank("MasterBank", GGBankLoading::Streamed), kSoundNotStarted);
    EXPECT_EQ(gameSound().playEvent("event:/sfx/beep"), 0);
    EXPECT_TRUE(log.warnings().empty()) << "with sound off nothing warns";
}

TEST_F(GameSoundTest, ChannelSettingSizesTheSourcePool)
{
    // The same prefs file sets the log level, which logLevel() reports.
    m_data.folder().put("Prefs.json", "FMODMaxChannels: 1\nsoundLogLevel: 1\n");
    discardPrefs();
    startWithMasterBank();
    EXPECT_EQ(gameSound().logLevel(), 1);
    // One channel: the second loop plays silently, but both keep playing.
    const int32_t first = gameSound().playEvent("event:/sfx/hum");
    const int32_t second = gameSound().playEvent("event:/music/theme");
    EXPECT_TRUE(gameSound().isPlaying(first));
    EXPECT_TRUE(gameSound().isPlaying(second));
}

TEST_F(GameSoundTest, BanksLoadUpToFour)
{
    LogCapture log;
    // Loading before start-up is refused with kSoundNotStarted and adds no bank.
    EXPECT_EQ(gameSound().loadBank("MasterBank", GGBankLoading::Streamed), kSoundNotStarted);
    startWithMasterBank();
    struct Case {
        const char* name;
        GGBankLoading loading;
        int32_t result;
        std::vector<std::string> warnings;
    };
    // MasterBank already counts as one bank, so Extra1 to Extra3 fill the four. Extra4 returns -1
    // and warns, and the missing file returns -18 and takes no place.
    const Case cases[] = {
        {"Missing", GGBankLoading::Whole, -18, {"Can't load Missing.bank"}},
        {"Extra1", GGBankLoading::Streamed, 0, {}},
        {"Extra2", GGBankLoading::Whole, 0, {}},
        {"Extra3", GGBankLoading::Streamed, 0, {}},
        {"Extra4", GGBankLoading::Streamed, -1, {"Max of 4 banks allowed."}},
    };
    for (const Case& row : cases) {
        log.clear();
        EXPECT_EQ(gameSound().loadBank(row.name, row.loading), row.result) << row.name;
        EXPECT_EQ(log.warnings(), row.warnings) << row.name;
    }
    EXPECT_EQ(gameSound().bankCount(), 4);
    EXPECT_TRUE(gameSound().eventExists("event:/extra2/one")) << "loaded from memory";
    EXPECT_FALSE(gameSound().eventExists("event:/extra4/one"));
}

TEST_F(GameSoundTest, StreamedBankThatIsMissingSaysWhy)
{
    startWithMasterBank();
    LogCapture log;
    // A missing streamed bank gives the same -18. The FMOD error 18 line is logged before the
    // final "Can't load" warning, and the count stays at 1.
    EXPECT_EQ(gameSound().loadBank("Missing", GGBankLoading::Streamed), -18);
    ASSERT_FALSE(log.warnings().empty());
    EXPECT_EQ(log.warnings().back(), "Can't load Missing.bank");
    EXPECT_NE(std::find(log.warnings().begin(), log.warnings().end(), "FMOD error! (18) File not found.\n"),
              log.warnings().end());
    EXPECT_EQ(gameSound().bankCount(), 1);
}

TEST_F(GameSoundTest, IdsAndUidsWrapToTheirFirstValue)
{
    startWithMasterBank();
    // Each range gives its first value, its last value and the value to hand out next. Both start
    // at their last value, so the second call of each wraps to the first value. The id range ends
    // at INT32_MAX, so the wrap has to happen without stepping past it.
    gameSound().setIdRanges({20000000, 29999999, 29999999}, {3000000, 2147483647, 2147483647});
    EXPECT_EQ(gameSound().playEvent("event:/sfx/hum"), 29999999);
    EXPECT_EQ(gameSound().playEvent("event:/sfx/hum"), 20000000);
    EXPECT_EQ(gameSound().playEvent("event:/sfx/hum"), 20000001);
    EXPECT_EQ(gameSound().defineEvent("event:/sfx/beep"), 2147483647);
    EXPECT_EQ(gameSound().defineEvent("event:/sfx/hum"), 3000000);
    EXPECT_EQ(gameSound().defineEvent("event:/sfx/beep"), 2147483647) << "a path keeps its id";

    gameSound().resetIds();
    // The hum instances are loops, so 20000000 and 20000001 are still live. resetIds puts the next
    // uid back at 20000000, and playEvent steps past both live uids.
    EXPECT_EQ(gameSound().playEvent("event:/sfx/hum"), 20000002) << "uids still playing are stepped over";
    gameSound().stopEverything();
    // Once everything is stopped, no uid is in use, and the reset gives the first value again.
    gameSound().resetIds();
    EXPECT_EQ(gameSound().playEvent("event:/sfx/hum"), 20000000);
}

TEST_F(GameSoundTest, InstancesLeaveThePlayingMapWhenTheyEnd)
{
    startWithMasterBank();
    const int32_t loop = gameSound().playEvent("event:/sfx/hum");
    const int32_t shot = gameSound().playEvent("event:/sfx/beep");
    ASSERT_NE(shot, 0);
    EXPECT_TRUE(gameSound().isPlaying(shot));
    // The 0.3 s beep ends and leaves the playing map on its own; the wait gives up after 10
    // seconds.
    EXPECT_TRUE(waitUntilEnded(shot));
    EXPECT_TRUE(gameSound().isPlaying(loop)) << "a loop plays until stopped";
    gameSound().stopInstance(loop);
    EXPECT_TRUE(waitUntilEnded(loop));
}

TEST_F(GameSoundTest, SoundsEndingAsTheyStartAreNotLeftPlaying)
{
    // Sounds of 2 ms, many at once: the engine reports many of them stopped
    // while the layer is still starting the next, and each report must find
    // its uid already registered.
    startWithMasterBank();
    LogCapture log;
    std::vector<int32_t> uids;
    // 2000 sounds of 2 ms are played back to back. A uid of 0 would mean a play failed, and every
    // instance must later leave the map without any warning.
    for (int i = 0; i < 2000; ++i)
        uids.push_back(gameSound().playEvent("event:/sfx/tick"));
    ASSERT_EQ(std::count(uids.begin(), uids.end(), 0), 0);
    EXPECT_EQ(stillPlayingAfterWaiting(uids), 0u);
    EXPECT_TRUE(log.warnings().empty());
}

TEST_F(GameSoundTest, ShutdownForgetsInstancesAndBanksButKeepsDefinitions)
{
    startWithMasterBank();
    const int32_t id = gameSound().defineEvent("event:/sfx/hum");
    const int32_t uid = gameSound().playDefined(id, std::nullopt, SoundScope::Local);
    ASSERT_TRUE(gameSound().isPlaying(uid));
    // Stopping drops every instance and bank but keeps the table of defined ids, so definitionPath
    // still finds the path afterwards.
    gameSound().stopSoundSystem();
    EXPECT_FALSE(gameSound().isPlaying(uid));
    EXPECT_EQ(gameSound().bankCount(), 0);
    EXPECT_FALSE(gameSound().started());
    ASSERT_NE(gameSound().definitionPath(id), nullptr);
    EXPECT_EQ(*gameSound().definitionPath(id), "event:/sfx/hum");

    startWithMasterBank();
    // After the restart, the same id plays again, though the banks were loaded anew.
    const int32_t again = gameSound().playDefined(id, std::nullopt, SoundScope::Local);
    EXPECT_TRUE(gameSound().isPlaying(again)) << "the description is looked up afresh";
}

// The bus a group names, "master" standing for the root; names up to 250
// bytes are looked up, longer ones refused before any lookup.
TEST_F(GameSoundTest, GroupNamesSelectBuses)
{
    startWithMasterBank();
    LogCapture log;
    const int32_t music = gameSound().playEvent("event:/music/theme");
    const int32_t effects = gameSound().playEvent("event:/sfx/hum");
    // "music" names bus:/music, so the theme stops and the effects loop keeps playing. "master"
    // names the root bus, which stops the effects loop too.
    gameSound().stopGroup("music", GGStopMode::Immediate);
    EXPECT_TRUE(waitUntilEnded(music));
    EXPECT_TRUE(gameSound().isPlaying(effects));
    gameSound().stopGroup("master", GGStopMode::Immediate);
    EXPECT_TRUE(waitUntilEnded(effects));
    EXPECT_TRUE(log.warnings().empty());

    // A name the banks lack is named in the warning, with the prefix that
    // says whether a bus or a VCA was asked for.
    const std::string missing =
        "FMOD error! (74) The requested event, parameter, bus or vca could not be found. (";
    const std::string atLimit(250, 'm');
    // The refusal quotes only the first 40 bytes of the name, followed by "...".
    const std::string tooLong =
        "Sound group or volume name longer than 250 bytes: " + std::string(40, 'm') + "...";
    struct Case {
        const char* what;
        void (*call)(const std::string&);
        std::string name;
        std::string warning;
    };
    // The unary + turns each captureless lambda into a plain function pointer, the type Case::call
    // expects.
    const auto pause = +[](const std::string& name) { gameSound().pauseGroup(name, true); };
    const auto setVolume = +[](const std::string& name) { gameSound().setVCAVolume(name, 1); };
    const auto getVolume = +[](const std::string& name) { (void)gameSound().getVCAVolume(name); };
    // A 250-byte name is still looked up, gets the "bus:/" or "vca:/" prefix, and is reported as
    // not found. One byte more is refused with the length warning and no lookup. Reading a missing
    // VCA warns just as writing one does.
    const Case cases[] = {
        {"bus at the limit", pause, atLimit, missing + "bus:/" + atLimit + ")\n"},
        {"VCA at the limit", setVolume, atLimit, missing + "vca:/" + atLimit + ")\n"},
        {"missing VCA read", getVolume, "Voices", missing + "vca:/Voices)\n"},
        {"bus past the limit", pause, atLimit + "m", tooLong},
        {"VCA past the limit", setVolume, atLimit + "m", tooLong},
    };
    for (const Case& row : cases) {
        log.clear();
        row.call(row.name);
        EXPECT_EQ(log.warnings(), std::vector<std::string>{row.warning}) << row.what;
    }
}

TEST_F(GameSoundTest, PausedGroupHoldsItsSounds)
{
    startWithMasterBank();
    gameSound().pauseGroup("effects", true);
    // The 2 ms tick starts on the paused effects bus.
    const int32_t shot = gameSound().playEvent("event:/sfx/tick");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // After 100 ms it still counts as playing, because the pause holds it.
    EXPECT_TRUE(gameSound().isPlaying(shot)) << "a paused sound does not run out";
    gameSound().pauseGroup("effects", false);
    EXPECT_TRUE(waitUntilEnded(shot));
}

TEST_F(GameSoundTest, ShellHooksStartUpdateAndStopSound)
{
    installGameSound();
    // The next uid is set to 20000100 here. resetSoundIds puts it back at 20000000, which the
    // first playEvent below must return.
    gameSound().setIdRanges({20000000, 29999999, 20000100}, kSoundIds);
    resetSoundIds();
    ASSERT_TRUE(startSound("MasterBank"));
    EXPECT_EQ(gameSound().bankCount(), 1);
    updateSound(0.016f);
    const int32_t uid = gameSound().playEvent("event:/sfx/hum");
    EXPECT_EQ(uid, 20000000) << "the shell's reset put the uids back at their start";
    EXPECT_TRUE(gameSound().isPlaying(uid));
    // Stopping the master bus also ends the looping hum.
    gameSound().stopMasterBus();
    EXPECT_TRUE(waitUntilEnded(uid));
    stopSound();
    EXPECT_FALSE(gameSound().started());
    // The start fails when its master bank cannot be loaded.
    EXPECT_FALSE(startSound("NoSuchBank")) << "a missing master bank fails the start";
    // The hooks are cleared so that later tests do not call them.
    setSoundHooks({});
}

} // namespace
