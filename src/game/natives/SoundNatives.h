// The sound natives: definitions and banks, playing, stopping and pausing,
// instance volumes and parameters, the volume categories and the listener.
#pragma once

namespace Mossy {
class MossyVM;
}

void registerSoundNatives(Mossy::MossyVM& vm);
