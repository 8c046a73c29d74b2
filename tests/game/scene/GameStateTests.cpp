// One reset puts the game layer back: the scene is forgotten, the UI and the
// dialogs are gone until the scene installs them again, image ids and the
// scripts' volume factors start over.
#include "game/GameState.h"

#include "LogCapture.h"
#include "core/GGAutoreleasePool.h"
#include "game/GameScene.h"
#include "game/GameSceneWorld.h"
#include "game/dialog/ZudoDialogs.h"
#include "render/GGRenderNode.h"
#include "render/GGRenderState.h"
#include "script/host/ScriptHost.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(GameState, OneResetPutsTheLayerBackAsAtStartUp)
{
    GGAutoreleasePool pool;
    Mossy::ScriptHost host(0);
    const GGRef<GameScene> scene = GGRef<GameScene>::adopt(GameScene::make());
    setGameScenePointer(scene.get());
    installGameUI(host, nullptr);
    installGameDialogs(host, std::make_unique<DialogServices>());
    const GGRef<GGRenderNode> node = GGRef<GGRenderNode>::adopt(GGRenderNode::make());
    const int32_t first = imageUI().addImage(node.get(), {});
    ASSERT_TRUE(gameUI().imageExists(first));
    EXPECT_NE(imageUI().addImage(node.get(), {}), first);
    gameSound().setFactor(GGVolumeCategory::Music, 0.5f);

    resetGameState();

    EXPECT_EQ(gameScene(), nullptr);
    EXPECT_TRUE(imageUI().images().empty());
    const int32_t again = imageUI().addImage(node.get(), {});
    EXPECT_EQ(again, first) << "image ids start over";
    EXPECT_FALSE(gameUI().imageExists(again)) << "the scene sees no UI until one is installed";
    LogCapture log;
    EXPECT_FALSE(startZudo(nullptr, nullptr, stringWithText("talk")));
    EXPECT_TRUE(log.errors().empty()) << "without dialogs no file is even looked for";
    EXPECT_FLOAT_EQ(gameSound().factor(GGVolumeCategory::Music), 1.0f);

    resetGameState();
    resetRenderState();
}

} // namespace
