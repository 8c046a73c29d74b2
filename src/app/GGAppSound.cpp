// Calls through the sound hooks, with sound off while none are installed.
#include "app/GGAppSound.h"

#include "core/GGLog.h"

namespace {

GGSoundHooks g_sound;

} // namespace

void setSoundHooks(const GGSoundHooks& hooks) { g_sound = hooks; }

bool startSound(const char* masterBank)
{
    if (!g_sound.start) {
        logMessage("Sound: not initialised");
        return false;
    }
    return g_sound.start(masterBank);
}

void updateSound(float dt)
{
    if (g_sound.update)
        g_sound.update(dt);
}

void stopSound()
{
    if (g_sound.stop)
        g_sound.stop();
}
