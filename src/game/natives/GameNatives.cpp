// The registration order is part of what scripts and tools see (`velmora
// --natives` lists it), so it is spelled out here once, a family a line:
// the waits with gameprop, getuserdata and quitgame; images and buttons;
// sound; game state (with fonts, dialogs and analytics); rooms and camera;
// entities.
#include "game/natives/GameNatives.h"

#include "game/natives/DialogNatives.h"
#include "game/natives/EntityNatives.h"
#include "game/natives/GameStateNatives.h"
#include "game/natives/ImageNatives.h"
#include "game/natives/RoomNatives.h"
#include "game/natives/SoundNatives.h"
#include "game/natives/WaitNatives.h"
#include "script/MossyVM.h"

void registerGameNatives(Mossy::MossyVM& vm)
{
    registerWaitNatives(vm);
    registerImageNatives(vm);
    registerSoundNatives(vm);
    registerGameStateNatives(vm);
    registerDialogNatives(vm);
    registerRoomNatives(vm);
    registerEntityNatives(vm);
}
