// The end of a run: the eight shutdown steps in their order, the message for
// a slow step, steps that tolerate running twice, and the exit statuses of
// quit (0) and of the fatal path and an error without a console (1), which
// go through the same shutdown.
#include "AppTestApp.h"

#include "app/GGAppScene.h"
#include "app/GGAppSound.h"
#include "core/GGDebugConsole.h"
#include "core/GGLog.h"
#include "core/GGRef.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string>* g_calls = nullptr;

class ShutdownScene final : public GGAppScene {
  public:
    void shutdown() override { g_calls->push_back("scene shutdown"); }
    void stop() override
    {
        if (g_calls)
            g_calls->push_back("scene stop");
        GGAppScene::stop();
    }
};

class Shutdown : public AppTest {
  protected:
    void SetUp() override
    {
        AppTest::SetUp();
        g_calls = &m_app.calls;
        GGSoundHooks sound;
        sound.stop = [] { g_calls->push_back("sound stop"); };
        setSoundHooks(sound);
        m_app.setCurrentScene(m_scene.get());
    }
    void TearDown() override
    {
        m_app.setCurrentScene(nullptr);
        setSoundHooks({});
        setDebugConsole(nullptr);
        g_calls = nullptr;
        AppTest::TearDown();
    }

    // Console lines at message level, which is where the slow-step message
    // goes.
    static std::vector<std::string> consoleMessages()
    {
        std::vector<std::string> lines;
        for (GGObject* item : *debugConsole()->lines()) {
            const auto* line = static_cast<const ConsoleLine*>(item);
            if (line->level() == kConsoleMessage)
                lines.emplace_back(line->text()->view());
        }
        return lines;
    }
    static void useConsole()
    {
        const GGRef<GGDebugConsole> console = GGRef<GGDebugConsole>::adopt(GGDebugConsole::make());
        console->initialise();
        setDebugConsole(console.get());
    }

    ManualClock m_clock;
    RecordingApp m_app;
    GGRef<ShutdownScene> m_scene = GGRef<ShutdownScene>::adopt(new ShutdownScene);
};

TEST_F(Shutdown, RunsItsStepsInOrder)
{
    m_app.shutdown();
    // The scene is stopped right after it hears of the shutdown, so what it
    // holds goes while graphics and sound still exist.
    EXPECT_EQ(m_app.calls, (std::vector<std::string>{"scene shutdown", "scene stop", "closeDebugConsole",
                                                     "sound stop", "destroyWindow"}));
    EXPECT_EQ(currentScene(), nullptr);
    EXPECT_FALSE(hasGraphicsContext());
}

TEST_F(Shutdown, SavesChangedPreferences)
{
    userPrefs()->setInt("volumeTest", 3);
    m_app.shutdown();
    EXPECT_NE(fileBytes(dataFile("Prefs.json")).find("volumeTest: 3"), std::string::npos);
}

// Every reading of the clock is 300 ms after the one before, so each step
// takes 0.3 s and each is named in its order.
TEST_F(Shutdown, NamesEveryStepSlowerThanTheLimit)
{
    useConsole();
    setCounterSource({[] {
                          ManualClock::advance(300);
                          return ManualClock::now();
                      },
                      ManualClock::kTicksPerSecond});
    m_app.shutdown();
    std::vector<std::string> expected;
    for (const char* step :
         {"Disable Live Object Tracking", "Shutdown Current Scene", "Shutdown Base App", "Shutdown Sound",
          "Shutdown Graphics", "Shutdown Window", "Shutdown Game Controller", "Shutdown SDL"})
        expected.push_back(formatText("'%s' took 0.3s to complete (expected < 0.2).", step));
    EXPECT_EQ(consoleMessages(), expected);
}

TEST_F(Shutdown, StepsWithinTheLimitSayNothing)
{
    useConsole();
    setCounterSource({[] {
                          ManualClock::advance(200);
                          return ManualClock::now();
                      },
                      ManualClock::kTicksPerSecond});
    m_app.shutdown();
    EXPECT_TRUE(consoleMessages().empty());
}

// After a fatal error the graphics and window are gone before quit runs the
// steps again.
TEST_F(Shutdown, RunsAgainAfterItsStepsWereDone)
{
    m_app.shutdown();
    m_app.calls.clear();
    m_app.shutdown();
    // The first run stopped the scene and let it go: there is none to tell.
    EXPECT_EQ(m_app.calls, (std::vector<std::string>{"closeDebugConsole", "sound stop", "destroyWindow"}));
}

using EndOfProcess = Shutdown;

TEST_F(EndOfProcess, QuitShutsDownAndExitsWithZero)
{
    EXPECT_EXIT({ m_app.quit(); }, testing::ExitedWithCode(0), "");
}

TEST_F(EndOfProcess, FatalErrorReportsOnStandardErrorAndExitsWithOne)
{
    m_app.setRunMode({.headless = true});
    EXPECT_EXIT(m_app.fatalError("The room is missing."), testing::ExitedWithCode(1),
                "Critical Error!: The room is missing.\n");
}

// The shutdown still saves what changed before the process ends.
TEST_F(EndOfProcess, FatalErrorStillSavesThePreferences)
{
    m_app.setRunMode({.headless = true});
    EXPECT_EXIT(
        {
            userPrefs()->setInt("fatalTest", 9);
            m_app.fatalError("x");
        },
        testing::ExitedWithCode(1), "");
    EXPECT_NE(fileBytes(dataFile("Prefs.json")).find("fatalTest: 9"), std::string::npos);
}

TEST_F(EndOfProcess, ErrorWithoutConsoleEndsWithOne)
{
    m_app.setRunMode({.headless = true});
    EXPECT_EXIT(
        {
            setApplication(&m_app);
            logError("Unknown room %d", 4);
        },
        testing::ExitedWithCode(1), "Critical Error!: Unknown room 4\n");
}

TEST_F(EndOfProcess, FastQuitSkipsTheShutdown)
{
    writePrefs("fastQuit: 1\r\n");
    EXPECT_EXIT(
        {
            userPrefs()->setInt("fastQuitTest", 1);
            m_app.quit();
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(fileBytes(dataFile("Prefs.json")).find("fastQuitTest"), std::string::npos);
}

TEST(ShowMessageBox, HeadlessTitlesFollowTheLevel)
{
    struct Case {
        int level;
        const char* title;
        const char* expected;
    };
    const Case cases[] = {
        {kMessageError, nullptr, "Critical Error!: text\n"},
        {kMessageWarning, nullptr, "Important Warning!: text\n"},
        {kMessageInformation, nullptr, "Important Information: text\n"},
        {7, nullptr, "Important Information: text\n"},
        {kMessageError, "Own Title", "Own Title: text\n"},
    };
    GameApp app;
    app.setRunMode({.headless = true});
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        app.showMessageBox(c.level, c.title, "text");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected) << "level " << c.level;
    }
}

} // namespace
