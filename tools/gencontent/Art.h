// The pictures of the sample game "The Keeper's Light": three rooms with
// their parallax layers and objects, the two actors' costumes, and the UI
// sheet. Each function fills sheet builders; Content.cpp writes them.
#pragma once

#include "SheetBuilder.h"

#include <string>

namespace gencontent {

// Room sheets: backgrounds, layers and object frames, in room pixels
// (the rooms are shown at room scale 2).
void drawQuay(SheetBuilder& sheet);
void drawTower(SheetBuilder& sheet);
void drawLamp(SheetBuilder& sheet);

// An actor's frames, named PREFIX_body_FACING_N, PREFIX_head_FACING and
// PREFIX_mouth_FACING_N (FACING front, right, back; the engine mirrors
// right for left).
struct ActorLook {
    Rgba coat, trousers, skin, hair, accent;
    bool beard = false;
    bool hat = false;
};
void drawActor(SheetBuilder& sheet, const std::string& prefix, const ActorLook& look);
// The costume file (engine animation layout) that goes with drawActor's
// frames in the sheet of the same name.
std::string costumeJson(const std::string& sheet, const std::string& prefix);

// GameSheet: the cursor, the inventory bar, slots, item icons and buttons,
// in screen pixels.
void drawInterface(SheetBuilder& sheet);

} // namespace gencontent
