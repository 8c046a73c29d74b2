// The installed shell hooks.
#include "core/GGShellHooks.h"

namespace {

GGShellHooks g_shellHooks;

} // namespace

void setShellHooks(const GGShellHooks& hooks) { g_shellHooks = hooks; }

const GGShellHooks& shellHooks() { return g_shellHooks; }
