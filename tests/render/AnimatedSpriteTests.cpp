// Animated sprites on the null backend: layer clocks, what drawAt submits,
// frame triggers and their delivery, layer visibility, the node setters, the
// three file layouts read from files written by each test, load failures and
// the costume cache.
#include "LogCapture.h"
#include "SpriteSheetTestFiles.h"
#include "core/GGArray.h"
#include "core/GGClock.h"
#include "core/GGJson.h"
#include "core/GGString.h"
#include "render/GGAnimatedSprite.h"
#include "render/GGAnimationLoader.h"
#include "render/GGGraphicsTexture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Messages = std::vector<std::string>;

// Short name for stringWithText, used for every GGString argument.
GGString* text(const char* value) { return stringWithText(value); }

// A sheet of 4 x 4 frames side by side, named as given.
std::string sheetJson(std::initializer_list<const char*> frames)
{
    std::string json = R"({"frames": {)";
    // x is both the frame's left edge and the flag that a comma is needed; frame i starts at 4 *
    // i, so four frames fill the 16 x 4 PNG that putSheet writes.
    int x = 0;
    for (const char* name : frames) {
        if (x > 0)
            json += ',';
        json +=
            '"' + std::string(name) + R"(": {"frame": {"x":)" + std::to_string(x) +
            R"(,"y":0,"w":4,"h":4}, "sourceSize": {"w":4,"h":4}, "spriteSourceSize": {"x":0,"y":0,"w":4,"h":4}})";
        x += 4;
    }
    return json + R"(}, "meta": {"version": "1.0"}})";
}

// Where a recorded draw put the image's origin (identity projection).
GGPoint drawnAt(const GGRecordedDraw& draw)
{
    // Elements 12 and 13 of the 4 x 4 matrix hold its x and y translation.
    const auto matrix = draw.parameter(GGParameterSlot::ModelViewProj);
    return {matrix[12], matrix[13]};
}

struct TriggerRecord {
    int32_t owner;
    std::string trigger;
};
// Global because the handler is a plain function that takes no context; SetUp clears it.
std::vector<TriggerRecord> g_triggers;

void recordTrigger(int32_t owner, GGString* trigger)
{
    // The text is copied so a record does not depend on the GGString it came from.
    g_triggers.push_back({owner, std::string(trigger->view())});
}

class AnimatedSpriteTest : public RenderWorld {
  protected:
    void SetUp() override
    {
        RenderWorld::SetUp();
        // Every test starts with hero holding frames a..d.
        putSheet("hero", sheetJson({"a", "b", "c", "d"}));
        g_triggers.clear();
    }

    void putSheet(const std::string& name, const std::string& json)
    {
        // The PNG is always 16 x 4, whatever the JSON lists.
        putPNG(name + ".png", 16, 4);
        putFile(name + ".json", json);
    }

    // The engine layout from JSON text, loaded loudly as room objects are.
    static GGAnimatedSprite* loadEngine(const char* json, const char* sheet = "hero", float fps = 15)
    {
        GGObject* parsed = GGJson::parse(text(json), nullptr);
        // The JSON is printed when it did not parse to an array.
        EXPECT_TRUE(isArray(parsed)) << json;
        // A null sheet passes no sheet at all, which the NoSheet failure case needs.
        return loadAnimations(asArray(parsed), sheet ? text(sheet) : nullptr, fps);
    }

    // The x of each draw since the last call, in order.
    std::vector<float> takeDrawnX()
    {
        std::vector<float> xs;
        // m_seenDraws marks where the previous call stopped, so each call returns only the newer
        // draws.
        for (size_t i = m_seenDraws; i < draws().size(); ++i)
            xs.push_back(drawnAt(draws()[i]).x);
        m_seenDraws = draws().size();
        return xs;
    }

    size_t m_seenDraws = 0;
};

// Frames a..d sit 100 units apart through their offsets, so a draw's x says
// which frame it showed; the second frame is "null".
std::string oneLayer(const char* animationKeys, const char* layerKeys)
{
    // The caller's keys are spliced in as raw JSON, so each must be whole key-value pairs. Drawn
    // at (0, 0), frame n shows at x = 100 * n, and frame 1 draws nothing.
    return std::string(R"([{"name": "walk", )") + animationKeys + R"(, "layers": [{"name": "body", )" +
           layerKeys +
           R"(, "frames": ["a", "null", "c", "d"], "offsets": ["{0,0}", "{100,0}", "{200,0}", "{300,0}"]}]}])";
}

// The keys are JSON pairs for the animation and its one layer; loopArgument goes to
// playSpriteAnimation; elapsed, frame and finished are the layer's expected state after all
// updates.
struct ClockCase {
    const char* name;
    const char* animationKeys;
    const char* layerKeys;
    bool loopArgument;
    std::vector<float> updates;
    float elapsed;
    int32_t frame;
    bool finished;
};

class AnimationClock : public AnimatedSpriteTest, public testing::WithParamInterface<ClockCase> {};

TEST_P(AnimationClock, PlacesTheLayerOnItsFrame)
{
    const ClockCase& row = GetParam();
    const std::string json = oneLayer(row.animationKeys, row.layerKeys);
    // The sprite default is 8 fps, so at 8 fps each frame lasts 0.125 s and one pass through the
    // four frames takes 0.5 s.
    GGAnimatedSprite* sprite = loadEngine(json.c_str(), "hero", 8);
    ASSERT_NE(sprite, nullptr);
    // 0 means the animation started; the failing play cases expect -1.
    ASSERT_EQ(sprite->playSpriteAnimation(text("walk"), row.loopArgument, true), 0);
    for (float dt : row.updates)
        sprite->update(dt);
    const GGAnimationLayer& layer = *sprite->currentAnimation()->layers()[0];
    // Traced cases: 0.1 + 0.2 = 0.3 s falls in 0.25..0.375, frame 2; a non-looping 0.6 s stops at
    // 0.5 s on frame 3 and is finished; a looping 1.2 s wraps to 0.2 s, frame 1; 1000000.25 s
    // wraps to 0.25 s, frame 2.
    EXPECT_NEAR(layer.elapsed, row.elapsed, 1e-5);
    // A layer rate of 8 wins over the animation's 2, where 0.3 s would still be frame 0; the
    // negative case falls back to 8 and its looping 0.3 + 0.5 = 0.8 s wraps to 0.3 s, frame 2.
    EXPECT_EQ(layer.currentFrameIndex(), row.frame);
    EXPECT_EQ(layer.finished, row.finished);
    // Drawn at the origin, so each draw's x is the shown frame's offset.
    sprite->drawAt({0, 0});
    // The empty frame still has its turn: nothing is drawn for it.
    EXPECT_EQ(takeDrawnX(), row.frame == 1 ? std::vector<float>{} : std::vector<float>{100.f * row.frame});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AnimationClock,
    testing::Values(
        ClockCase{"FourFramesAt8FpsShowFrame2At300ms",
                  R"("fps": 8)",
                  R"("fps": 0)",
                  false,
                  {0.1f, 0.2f},
                  0.3f,
                  2,
                  false},
        ClockCase{
            "TheEmptyFrameCountsForTiming", R"("fps": 8)", R"("fps": 0)", false, {0.2f}, 0.2f, 1, false},
        ClockCase{"ANonLoopingLayerStopsOnItsLastFrame",
                  R"("fps": 8)",
                  R"("fps": 0)",
                  false,
                  {0.3f, 0.3f},
                  0.5f,
                  3,
                  true},
        ClockCase{"ALoopingLayerWrapsALongStep", R"("fps": 8)", R"("fps": 0)", true, {1.2f}, 0.2f, 1, false},
        ClockCase{"TheFileLoopHoldsWithoutTheLoopArgument",
                  R"("fps": 8)",
                  R"("fps": 0, "loop": true)",
                  false,
                  {0.6f},
                  0.1f,
                  0,
                  false},
        ClockCase{
            "TheLayerRateWinsOverTheAnimation", R"("fps": 2)", R"("fps": 8)", false, {0.3f}, 0.3f, 2, false},
        ClockCase{"NoRateInTheFileUsesTheSpriteDefault",
                  R"("flags": 0)",
                  R"("flags": 0)",
                  false,
                  {0.3f},
                  0.3f,
                  2,
                  false},
        // A rate of zero or below would give no duration: the default plays.
        ClockCase{"ZeroAndNegativeRatesUseTheSpriteDefault",
                  R"("fps": -3)",
                  R"("fps": -2, "loop": true)",
                  false,
                  {0.3f, 0.5f},
                  0.3f,
                  2,
                  false},
        ClockCase{"AHugeStepWrapsInOneGo",
                  R"("fps": 8)",
                  R"("loop": true)",
                  false,
                  {1000000.25f},
                  0.25f,
                  2,
                  false}),
    [](const testing::TestParamInfo<ClockCase>& info) { return info.param.name; });

TEST_F(AnimatedSpriteTest, ALayerWithoutFramesIsFinishedAtOnce)
{
    GGAnimatedSprite* sprite = loadEngine(R"([{"name": "blink", "layers": [{"name": "lid", "frames": []},
                                                                           {"name": "eye", "frames": ["a"]}]}])");
    ASSERT_NE(sprite, nullptr);
    sprite->playSpriteAnimation(text("blink"), true, true);
    const std::vector<GGRef<GGAnimationLayer>>& layers = sprite->currentAnimation()->layers();
    // The empty layer is finished before any update, while the other layer runs and is the only
    // one drawn, at x 0.
    EXPECT_TRUE(layers[0]->finished);
    EXPECT_FALSE(layers[1]->finished);
    sprite->update(0.1f);
    sprite->drawAt({0, 0});
    EXPECT_EQ(takeDrawnX(), (std::vector<float>{0}));
}

