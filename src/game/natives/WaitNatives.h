// The game's waits (sound, input, talking, walking, dialog, animation) with
// gameprop, getuserdata and quitgame: the first family of the game's
// natives. A wait stores its condition in the calling thread's record; the
// scene's wait hook asks gameWaitHolds every frame.
#pragma once

namespace Mossy {
class MossyVM;
struct ThreadRecord;
} // namespace Mossy

// The condition codes the waits store in a record.
enum GameWaitType : int {
    kWaitSound = 100,
    kWaitInputOff = 101,
    kWaitTalking = 102,
    kWaitWalking = 103,
    kWaitDialog = 104,
    kWaitAnimating = 105,
};

// The name a waiting record shows for its condition, or null for a code
// that is not a game wait.
const char* gameWaitName(int waitType);

// Non-zero while the record's game wait holds. A wait that is over lets go
// of the entity it held.
int gameWaitHolds(Mossy::ThreadRecord& record);

void registerWaitNatives(Mossy::MossyVM& vm);
