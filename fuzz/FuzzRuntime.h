// The quiet runtime a fuzz target starts with: reports of bad input are
// swallowed (they would bury libFuzzer's own output) and the calling
// thread's pool stack exists before the first input.
#pragma once

#include "core/GGAutoreleasePool.h"
#include "core/GGLog.h"

inline int suppressFuzzReport(const char*) { return 1; }

inline void startQuietFuzzRuntime()
{
    GGLogHooks hooks;
    hooks.warningRaised = suppressFuzzReport;
    hooks.errorRaised = suppressFuzzReport;
    setLogHooks(hooks);
    ensurePoolStack();
    currentPool();
}