TEST_F(AnimatedSpriteTest, HeldAnimationsShowTheirLastFrameAndStandStill)
{
    GGAnimatedSprite* sprite = loadEngine(oneLayer(R"("fps": 8)", R"("loop": true)").c_str());
    ASSERT_NE(sprite, nullptr);
    // Holding shows the last frame, d at x 300, and update leaves elapsed at 0 even though the
    // layer loops.
    sprite->holdAnimation(text("walk"), true);
    EXPECT_TRUE(sprite->isHeld());
    sprite->update(0.2f);
    EXPECT_EQ(sprite->currentAnimation()->layers()[0]->elapsed, 0);
    sprite->drawAt({0, 0});
    EXPECT_EQ(takeDrawnX(), (std::vector<float>{300}));
    // Playing again ends the hold and starts from frame a at x 0.
    sprite->playSpriteAnimation(text("walk"), false, true);
    EXPECT_FALSE(sprite->isHeld());
    sprite->drawAt({0, 0});
    EXPECT_EQ(takeDrawnX(), (std::vector<float>{0}));
}

TEST_F(AnimatedSpriteTest, DrawAtPlacesLayersInOrderThenChildren)
{
    GGAnimatedSprite* sprite = loadEngine(
        R"([{"name": "idle", "offset": "{5,7}", "layers": [
              {"name": "back", "frames": ["a"], "offsets": ["{1,1}"]},
              {"name": "hidden", "frames": ["b"]},
              {"name": "front", "frames": ["c"], "offsets": ["{2,2}"]}]}])");
    ASSERT_NE(sprite, nullptr);
    GGImage* child = GGImage::imageNamed(text("hero.png"));
    ASSERT_NE(child, nullptr);
    sprite->addChild(child);
    child->setPosition({50, 0});
    sprite->playSpriteAnimation(text("idle"), false, true);
    sprite->setLayerVisible(text("hidden"), false, false);
    // The draw point (10, 20), the animation offset (5, 7) and each layer's own offset add up to
    // (16, 28) for back and (17, 29) for front; hidden draws nothing. The child at (50, 0) also
    // gets the animation offset, giving (65, 27), and is drawn after the layers.
    sprite->drawAt({10, 20});
    ASSERT_EQ(draws().size(), 3u);
    EXPECT_EQ(drawnAt(draws()[0]), (GGPoint{16, 28}));
    EXPECT_EQ(drawnAt(draws()[1]), (GGPoint{17, 29}));
    EXPECT_EQ(drawnAt(draws()[2]), (GGPoint{65, 27}));
    // The third draw samples the child's texture, so it is the child and not a layer.
    EXPECT_EQ(draws()[2].colorMap, child->texture()->backendTexture());

    sprite->setHidden(true);
    // A hidden sprite submits nothing.
    sprite->drawAt({10, 20});
    EXPECT_EQ(draws().size(), 3u);
}

