// The total-time clock. Single precision on purpose: scripts and saved
// timings have always seen the float value.
#include "core/GGClock.h"

namespace {
float g_totalTime = 0;
}

float totalGameTime() { return g_totalTime; }
void advanceTotalGameTime(float dt) { g_totalTime += dt; }
void resetTotalGameTime() { g_totalTime = 0; }
