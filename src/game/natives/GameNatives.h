// The one ordered list of the game's natives. The scene registers the thread
// library, then the standard library, then this list, so a game native of
// the same name as a library one (the game's "inputState") replaces it.
#pragma once

#include <string>

namespace Mossy {
class MossyVM;
}

// Every family of the game's natives, in registration order.
void registerGameNatives(Mossy::MossyVM& vm);
// What the game's machine gets: the thread library, the standard library,
// then the game's natives. The scene's start and `velmora --natives` both
// call it, so the list a tool prints is the one the game runs with.
void registerEveryGameNative(Mossy::MossyVM& vm);
// One line per registered native, in registration order:
// NAME<TAB>MIN<TAB>MAX<TAB>USAGE, USAGE being the text entered under the
// native's usage key, or "-" for none.
std::string nativeListing(const Mossy::MossyVM& vm);