TEST_F(AnimatedSpriteTest, AnAlternateNodeIsDrawnInsteadInsideTheScissor)
{
    GGAnimatedSprite* sprite = loadEngine(R"([{"name": "idle", "frames": ["a"]}])");
    ASSERT_NE(sprite, nullptr);
    sprite->playSpriteAnimation(text("idle"), false, true);
    GGImage* stand = GGImage::imageNamed(text("hero.png"));
    ASSERT_NE(stand, nullptr);
    sprite->setAlternateNode(stand);
    stand->setPosition({3, 0});
    sprite->setScissor({.x = 1, .y = 2, .width = 30, .height = 40});
    // Only the stand is drawn, at 10 + 3 = 13; the sprite's frame a is not.
    sprite->drawAt({10, 0});
    ASSERT_EQ(draws().size(), 1u);
    EXPECT_EQ(drawnAt(draws()[0]), (GGPoint{13, 0}));
    EXPECT_TRUE(draws()[0].scissorEnabled);
    EXPECT_EQ(draws()[0].scissor, (GGIntRect{1, 2, 30, 40}));
    // The scissor is on for that draw only and is off again afterwards.
    EXPECT_FALSE(graphicsContext().renderer().isScissorEnabled());

    // Without a full scissor the node is drawn unclipped.
    sprite->setScissor({.x = 1, .y = 2, .width = -1, .height = 40});
    sprite->drawAt({10, 0});
    ASSERT_EQ(draws().size(), 2u);
    EXPECT_FALSE(draws()[1].scissorEnabled);
}

