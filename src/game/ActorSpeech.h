// Who may start a new line: the one rule the sayLine native and the dialogs
// share, so a line from a script and a line from a dialog script are shown
// for the same actors.
#pragma once

#include "world/Entity.h"
#include "world/Room.h"

// Only an actor in the room on screen says a new line. One elsewhere says
// nothing and keeps even the line it was saying: its lines would be shown
// over a room it is not in.
inline bool speaksInCurrentRoom(const Entity& speaker)
{
    return speaker.room && speaker.room.get() == currentRoom();
}
