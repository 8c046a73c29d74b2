// The application layer's state and its reset.
#include "app/GGAppState.h"

GGAppState g_app;

// The settings are a counted object, which cannot be assigned; start-up fills
// them from the preferences with loadSettings, and so do the tests that read
// them.
void resetAppState()
{
    g_app.geometry = {};
    g_app.version = {};
    g_app.sound = {};
    g_app.counter = {};
    g_app.marks = {};
    g_app.markDepth = 0;
    g_app.rings = makeSampleRings();
}