TEST_F(AnimatedSpriteTest, TriggersFireWhenTheirFrameComesUpAndAreDeliveredAtTheNextUpdate)
{
    // At 4 fps each frame lasts 0.25 s, so every update moves to the next frame and the two-frame
    // loop wraps every 0.5 s. The second trigger entry is a number, and the expected counts show
    // frame b raising nothing.
    GGAnimatedSprite* sprite = loadEngine(R"([{"name": "walk", "fps": 4, "loop": true, "frames": ["a", "b"],
                                               "triggers": ["step", 7]}])");
    ASSERT_NE(sprite, nullptr);
    const int32_t owner = 77;
    sprite->setOwnerId(owner);
    setFrameTriggerHandler(recordTrigger);
    sprite->playSpriteAnimation(text("walk"), false, true);
    std::vector<size_t> deliveredAfterUpdate;
    for (int frame = 0; frame < 6; ++frame) {
        sprite->drawAt({0, 0});
        // The same frame drawn twice raises its trigger once.
        sprite->drawAt({0, 0});
        // Delivery happens inside update, after that frame's draws, and the count is taken right
        // after it.
        sprite->update(0.25f);
        deliveredAfterUpdate.push_back(g_triggers.size());
    }
    // Frame 0 comes up at 0, 0.5 and 1.0 s: once per wrap.
    EXPECT_EQ(deliveredAfterUpdate, (std::vector<size_t>{1, 1, 2, 2, 3, 3}));
    for (const TriggerRecord& record : g_triggers) {
        EXPECT_EQ(record.owner, owner);
        EXPECT_EQ(record.trigger, "step");
    }
}

TEST_F(AnimatedSpriteTest, ALaterTriggerReplacesOneNotYetDeliveredAndHeldFramesRaiseNone)
{
    GGAnimatedSprite* sprite = loadEngine(R"([{"name": "wave", "layers": [
        {"name": "arm", "frames": ["a"], "triggers": ["swish"]},
        {"name": "hat", "frames": ["b"], "triggers": ["tip"]}]}])");
    ASSERT_NE(sprite, nullptr);
    setFrameTriggerHandler(recordTrigger);
    sprite->playSpriteAnimation(text("wave"), false, true);
    // Both layers raise on the same draw; hat's tip, raised later, replaces arm's swish, which is
    // never delivered.
    sprite->drawAt({0, 0});
    EXPECT_EQ(sprite->pendingTrigger()->view(), "tip");
    sprite->update(0.01f);
    ASSERT_EQ(g_triggers.size(), 1u);
    EXPECT_EQ(g_triggers[0].trigger, "tip");
    EXPECT_EQ(sprite->pendingTrigger(), nullptr);

    // A held animation draws but raises no trigger, so the count stays at 1.
    sprite->holdAnimation(text("wave"), true);
    sprite->drawAt({0, 0});
    sprite->update(0.01f);
    EXPECT_EQ(g_triggers.size(), 1u);
}

TEST_F(AnimatedSpriteTest, RememberedHiddenLayersSurviveANewAnimation)
{
    GGAnimatedSprite* sprite = loadEngine(R"([
        {"name": "talk", "layers": [{"name": "body", "frames": ["a"]}, {"name": "mouth", "frames": ["b"]}]},
        {"name": "walk", "layers": [{"name": "body", "frames": ["c"]}, {"name": "mouth", "frames": ["d"]}]}])");
    ASSERT_NE(sprite, nullptr);
    const auto hiddenOf = [&] {
        std::vector<bool> hidden;
        for (const GGRef<GGAnimationLayer>& layer : sprite->currentAnimation()->layers())
            hidden.push_back(layer->hidden);
        return hidden;
    };
    sprite->playSpriteAnimation(text("talk"), false, true);
    // mouth is hidden and remembered by name, while body is hidden only in this animation.
    sprite->setLayerVisible(text("mouth"), false, true);
    sprite->setLayerVisible(text("body"), false, false);
    EXPECT_EQ(hiddenOf(), (std::vector<bool>{true, true}));
    // In walk, the remembered name hides mouth again, while body shows because it was not
    // remembered.
    sprite->playSpriteAnimation(text("walk"), false, true);
    EXPECT_EQ(hiddenOf(), (std::vector<bool>{false, true}));

    // Shown again with remembering, the name is forgotten.
    sprite->setLayerVisible(text("mouth"), true, true);
    sprite->playSpriteAnimation(text("talk"), false, true);
    EXPECT_EQ(hiddenOf(), (std::vector<bool>{false, false}));

    // No name: every layer of the current animation, remembered by name.
    sprite->setLayerVisible(nullptr, false, true);
    sprite->playSpriteAnimation(text("walk"), false, true);
    EXPECT_EQ(hiddenOf(), (std::vector<bool>{true, true}));
    sprite->setLayerVisible(nullptr, true, true);
    EXPECT_EQ(hiddenOf(), (std::vector<bool>{false, false}));
    // Showing every layer with remembering empties the remembered list.
    EXPECT_EQ(sprite->hiddenLayers()->count(), 0);
}

