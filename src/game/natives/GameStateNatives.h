// The game-state family: keys and input state, the overlay colours,
// dialogs, cutscenes, pause and freeze, quitting, fullscreen, the language,
// ids to rooms and entities, directions, analytics and the font natives.
#pragma once

namespace Mossy {
class MossyVM;
}

void registerGameStateNatives(Mossy::MossyVM& vm);
