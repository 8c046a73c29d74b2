// The debug overlay's context, which lives as long as the window: its
// capture flags decide whether pointer and key events reach the game, and
// while a debug window is shown it is fed a frame and drawn every frame.
#pragma once

struct SDL_Window;

void createOverlay(SDL_Window* window);
void destroyOverlay();
// False while there is no overlay.
bool overlayWantsMouse();
bool overlayWantsKeyboard();
// True while any debug tool window is switched on ("show").
bool overlayShown();
// One overlay frame over the window: the font atlas made on first use,
// the frame begun, built and drawn. Nothing while the overlay is not shown.
void drawOverlay();