TEST_F(AnimatedSpriteTest, LayerFlagsPickTheLayersToShowOrHide)
{
    GGAnimatedSprite* sprite = loadEngine(R"([{"name": "hold", "layers": [
        {"name": "a", "flags": 1, "frames": ["a"]}, {"name": "b", "flags": 6, "frames": ["b"]},
        {"name": "c", "flags": 4, "frames": ["c"]}]}])");
    ASSERT_NE(sprite, nullptr);
    sprite->playSpriteAnimation(text("hold"), false, true);
    // Hiding flag 4 hides b (6) and c (4), whose flags share that bit, leaving a; showing flag 2
    // brings back b (6) but not c, so two layers draw, both at x 0 since no frame has an offset.
    sprite->setLayersVisibleByFlags(4, false);
    sprite->drawAt({0, 0});
    EXPECT_EQ(takeDrawnX(), (std::vector<float>{0}));
    sprite->setLayersVisibleByFlags(2, true);
    sprite->drawAt({0, 0});
    EXPECT_EQ(takeDrawnX(), (std::vector<float>{0, 0}));
}

// warn is passed to playSpriteAnimation, result is its expected return, and warnings are the exact
// messages logged.
struct PlayCase {
    const char* name;
    const char* json;
    const char* play;
    bool warn;
    int32_t result;
    Messages warnings;
};

class PlaySpriteAnimation : public AnimatedSpriteTest, public testing::WithParamInterface<PlayCase> {};

TEST_P(PlaySpriteAnimation, ReportsWhatCannotPlayAndThenShowsNothing)
{
    const PlayCase& row = GetParam();
    GGAnimatedSprite* sprite = loadEngine(row.json);
    ASSERT_NE(sprite, nullptr);
    // An animation is started first, so the draw below shows that a failed play leaves nothing on
    // screen, not the earlier animation.
    if (sprite->animationCount() > 0)
        sprite->playSpriteAnimation(sprite->stateName(0), false, true);
    // Only warnings from the play under test are captured.
    LogCapture capture;
    EXPECT_EQ(sprite->playSpriteAnimation(text(row.play), false, row.warn), row.result);
    // NoAnimations warns even with warn false, while an unknown name warns only when asked.
    EXPECT_EQ(capture.warnings(), row.warnings);
    sprite->drawAt({0, 0});
    EXPECT_EQ(draws().size(), row.result == 0 ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlaySpriteAnimation,
    testing::Values(
        PlayCase{"Known", R"([{"name": "idle", "frames": ["a"]}])", "idle", true, 0, {}},
        PlayCase{"NoAnimations", "[]", "idle", false, -1, {"Animation dict missing for anim idle."}},
        PlayCase{"UnknownWithWarning",
                 R"([{"name": "idle", "frames": ["a"]}])",
                 "run",
                 true,
                 -1,
                 {"Animation run not found."}},
        PlayCase{"UnknownQuietly", R"([{"name": "idle", "frames": ["a"]}])", "run", false, -1, {}}),
    [](const testing::TestParamInfo<PlayCase>& info) { return info.param.name; });

TEST_F(AnimatedSpriteTest, QueriesFollowTheFileOrder)
{
    GGAnimatedSprite* sprite = loadEngine(R"([{"name": "walk", "frames": ["a"], "loop": true},
                                              {"name": "idle", "layers": [{"frames": ["b"]}, {"frames": ["c"], "loop": 1}]},
                                              {"name": "talk", "frames": ["d"]}])");
    ASSERT_NE(sprite, nullptr);
    std::vector<std::string> names;
    // Indexes -1 and 3 fall outside the three animations and give no name.
    for (int32_t i = -1; i <= 3; ++i)
        names.push_back(sprite->stateName(i) ? std::string(sprite->stateName(i)->view()) : "none");
    EXPECT_EQ(names, (std::vector<std::string>{"none", "walk", "idle", "talk", "none"}));
    EXPECT_TRUE(sprite->hasAnimation("talk"));
    EXPECT_FALSE(sprite->hasAnimation("run"));
    EXPECT_TRUE(sprite->loops("walk"));
    // idle counts as looping through its second layer's loop 1, though the animation sets no loop
    // of its own.
    EXPECT_TRUE(sprite->loops("idle"));
    EXPECT_FALSE(sprite->loops("talk"));
    EXPECT_FALSE(sprite->loops("run"));
}

