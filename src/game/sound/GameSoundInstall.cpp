// Where the sound layer meets the application shell (start, update, stop
// and the id reset of every start) and the game scene (its sound calls).
#include "app/GGAppSound.h"
#include "game/GameSeams.h"
#include "game/sound/GameSound.h"

namespace {

constexpr const char* kMasterGroup = "master";

class SceneSoundCalls final : public GameSoundCalls {
  public:
    void setVcaVolume(const char* vca, float volume) override { gameSound().setVCAVolume(vca, volume); }
    void setListener(GGPoint position) override { gameSound().setListener({position.x, position.y, 0}); }
    void pauseBus(const char* name, bool paused) override { gameSound().pauseGroup(name, paused); }
    void playEvent(const char* path) override { gameSound().playEvent(path); }
    void stopMasterBus() override { gameSound().stopGroup(kMasterGroup, GGStopMode::Immediate); }
    bool isPlaying(int32_t uid) override { return gameSound().isPlaying(uid); }
    void update() override { gameSound().updateSound(); }
};

SceneSoundCalls g_sceneSoundCalls;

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
    hooks.update = [](float) { gameSound().updateSound(); };
    hooks.stop = [] { gameSound().stopSoundSystem(); };
    hooks.resetIds = [] { gameSound().resetIds(); };
    setSoundHooks(hooks);
    setGameSoundCalls(&g_sceneSoundCalls);
}
