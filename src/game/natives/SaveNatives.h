// The saved-game natives: saving and loading a slot at the end of the
// frame, the slot list, deleting a slot and a slot's thumbnail as a UI
// image. A family of their own, registered after every other family, so
// the older natives keep their places in the registration order.
#pragma once

namespace Mossy {
class MossyVM;
}

void registerSaveNatives(Mossy::MossyVM& vm);
