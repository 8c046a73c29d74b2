// The entity family of the game's natives: actors and objects made, placed,
// walked, turned, dressed, lit, tweened and made to speak by scripts.
#pragma once

namespace Mossy {
class MossyVM;
}

void registerEntityNatives(Mossy::MossyVM& vm);
