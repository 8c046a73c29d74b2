// The thread library the host registers right after the core library.
#pragma once

namespace Mossy {

class MossyVM;

// Registers the natives (nothing else: the host installs the console's
// script hooks itself, see ScriptHost::installConsoleHooks).
void registerThreadLibrary(MossyVM& vm);

} // namespace Mossy
