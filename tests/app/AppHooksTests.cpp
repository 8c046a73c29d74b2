// The hooks the application installs in lower layers.
#include "../render/SpriteSheetTestFiles.h"
#include "app/GGAppHooks.h"
#include "script/host/ScriptHost.h"

#include <gtest/gtest.h>

namespace {

using AppHooks = RenderWorld;

TEST_F(AppHooks, AssetCheckFindsFramesOfSpriteSheets)
{
    putPNG("Props.png", 8, 4);
    putFile("Props.json", R"({"frames": {"key": {"frame": {"x":0,"y":0,"w":4,"h":4},
                              "sourceSize": {"w":4,"h":4}}}, "meta": {"version": "1.0"}})");
    // Installs the default sheet-frame check that each ScriptHost created afterwards copies into
    // its hooks.
    installScriptAssetHooks();
    Mossy::ScriptHost host(0);
    // A name passes only as exactly one sheet and one frame that both exist; a missing frame,
    // missing sheet, no colon, an extra part or an empty sheet name all fail.
    const struct {
        const char* name;
        bool exists;
    } cases[] = {
        {"Props:key", true}, {"Props:door", false},  {"Nothing:key", false},
        {"Props", false},    {"Props:key:x", false}, {":key", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(host.hooks().sheetFrame(c.name), c.exists) << c.name;
    // Clearing the default affects only hosts made afterwards; host keeps its copy.
    Mossy::setDefaultSheetFrameHook(nullptr);
    EXPECT_FALSE(Mossy::ScriptHost(0).hooks().sheetFrame)
        << "without the default a new host has no sheet check";
    EXPECT_TRUE(host.hooks().sheetFrame) << "a host keeps the check it copied";
}

} // namespace
