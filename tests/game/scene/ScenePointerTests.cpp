// Who gets the pointer before the game does: a pushed modal scene takes
// every press, drag and release, and a widget of the scene that takes a
// press keeps the drag and release from the UI buttons and the scripts.
#include "game/GameScene.h"

#include "LogCapture.h"
#include "core/GGAutoreleasePool.h"
#include "render/GGRenderState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One UI button everywhere; every event sent to it is logged.
class RecordingUI final : public GameUI {
  public:
    explicit RecordingUI(std::vector<std::string>& log) : m_log(log) {}
    void update(float) override {}
    void draw() override {}
    int32_t buttonAt(GGPoint) override { return 7; }
    void buttonCentres(std::vector<GGPoint>& out) override { out.push_back({100, 50}); }
    void sendButtonEvent(int32_t button, int32_t event, GGPoint, int32_t) override
    {
        m_log.push_back("button " + std::to_string(button) + " event " + std::to_string(event));
    }
    void refreshButtonHover(GGPoint, ButtonPointer&) override {}
    void deleteImage(int32_t) override {}
    bool imageExists(int32_t) override { return false; }
    void clear() override {}

  private:
    std::vector<std::string>& m_log;
};

const char* eventName(GGPointerEvent event)
{
    switch (event) {
    case GGPointerEvent::Down: return "down";
    case GGPointerEvent::Drag: return "drag";
    case GGPointerEvent::Up: return "up";
    case GGPointerEvent::Cancel: return "cancel";
    }
    return "?";
}

// Takes presses left of x = 100.
class LeftWidget final : public GGWidget {
  public:
    static GGRef<LeftWidget> make(std::vector<std::string>& log)
    {
        return GGRef<LeftWidget>::adopt(new LeftWidget(log));
    }
    bool takePointer(GGPointerEvent event, GGPoint point, int) override
    {
        m_log.push_back(std::string("widget ") + eventName(event));
        return event != GGPointerEvent::Down || point.x < 100;
    }

  private:
    explicit LeftWidget(std::vector<std::string>& log) : m_log(log) {}
    std::vector<std::string>& m_log;
};

// A modal box that logs what it is handed.
class ModalBox final : public GGBaseScene {
  public:
    static GGRef<ModalBox> make(std::vector<std::string>& log)
    {
        return GGRef<ModalBox>::adopt(new ModalBox(log));
    }
    void modalPointer(GGPointerEvent event, GGPoint, int) override
    {
        m_log.push_back(std::string("modal ") + eventName(event));
    }

  private:
    explicit ModalBox(std::vector<std::string>& log) : m_log(log) {}
    std::vector<std::string>& m_log;
};

class ScenePointer : public testing::Test {
  protected:
    void SetUp() override
    {
        setGameUI(&m_ui);
        m_scene = GGRef<GameScene>::adopt(GameScene::make());
        // UI buttons only: no script is called, so no host is needed.
        m_scene->setInputState(kInputButtons);
        m_scene->addChild(LeftWidget::make(m_log).get());
    }
    void TearDown() override
    {
        m_scene = nullptr;
        setGameUI(nullptr);
        resetRenderState();
    }

    // A press at x, a drag far beyond the slop, a release there.
    std::vector<std::string> pressDragRelease(float x)
    {
        m_log.clear();
        m_scene->mouseDown({x, 10}, 1);
        m_scene->mouseDrag({x + 200, 10}, 1);
        m_scene->mouseUp({x + 200, 10}, 1);
        return m_log;
    }

    GGAutoreleasePool m_pool;
    std::vector<std::string> m_log;
    RecordingUI m_ui{m_log};
    GGRef<GameScene> m_scene;
};

TEST_F(ScenePointer, AWidgetThatTakesThePressKeepsTheDragAndReleaseFromTheButtons)
{
    // Right of the widget: it declines the press, and the UI button goes
    // through press, cancel on the drag, dragged, released after drag.
    EXPECT_EQ(pressDragRelease(300),
              (std::vector<std::string>{"widget down", "button 7 event 4", "button 7 event 3",
                                        "button 7 event 6", "button 7 event 8"}));
    EXPECT_EQ(m_scene->buttonPointer().captured, 0);
    // On the widget: it captures the pointer and the button hears nothing.
    EXPECT_EQ(pressDragRelease(20), (std::vector<std::string>{"widget down", "widget drag", "widget up"}));
    EXPECT_EQ(m_scene->buttonPointer().pressed, 0);
    EXPECT_EQ(m_scene->capturingWidget(), nullptr);
}

TEST_F(ScenePointer, APushedModalSceneTakesEveryPointerEventUntilItIsPopped)
{
    GGRef<ModalBox> box = ModalBox::make(m_log);
    m_scene->pushModalScene(box.get());
    for (const float x : {20.0f, 300.0f})
        EXPECT_EQ(pressDragRelease(x), (std::vector<std::string>{"modal down", "modal drag", "modal up"}))
            << x;
    // The position still follows the pointer.
    EXPECT_EQ(m_scene->pointerPosition().x, 500);

    // A cancel reaches the modal scene and a capturing widget alike.
    m_scene->popModalScene();
    m_log.clear();
    m_scene->mouseDown({20, 10}, 1);
    m_scene->pushModalScene(box.get());
    m_scene->mouseCancel({20, 10}, 1);
    EXPECT_EQ(m_log, (std::vector<std::string>{"widget down", "modal cancel", "widget cancel"}));
    EXPECT_EQ(m_scene->capturingWidget(), nullptr);

    m_scene->popModalScene();
    EXPECT_EQ(pressDragRelease(300).size(), 5u);
}

// Input starts off; a game that never turns it on would see its clicks
// vanish, so the first click that finds every kind off says why, and later
// ones stay quiet.
TEST_F(ScenePointer, AClickWhileEveryInputKindIsOffWarnsOnceNamingInputState)
{
    const std::string warning = "A click arrived while input is off: the game must call inputState(...) to "
                                "take pointer input (see docs/guide/anatomy.md).";
    struct Case {
        const char* what;
        int32_t state;
        size_t warnings;
    };
    const Case cases[] = {
        {"keys on", kInputKeys, 0},
        {"cursor on", kInputCursor, 0},
        {"everything off", 0, 1},
        {"off again", 0, 1},
    };
    LogCapture log;
    for (const Case& row : cases) {
        m_scene->setInputState(row.state);
        pressDragRelease(300);
        pressDragRelease(400);
        EXPECT_EQ(log.warnings(), std::vector<std::string>(row.warnings, warning)) << row.what;
    }
}

} // namespace
