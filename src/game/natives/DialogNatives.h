// The dialog natives: startZudo, endZudo and zudoChoice, over the running
// dialog the scene reaches through gameDialogs().
#pragma once

namespace Mossy {
class MossyVM;
}

void registerDialogNatives(Mossy::MossyVM& vm);