TEST_F(AnimatedSpriteTest, NodeSettersReachEveryFrameImage)
{
    GGAnimatedSprite* sprite = loadEngine(R"([{"name": "idle", "frames": ["a", "null"]},
                                              {"name": "walk", "frames": ["b"]}])");
    ASSERT_NE(sprite, nullptr);
    GGImage* stand = GGImage::imageNamed(text("hero.png"));
    ASSERT_NE(stand, nullptr);
    sprite->setAlternateNode(stand);
    std::vector<GGImage*> images{stand};
    // Only the first layer is read; the null frame has no image, so the list ends as stand, a and
    // b.
    for (const GGRef<GGAnimation>& animation : sprite->animationOrder()) {
        for (const GGRef<GGAnimationFrame>& frame : animation->layers()[0]->frames()) {
            if (frame->image())
                images.push_back(frame->image());
        }
    }
    ASSERT_EQ(images.size(), 3u);
    sprite->setColor({0.5f, 0.25f, 1, 1});
    // Alpha 0.5 replaces the alpha of the colour set just before, giving 0.5 in the fourth
    // channel.
    sprite->setAlphaTree(0.5f);
    sprite->setFilterTree(true);
    sprite->setPipeline(3);
    EXPECT_EQ(sprite->getColor(), (GGColor{0.5f, 0.25f, 1, 0.5f}));
    EXPECT_TRUE(sprite->filter());
    EXPECT_EQ(sprite->pipeline(), 3);
    for (GGImage* image : images) {
        EXPECT_EQ(image->getColor(), (GGColor{0.5f, 0.25f, 1, 0.5f}));
        // Filtering shows up as linear minification on each image's backend texture.
        EXPECT_TRUE(image->texture()->backendTexture()->minLinear());
    }
}

// Frames named "sheet:image" come from that sheet, and a sheet that does not
// exist is looked for in its numbered continuations.
TEST_F(AnimatedSpriteTest, FramesComeFromOtherAndContinuationSheets)
{
    putSheet("props", sheetJson({"x", "lamp"}));
    putSheet("extra0", sheetJson({"e"}));
    putSheet("extra1", sheetJson({"f", "g"}));
    // props:lamp comes from props; the sheet extra has no files of its own, so e is found in
    // extra0 and g in extra1.
    GGAnimatedSprite* sprite = loadEngine(R"([{"name": "mix", "frames": ["a", "props:lamp"]},
                                              {"name": "more", "sheet": "extra", "frames": ["e", "g"]}])");
    ASSERT_NE(sprite, nullptr);
    const auto textureOf = [&](const char* animation, size_t frame) {
        return sprite->animationNamed(animation)
            ->layers()[0]
            ->frames()[frame]
            ->image()
            ->textureName()
            ->view();
    };
    EXPECT_EQ(textureOf("mix", 0), "hero.png");
    EXPECT_EQ(textureOf("mix", 1), "props.png");
    EXPECT_EQ(textureOf("more", 0), "extra0.png");
    EXPECT_EQ(textureOf("more", 1), "extra1.png");
}

// sheet is the name handed to the loader, or null for none; warnings and errors are the exact
// captured messages.
struct LoadFailure {
    const char* name;
    const char* json;
    const char* sheet;
    Messages warnings;
    Messages errors;
};

class LoadAnimationsFailure : public AnimatedSpriteTest, public testing::WithParamInterface<LoadFailure> {};

TEST_P(LoadAnimationsFailure, FailsTheWholeLoad)
{
    const LoadFailure& row = GetParam();
    LogCapture capture;
    // Any one of these faults fails the whole load with a null sprite; the missing image logs an
    // error, the other two log warnings.
    EXPECT_EQ(loadEngine(row.json, row.sheet), nullptr);
    EXPECT_EQ(capture.warnings(), row.warnings);
    EXPECT_EQ(capture.errors(), row.errors);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LoadAnimationsFailure,
    testing::Values(LoadFailure{"NoSheet",
                                R"([{"name": "idle", "frames": ["a"]}])",
                                nullptr,
                                {"Animation idle has no sheet."},
                                {}},
                    LoadFailure{
                        "LayerWithoutFrames",
                        R"([{"name": "idle", "layers": [{"name": "x", "frames": ["a"]}, {"name": "y"}]}])",
                        "hero",
                        {"Animation idle has a layer without frames."},
                        {}},
                    LoadFailure{"MissingImage",
                                R"([{"name": "idle", "frames": ["a", "zz"]}])",
                                "hero",
                                {},
                                {"Image zz does not exist in SpriteSheet hero.png."}}),
    [](const testing::TestParamInfo<LoadFailure>& info) { return info.param.name; });

