// Services of the application shell that core code asks for: leaving
// fullscreen before a fatal report, halting the game at a script position,
// reading the clipboard. The application installs them at start-up; unset
// hooks do nothing (and the clipboard reads as empty).
#pragma once

class GGString;

struct GGShellHooks {
    void (*setFullscreen)(bool on) = nullptr;
    // Halts the game at a script position; file is null when there is none.
    void (*haltAt)(const char* file, int line) = nullptr;
    // The clipboard's text (autoreleased), or null.
    GGString* (*clipboardText)() = nullptr;
};

void setShellHooks(const GGShellHooks& hooks);
const GGShellHooks& shellHooks();
