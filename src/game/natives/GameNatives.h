// The one ordered list of the game's natives. The scene registers the thread
// library, then the standard library, then this list, so a game native of
// the same name as a library one (the game's "inputState") replaces it.
#pragma once

namespace Mossy {
class MossyVM;
}

// Every family of the game's natives, in registration order.
void registerGameNatives(Mossy::MossyVM& vm);
