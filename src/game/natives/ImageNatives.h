// The image and button natives: scripts make UI images (sheet frames,
// texture files, text), move, scale, tint, sort, parent and animate them,
// and make buttons whose code gets the pointer events. They work on the
// process-wide UI list of game/ui/ImageUI.h.
#pragma once

namespace Mossy {
class MossyVM;
}

void registerImageNatives(Mossy::MossyVM& vm);
