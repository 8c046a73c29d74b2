// The game layer's state and its reset.
#include "game/GameState.h"

#include "game/dialog/ZudoDialogs.h"
#include "game/dialog/ZudoGrammar.h"

GameState g_game;

// Defined here, where the dialogs and the patterns are complete types.
GameState::GameState() = default;
GameState::~GameState() = default;

// The running dialog goes before the UI and both before the sound layer,
// the order of the scene's stop and the shell's shutdown.
void resetGameState()
{
    removeGameDialogs();
    uninstallGameUI();
    g_game.dialogMemory = {};
    g_game.startedDialogs.clear();
    g_game.dialogGrammar.reset();
    g_game.scene = nullptr;
    g_game.pendingRestore.reset();
    g_game.saveCheck = {};
    g_game.sound.stopSoundSystem();
    g_game.sound.resetIds();
    g_game.sound.resetFactors();
}
