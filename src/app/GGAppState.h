// The mutable state of the application layer in one struct, so a test puts
// all of it back with one call. The application object itself keeps its own
// name (g_application, in GGBaseApp.cpp). Only the layer's own files (and its
// tests) include this header; other layers go through each file's accessors.
#pragma once

#include "app/GGAppSound.h"
#include "app/GGBaseApp.h"
#include "app/GGLetterbox.h"
#include "app/GGSettings.h"
#include "app/GGTiming.h"
#include "render/GGOverlayRenderer.h"

#include <array>
#include <cstdint>
#include <memory>

// The window, the game screen inside it and the letterbox between them.
struct GGScreenGeometry {
    GGPoint windowSize{320, 240};
    GGPoint screenSize{320, 240};
    GGInsets insets;
    GGRect letterbox{0, 0, 320, 240};
    float textScreenScaling = 1;
};

struct GGAppState {
    Settings settings;
    GGScreenGeometry geometry;
    GGAppVersion version;
    GGSoundHooks sound;
    // Timing: where the counter comes from, the stack of start marks and the
    // sample rings of the performance window.
    GGCounterSource counter;
    std::array<uint64_t, kTimerMarks> marks{};
    int markDepth = 0;
    std::array<GGSampleRing, kSampleRingCount> rings = makeSampleRings();
    // Draws the debug overlay; made with the overlay context, gone with it.
    std::unique_ptr<GGOverlayRenderer> overlayRenderer;
};
extern GGAppState g_app;

// Everything but the settings back as at start-up (tests).
void resetAppState();
