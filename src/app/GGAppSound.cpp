// Calls through the sound hooks, with sound off while none are installed.
#include "app/GGAppSound.h"

#include "app/GGAppState.h"
#include "core/GGLog.h"

void setSoundHooks(const GGSoundHooks& hooks) { g_app.sound = hooks; }

bool startSound(const char* masterBank)
{
    if (!g_app.sound.start) {
        logMessage("Sound: not initialised");
        return false;
    }
    return g_app.sound.start(masterBank);
}

void updateSound(float dt)
{
    if (g_app.sound.update)
        g_app.sound.update(dt);
}

void stopSound()
{
    if (g_app.sound.stop)
        g_app.sound.stop();
}

void resetSoundIds()
{
    if (g_app.sound.resetIds)
        g_app.sound.resetIds();
}
