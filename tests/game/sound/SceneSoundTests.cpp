// The scene's error and warning sounds over the sound layer on the wave-file
// output: both are for the game's developers, so they play only where the
// debug console exists, and a halt silences the game before its error sound.
// The system events loop here, so whatever the scene started still plays
// when a test looks.
#include "GameSoundKit.h"

#include "core/GGAutoreleasePool.h"
#include "core/GGDebugConsole.h"
#include "game/GameScene.h"
#include "render/GGRenderState.h"

namespace {

class SceneSounds : public GameSoundTest {
  protected:
    void SetUp() override
    {
        GameSoundTest::SetUp();
        putBank(m_content, "MasterBank",
                {{.path = "event:/music/theme", .bus = "bus:/music", .looping = true},
                 {.path = "event:/system/error", .bus = "bus:/effects", .looping = true},
                 {.path = "event:/system/warning", .bus = "bus:/effects", .looping = true}});
        startWithMasterBank();
    }
    void TearDown() override
    {
        setDebugConsole(nullptr);
        GameSoundTest::TearDown();
        resetRenderState();
    }

    // A fresh scene (no sound played yet) and the console as asked.
    GGRef<GameScene> sceneWithConsole(bool console)
    {
        GGRef<GGDebugConsole> made;
        if (console) {
            made = GGRef<GGDebugConsole>::adopt(GGDebugConsole::make());
            made->initialise();
        }
        setDebugConsole(made.get());
        return GGRef<GameScene>::adopt(GameScene::make());
    }

    GGAutoreleasePool m_pool;
};

struct ConsoleCase {
    const char* name;
    bool console;
};
constexpr ConsoleCase kConsoleCases[] = {{"with the console", true}, {"without a console", false}};

TEST_F(SceneSounds, HaltingWithTheConsoleStopsEverySoundBeforeTheErrorSound)
{
    for (const ConsoleCase& row : kConsoleCases) {
        const GGRef<GameScene> scene = sceneWithConsole(row.console);
        const int32_t music = gameSound().playEvent("event:/music/theme");
        // Uids are handed out in turn: a sound the scene starts gets the next.
        const int32_t error = music + 1;
        scene->halt(nullptr, 0);
        EXPECT_TRUE(scene->isHalted()) << row.name;
        if (row.console) {
            EXPECT_TRUE(waitUntilEnded(music)) << "music must not play over a halted game";
            EXPECT_TRUE(gameSound().isPlaying(error)) << "the error sound plays after the stop";
        } else {
            EXPECT_TRUE(gameSound().isPlaying(music)) << row.name;
            EXPECT_FALSE(gameSound().isPlaying(error)) << row.name;
        }
        gameSound().stopMasterBus();
        EXPECT_TRUE(waitUntilEnded(music) && waitUntilEnded(error)) << row.name;
    }
}

TEST_F(SceneSounds, WarningsPlayOnlyWhereTheConsoleExists)
{
    for (const ConsoleCase& row : kConsoleCases) {
        const GGRef<GameScene> scene = sceneWithConsole(row.console);
        const int32_t music = gameSound().playEvent("event:/music/theme");
        const int32_t warning = music + 1;
        scene->warningSound();
        EXPECT_EQ(gameSound().isPlaying(warning), row.console) << row.name;
        EXPECT_TRUE(gameSound().isPlaying(music)) << "a warning stops nothing";
        EXPECT_FALSE(scene->isHalted()) << row.name;
        gameSound().stopMasterBus();
        EXPECT_TRUE(waitUntilEnded(music) && waitUntilEnded(warning)) << row.name;
    }
}

} // namespace