// Costume files are loaded quietly: a frame that cannot be found is empty.
TEST_F(AnimatedSpriteTest, EngineCostumeFilesTakeTheirSheetFromTheFile)
{
    putFile("guard.json", R"({"sheet": "hero", "animations": [
        {"name": "idle", "fps": 4, "frames": ["a", "zz", "null"], "triggers": ["cough", NULL, {}]}]})");
    LogCapture capture;
    // No sheet is passed, so the file's own is used; the missing frame zz gives an empty frame and
    // no error in this quiet load.
    GGAnimatedSprite* sprite = loadCostumeFile("guard.json", nullptr, kCostumeFps);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(capture.errors(), Messages{});
    EXPECT_EQ(sprite->layout(), GGAnimationLayout::Engine);
    EXPECT_EQ(sprite->sheet()->view(), "hero");
    const GGAnimationLayer& layer = *sprite->animationNamed("idle")->layers()[0];
    ASSERT_EQ(layer.frameCount, 3);
    EXPECT_NE(layer.frames()[0]->image(), nullptr);
    EXPECT_EQ(layer.frames()[1]->image(), nullptr);
    EXPECT_EQ(layer.frames()[2]->image(), nullptr);
    // Only a text trigger is kept; the NULL and {} entries leave their frames without one.
    EXPECT_EQ(layer.frames()[0]->trigger()->view(), "cough");
    EXPECT_EQ(layer.frames()[1]->trigger(), nullptr);
    EXPECT_EQ(layer.frames()[2]->trigger(), nullptr);

    // Without an "animations" array the sprite simply has none.
    putFile("empty.json", R"({"animations": 3})");
    // A non-array animations value still gives a sprite, with no animations.
    GGAnimatedSprite* empty = loadCostumeFile("empty.json", nullptr, kCostumeFps);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->animationCount(), 0);
}

// frames holds the frames of every layer, in layer order.
struct LayoutAnimation {
    std::string name;
    bool loop;
    std::vector<std::string> layers;
    std::vector<std::string> frames;
    bool operator==(const LayoutAnimation&) const = default;
};

std::vector<LayoutAnimation> describe(const GGAnimatedSprite& sprite)
{
    // Flattens a sprite into names, loop flags, layer names ("none" for a layer without one) and
    // frame names, with "+" marking a frame whose image was found, so whole layouts compare with
    // one equality.
    std::vector<LayoutAnimation> result;
    for (const GGRef<GGAnimation>& animation : sprite.animationOrder()) {
        LayoutAnimation entry{std::string(animation->name()->view()), animation->loop, {}, {}};
        for (const GGRef<GGAnimationLayer>& layer : animation->layers()) {
            entry.layers.push_back(layer->name() ? std::string(layer->name()->view()) : "none");
            for (const GGRef<GGAnimationFrame>& frame : layer->frames())
                entry.frames.push_back(std::string(frame->frameName()->view()) + (frame->image() ? "+" : ""));
        }
        result.push_back(std::move(entry));
    }
    return result;
}

// gtest uses this to print a LayoutAnimation in failure messages.
void PrintTo(const LayoutAnimation& a, std::ostream* out)
{
    *out << a.name << " loop=" << a.loop << " layers=" << testing::PrintToString(a.layers)
         << " frames=" << testing::PrintToString(a.frames);
}

struct LayoutCase {
    const char* name;
    const char* json;
    GGAnimationLayout layout;
    std::vector<LayoutAnimation> animations;
    Messages warnings;
};

class CostumeLayout : public AnimatedSpriteTest, public testing::WithParamInterface<LayoutCase> {};

