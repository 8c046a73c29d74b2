// The debug overlay's context. Nothing draws an overlay yet, but its
// capture flags decide whether pointer and key events reach the game, so the
// context lives as long as the window.
#pragma once

struct SDL_Window;

void createOverlay(SDL_Window* window);
void destroyOverlay();
// False while there is no overlay.
bool overlayWantsMouse();
bool overlayWantsKeyboard();
