// The first scene: startGame makes it with the factory the executable
// installs, after the window, and starts it; without a factory the
// application has no scene.
#include "AppTestApp.h"

#include "render/GGBaseScene.h"
#include "render/GGGraphicsContext.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string>* g_calls = nullptr;

class FirstScene final : public GGBaseScene {
  public:
    void start() override { g_calls->push_back("scene start"); }
};

// Opens its window, so startGame runs to the end.
class WindowedApp final : public RecordingApp {
  public:
    bool createWindow(GGPoint, GGPoint, GGPoint, uint32_t) override
    {
        record("createWindow");
        return true;
    }
};

class StartGameScene : public AppTest {
  protected:
    void SetUp() override
    {
        AppTest::SetUp();
        g_calls = &m_app.calls;
        GGRunMode mode;
        mode.headless = true;
        m_app.setRunMode(mode);
        // Loose files from a folder of their own: no archives to look for.
        ASSERT_TRUE(m_content.made());
        m_app.setGameDirectory(m_content.path().c_str());
    }
    void TearDown() override
    {
        m_app.setCurrentScene(nullptr);
        g_calls = nullptr;
        AppTest::TearDown();
    }

    ScratchFolder m_content;
    WindowedApp m_app;
};

TEST_F(StartGameScene, TheFactoryMakesTheSceneTheGameStartsWith)
{
    m_app.setSceneFactory([]() -> GGBaseScene* {
        g_calls->push_back("factory");
        return new FirstScene();
    });
    ASSERT_TRUE(m_app.startGame(nullptr));
    EXPECT_EQ(m_app.calls, (std::vector<std::string>{"createWindow", "factory", "scene start"}));
    ASSERT_NE(currentScene(), nullptr);
    EXPECT_EQ(currentScene()->refCount(), 1) << "the application holds the only reference";
}

TEST_F(StartGameScene, WithoutAFactoryThereIsNoScene)
{
    ASSERT_TRUE(m_app.startGame(nullptr));
    EXPECT_EQ(currentScene(), nullptr);
}

} // namespace
