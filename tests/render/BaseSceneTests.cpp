// The scene root's modal scenes and widgets: which widget a press goes to,
// how a capture keeps the following events, and what pushing and popping
// modal scenes hands on.
#include "render/GGBaseScene.h"

#include "render/GGRenderState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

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

// Takes a Down inside its x range [x0, x1); logs every event it is offered.
class RangeWidget final : public GGWidget {
  public:
    static GGRef<RangeWidget> make(std::string name, float x0, float x1, std::vector<std::string>& log)
    {
        return GGRef<RangeWidget>::adopt(new RangeWidget(std::move(name), x0, x1, log));
    }
    bool takePointer(GGPointerEvent event, GGPoint point, int buttons) override
    {
        m_log.push_back(m_name + " " + eventName(event) + " " + std::to_string(static_cast<int>(point.x)) +
                        " " + std::to_string(buttons));
        return event != GGPointerEvent::Down || (point.x >= m_x0 && point.x < m_x1);
    }

  private:
    RangeWidget(std::string name, float x0, float x1, std::vector<std::string>& log)
        : m_name(std::move(name)), m_x0(x0), m_x1(x1), m_log(log)
    {
    }
    std::string m_name;
    float m_x0;
    float m_x1;
    std::vector<std::string>& m_log;
};

class BaseScene : public testing::Test {
  protected:
    void TearDown() override { resetRenderState(); }

    GGRef<GGBaseScene> scene() { return GGRef<GGBaseScene>::adopt(GGBaseScene::make()); }

    std::vector<std::string> m_log;
};

TEST_F(BaseScene, APressGoesToTheFrontmostWidgetThatTakesItAndTheCaptureFollows)
{
    GGRef<GGBaseScene> root = scene();
    // "back" covers 0..100, "front" (added later, drawn on top) 50..100.
    root->addChild(RangeWidget::make("back", 0, 100, m_log).get());
    // A plain node between them is no widget and is passed over.
    const GGRef<GGRenderNode> plain = GGRef<GGRenderNode>::adopt(GGRenderNode::make());
    root->addChild(plain.get());
    root->addChild(RangeWidget::make("front", 50, 100, m_log).get());

    struct Step {
        GGPointerEvent event;
        float x;
        bool taken;
        std::vector<std::string> offered;
    };
    const Step steps[] = {
        // Outside every widget: both are asked, front first; nobody takes it.
        {GGPointerEvent::Down, 150, false, {"front down 150 1", "back down 150 1"}},
        // Without a capture nothing but a press is offered.
        {GGPointerEvent::Drag, 150, false, {}},
        {GGPointerEvent::Up, 150, false, {}},
        // Inside both: the front one takes it and owns what follows, even
        // a drag over the other one.
        {GGPointerEvent::Down, 60, true, {"front down 60 1"}},
        {GGPointerEvent::Drag, 10, true, {"front drag 10 1"}},
        {GGPointerEvent::Up, 10, true, {"front up 10 1"}},
        // The release ended the capture.
        {GGPointerEvent::Drag, 10, false, {}},
        // Only the back one is under the pointer.
        {GGPointerEvent::Down, 20, true, {"front down 20 1", "back down 20 1"}},
        {GGPointerEvent::Cancel, 20, true, {"back cancel 20 1"}},
        {GGPointerEvent::Up, 20, false, {}},
    };
    for (const Step& step : steps) {
        m_log.clear();
        EXPECT_EQ(root->widgetsTakePointer(step.event, {step.x, 0}, 1), step.taken)
            << eventName(step.event) << " at " << step.x;
        EXPECT_EQ(m_log, step.offered) << eventName(step.event) << " at " << step.x;
    }
    EXPECT_EQ(root->capturingWidget(), nullptr);
}

TEST_F(BaseScene, HiddenWidgetsAreNotOfferedAPressAndStopEndsACapture)
{
    GGRef<GGBaseScene> root = scene();
    GGRef<RangeWidget> hidden = RangeWidget::make("hidden", 0, 100, m_log);
    hidden->setHidden(true);
    root->addChild(hidden.get());
    EXPECT_FALSE(root->widgetsTakePointer(GGPointerEvent::Down, {5, 0}, 1));
    EXPECT_TRUE(m_log.empty());

    GGRef<RangeWidget> shown = RangeWidget::make("shown", 0, 100, m_log);
    root->addChild(shown.get());
    EXPECT_TRUE(root->widgetsTakePointer(GGPointerEvent::Down, {5, 0}, 1));
    EXPECT_EQ(root->capturingWidget(), shown.get());
    root->pushModalScene(scene().get());
    root->stop();
    EXPECT_EQ(root->capturingWidget(), nullptr);
    EXPECT_EQ(root->modalScene(), nullptr);
    EXPECT_EQ(shown->refCount(), 1);
}

TEST_F(BaseScene, TheNewestModalSceneIsTheOneShownAndItsWidgetsGetTheEvents)
{
    GGRef<GGBaseScene> root = scene();
    GGRef<GGBaseScene> first = scene();
    GGRef<GGBaseScene> second = scene();
    first->addChild(RangeWidget::make("first", 0, 100, m_log).get());
    second->addChild(RangeWidget::make("second", 0, 100, m_log).get());

    EXPECT_EQ(root->modalScene(), nullptr);
    root->pushModalScene(first.get());
    root->pushModalScene(second.get());
    // A scene is never modal over itself.
    root->pushModalScene(root.get());
    EXPECT_EQ(root->modalScene(), second.get());
    EXPECT_EQ(second->refCount(), 2);

    root->modalScene()->modalPointer(GGPointerEvent::Down, {5, 0}, 2);
    root->popModalScene();
    EXPECT_EQ(second->refCount(), 1);
    EXPECT_EQ(root->modalScene(), first.get());
    root->modalScene()->modalPointer(GGPointerEvent::Down, {6, 0}, 2);
    root->popModalScene();
    root->popModalScene();
    EXPECT_EQ(root->modalScene(), nullptr);
    EXPECT_EQ(m_log, (std::vector<std::string>{"second down 5 2", "first down 6 2"}));
}

} // namespace
