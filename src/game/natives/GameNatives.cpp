// The registration order is part of what scripts and tools see (`velmora
// --natives` lists it), so it is spelled out here once, a family a line:
// the waits with gameprop, getuserdata and quitgame; images and buttons;
// sound; game state (with fonts, dialogs and analytics); rooms and camera;
// entities; saved games.
#include "game/natives/GameNatives.h"

#include "game/natives/EntityNatives.h"
#include "game/natives/GameStateNatives.h"
#include "game/natives/ImageNatives.h"
#include "game/natives/RoomNatives.h"
#include "game/natives/SaveNatives.h"
#include "game/natives/SoundNatives.h"
#include "game/natives/WaitNatives.h"
#include "script/MossyUsage.h"
#include "script/MossyVM.h"
#include "script/lib/MossyStandardLibrary.h"
#include "script/lib/MossyThreadLibrary.h"

void registerGameNatives(Mossy::MossyVM& vm)
{
    registerWaitNatives(vm);
    registerImageNatives(vm);
    registerSoundNatives(vm);
    registerGameStateNatives(vm);
    registerRoomNatives(vm);
    registerEntityNatives(vm);
    registerSaveNatives(vm);
}

void registerEveryGameNative(Mossy::MossyVM& vm)
{
    Mossy::registerThreadLibrary(vm);
    Mossy::registerStandardLibrary(vm);
    registerGameNatives(vm);
}

std::string nativeListing(const Mossy::MossyVM& vm)
{
    std::string listing;
    for (int32_t index = 0; index < vm.nativeCount(); ++index) {
        const Mossy::NativeFunction* native = vm.native(index);
        const char* usage = native->usageKey ? Mossy::usageFor(native->usageKey) : nullptr;
        listing += native->name;
        listing += '\t' + std::to_string(native->minArgs) + '\t' + std::to_string(native->maxArgs) + '\t';
        listing += usage ? usage : "-";
        listing += '\n';
    }
    return listing;
}
