// The dialog natives: startZudo, endZudo and zudoChoice, over the running
// dialog of the dialog module.
#pragma once

namespace Mossy {
class MossyVM;
}

void registerDialogNatives(Mossy::MossyVM& vm);
