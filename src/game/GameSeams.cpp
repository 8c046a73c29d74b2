// The quiet stand-ins the scene talks to until a module installs itself.
#include "game/GameSeams.h"

namespace {

class NoUI final : public GameUI {
  public:
    void update(float) override {}
    void draw() override {}
    int32_t buttonAt(GGPoint) override { return 0; }
    void buttonCentres(std::vector<GGPoint>&) override {}
    void sendButtonEvent(int32_t, int32_t, GGPoint, int32_t) override {}
    void refreshButtonHover(GGPoint, ButtonPointer& pointer) override { pointer.hovered = 0; }
    void deleteImage(int32_t) override {}
    bool imageExists(int32_t) override { return false; }
    void clear() override {}
};

class NoDialogs final : public GameDialogs {
  public:
    bool running() override { return false; }
    int32_t step() override { return 1; }
    bool start(Entity*, Entity*, GGString*) override { return false; }
    void end() override {}
    int32_t choose(int32_t) override { return -1; }
};

class NoSound final : public GameSoundCalls {
  public:
    void setVcaVolume(const char*, float) override {}
    void setListener(GGPoint) override {}
    void pauseBus(const char*, bool) override {}
    void playEvent(const char*) override {}
    void stopMasterBus() override {}
    bool isPlaying(int32_t) override { return false; }
    void update() override {}
};

NoUI g_noUI;
NoDialogs g_noDialogs;
NoSound g_noSound;

struct GameSeams {
    GameUI* ui = &g_noUI;
    GameDialogs* dialogs = &g_noDialogs;
    GameSoundCalls* sound = &g_noSound;
};
GameSeams g_seams;

} // namespace

void setGameUI(GameUI* ui) { g_seams.ui = ui ? ui : &g_noUI; }
void setGameDialogs(GameDialogs* dialogs) { g_seams.dialogs = dialogs ? dialogs : &g_noDialogs; }
void setGameSoundCalls(GameSoundCalls* sound) { g_seams.sound = sound ? sound : &g_noSound; }
GameUI& gameUI() { return *g_seams.ui; }
GameDialogs& gameDialogs() { return *g_seams.dialogs; }
GameSoundCalls& gameSoundCalls() { return *g_seams.sound; }
