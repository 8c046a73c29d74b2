// Where the sound layer meets the application shell: start, update, stop
// and the id reset of every start.
#include "app/GGAppSound.h"
#include "game/sound/GameSound.h"

namespace {

bool startWithBank(const char* masterBank)
{
    GameSound& sound = gameSound();
    return sound.startSound() && sound.loadBank(masterBank, GGBankLoading::Streamed) == 0;
}

} // namespace

void installGameSound()
{
    GGSoundHooks hooks;
    hooks.start = startWithBank;
    hooks.update = [](float dt) { gameSound().updateSound(dt); };
    hooks.stop = [] { gameSound().stopSoundSystem(); };
    hooks.resetIds = [] { gameSound().resetIds(); };
    setSoundHooks(hooks);
}
