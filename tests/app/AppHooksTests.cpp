// The hooks the application installs in lower layers.
#include "../render/SpriteSheetTestFiles.h"
#include "app/GGAppHooks.h"
#include "script/lib/MossyStandardLibrary.h"

#include <gtest/gtest.h>

namespace {

using AppHooks = RenderWorld;

TEST_F(AppHooks, AssetCheckFindsFramesOfSpriteSheets)
{
    putPNG("Props.png", 8, 4);
    putFile("Props.json", R"({"frames": {"key": {"frame": {"x":0,"y":0,"w":4,"h":4},
                              "sourceSize": {"w":4,"h":4}}}, "meta": {"version": "1.0"}})");
    installScriptAssetHooks();
    const struct {
        const char* name;
        bool exists;
    } cases[] = {
        {"Props:key", true}, {"Props:door", false},  {"Nothing:key", false},
        {"Props", false},    {"Props:key:x", false}, {":key", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Mossy::sheetFrameExists(c.name), c.exists) << c.name;
    Mossy::setSheetFrameHook(nullptr);
    EXPECT_FALSE(Mossy::sheetFrameExists("Props:key")) << "without the hook no sheet frame exists";
}

} // namespace