// Exported frames carry the base name "null", the tag (and layer) and a
// number from 1; the test sheet has some of them, so found frames are
// marked "+".
TEST_P(CostumeLayout, BuildsTheAnimationsOfItsLayout)
{
    const LayoutCase& row = GetParam();
    // Only these four exported names exist in ase, so for each tag the test can tell which frames
    // were found.
    putSheet("ase", sheetJson({"null_walk_loop_1", "null_idle_2", "null_arm_wave_1", "null_head_wave_2"}));
    putFile("costume.json", row.json);
    LogCapture capture;
    // The sheet ase is passed in because these files name none.
    GGAnimatedSprite* sprite = loadCostumeFile("costume.json", text("ase"), kCostumeFps);
    ASSERT_NE(sprite, nullptr);
    // From 3 to 4 gives two frames numbered 1 and 2 whatever the from value, and only walk_loop is
    // expected to loop. In the layered case only arm and head, the layers with a group, become
    // layers; bg does not. With frameTags under both meta and aselayeranims, the meta ones are
    // used.
    EXPECT_EQ(sprite->layout(), row.layout);
    EXPECT_EQ(describe(*sprite), row.animations);
    // The skipped tags are a backward range, one of 50,000,001 frames and the whole int32 range,
    // each with one warning, while idle still loads.
    EXPECT_EQ(capture.warnings(), row.warnings);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, CostumeLayout,
    testing::Values(
        LayoutCase{
            "FlatFromAseanims",
            R"({"aseanims": [{"name": "walk_loop", "from": 3, "to": 4}, {"name": "idle", "from": 0, "to": 1}]})",
            GGAnimationLayout::AsepriteFlat,
            {{"walk_loop", true, {"none"}, {"null_walk_loop_1+", "null_walk_loop_2"}},
             {"idle", false, {"none"}, {"null_idle_1", "null_idle_2+"}}},
            {}},
        LayoutCase{"FlatFromFrameTags",
                   R"({"frames": {}, "meta": {"frameTags": [{"name": "idle", "from": 5, "to": 6}]},
                       "aselayeranims": {"frameTags": [{"name": "ignored", "from": 0, "to": 0}]}})",
                   GGAnimationLayout::AsepriteFlat,
                   {{"idle", false, {"none"}, {"null_idle_1", "null_idle_2+"}}},
                   {}},
        LayoutCase{"Layered",
                   R"({"aselayeranims": {"layers": [{"name": "arm", "group": "body"}, {"name": "bg"},
                                                    {"name": "head", "group": "body"}],
                                         "frameTags": [{"name": "wave", "from": 0, "to": 1}]}})",
                   GGAnimationLayout::AsepriteLayered,
                   {{"wave",
                     false,
                     {"arm", "head"},
                     {"null_arm_wave_1+", "null_arm_wave_2", "null_head_wave_1", "null_head_wave_2+"}}},
                   {}},
        // Backwards and enormous ranges are refused; the other tags load.
        LayoutCase{
            "BadTagRangesAreSkipped",
            R"({"aseanims": [{"name": "back", "from": 5, "to": 2}, {"name": "idle", "from": 0, "to": 1},
                                    {"name": "huge", "from": 0, "to": 50000000},
                                    {"name": "wrap", "from": -2147483648, "to": 2147483647}]})",
            GGAnimationLayout::AsepriteFlat,
            {{"idle", false, {"none"}, {"null_idle_1", "null_idle_2+"}}},
            {"Animation tag back in costume.json has frames 5 to 2; skipped.",
             "Animation tag huge in costume.json has frames 0 to 50000000; skipped.",
             "Animation tag wrap in costume.json has frames -2147483648 to 2147483647; skipped."}}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

TEST_F(AnimatedSpriteTest, FlatLayoutsKeepNoHiddenLayers)
{
    putFile("flat.json", R"({"aseanims": [{"name": "idle", "from": 0, "to": 0}]})");
    GGAnimatedSprite* sprite = loadCostumeFile("flat.json", nullptr, kCostumeFps);
    ASSERT_NE(sprite, nullptr);
    sprite->playSpriteAnimation(text("idle"), false, true);
    // In a flat layout, hiding every layer with remembering changes nothing and keeps no
    // hidden-layer list.
    sprite->setLayerVisible(nullptr, false, true);
    EXPECT_EQ(sprite->hiddenLayers(), nullptr);
    EXPECT_FALSE(sprite->currentAnimation()->layers()[0]->hidden);
}

TEST_F(AnimatedSpriteTest, UnreadableCostumeFilesGiveNoSprite)
{
    putFile("list.json", "[1, 2]");
    LogCapture capture;
    // A missing file logs an error and a file that parses to an array logs a warning; both give no
    // sprite.
    EXPECT_EQ(loadCostumeFile("missing.json", nullptr, kCostumeFps), nullptr);
    EXPECT_EQ(loadCostumeFile("list.json", nullptr, kCostumeFps), nullptr);
    EXPECT_EQ(capture.errors(), (Messages{"Failed to create GGDictionary from packed file missing.json ()"}));
    EXPECT_EQ(capture.warnings(), (Messages{"Animation file list.json is not an object."}));
}

TEST_F(AnimatedSpriteTest, TheCostumeCacheKeepsOneSpritePerFileAndNotesItsUse)
{
    putFile("guard.json", R"({"sheet": "hero", "animations": [{"name": "idle", "frames": ["a"]}]})");
    resetTotalGameTime();
    // Game time is 2 when guard is first loaded, which becomes its last use time.
    advanceTotalGameTime(2);
    GGAnimatedSprite* first = costumeNamed(text("guard"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->lastUseTime(), 2);
    EXPECT_EQ(first->defaultFps(), kCostumeFps);
    advanceTotalGameTime(3);
    // A second lookup returns the same sprite and moves its use time to 2 + 3 = 5.
    EXPECT_EQ(costumeNamed(text("guard")), first);
    EXPECT_EQ(first->lastUseTime(), 5);
    EXPECT_EQ(costumeCacheCount(), 1);
    {
        // The capture keeps the failed lookup's log out of the output, and the failed name adds
        // nothing to the cache.
        const LogCapture capture;
        EXPECT_EQ(costumeNamed(text("nobody")), nullptr);
    }
    EXPECT_EQ(costumeCacheCount(), 1);
    clearCostumeCache();
    EXPECT_EQ(costumeCacheCount(), 0);
    // The clock is reset so later tests do not see this test's game time.
    resetTotalGameTime();
}

} // namespace
