// The sound engine as the application starts, updates and stops it. The
// engine itself comes with the game layer and installs these hooks; until
// then sound stays off and starting it reports that it is not initialised.
#pragma once

struct GGSoundHooks {
    // Starts the engine and loads the named master bank; false when either
    // fails.
    bool (*start)(const char* masterBank) = nullptr;
    void (*update)(float dt) = nullptr;
    // Safe to call when the engine never started or already stopped.
    void (*stop)() = nullptr;
    // Puts the sound ids and playing-sound uids back at the start of their
    // ranges; every start of the game does it before sound starts.
    void (*resetIds)() = nullptr;
};
void setSoundHooks(const GGSoundHooks& hooks);

bool startSound(const char* masterBank);
void updateSound(float dt);
void stopSound();
void resetSoundIds();
