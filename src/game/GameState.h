// The mutable state of the game layer in one struct, so a test puts all of
// it back with one call. The types stay in their modules; this struct only
// owns one of each. Only the layer's own files (and its tests) include this
// header; other code goes through each module's functions (gameSound(),
// imageUI(), gameUI(), the dialog functions, gameScene()).
#pragma once

#include "core/GGDictionary.h"
#include "core/GGRef.h"
#include "game/GameSeams.h"
#include "game/dialog/Zudo.h"
#include "game/sound/GameSound.h"
#include "game/ui/ImageUI.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class GameScene;
class ZudoDialogs;
struct ZudoGrammar;

// A saved game read and checked, waiting for the next scene to boot and
// take it.
struct PendingRestore {
    int32_t slot = 0;
    GGRef<GGDictionary> state;
};

// --check-saves: the files found, the next one to restore, and whether any
// was broken.
struct SaveCheck {
    bool listed = false;
    std::vector<std::string> files;
    size_t next = 0;
    bool broken = false;
};

// Members are made in the order written and go in the reverse order. The
// scene's stop empties the UI and removes the dialogs, so at exit what is
// left (the sound layer, the once keys, the compiled patterns) holds no
// render or world object, whichever layer's state goes first.
struct GameState {
    GameState();
    ~GameState();
    GameState(const GameState&) = delete;
    GameState& operator=(const GameState&) = delete;

    // The sound layer. The engine's thread reaches it when an instance
    // stops, so it is made first and goes last.
    GameSound sound;
    // The UI images and buttons scripts make, and what the scene talks to:
    // the installed UI, or the quiet stand-in while ui is null.
    ImageUI imageUI;
    QuietUI quietUI;
    GameUI* ui = nullptr;
    // Dialogs: the once keys, the files whose "init" node has run since the
    // program started, the installed dialogs (null outside the scene's
    // start..stop) and the line patterns, compiled on the first parse.
    DialogMemory dialogMemory;
    std::set<std::string, std::less<>> startedDialogs;
    std::unique_ptr<ZudoDialogs> dialogs;
    std::unique_ptr<ZudoGrammar> dialogGrammar;
    // The running scene, or null outside start..stop.
    GameScene* scene = nullptr;
    // Carried from the scene that asked for a restore to the fresh one.
    std::optional<PendingRestore> pendingRestore;
    SaveCheck saveCheck;
};
extern GameState g_game;

// Removes the dialogs and the UI's images and script host, forgets every
// once key and started file, stops the sound layer with its ids and volume
// factors back at their first values, and forgets the scene. Tests call it
// once their autorelease pools are drained.
void resetGameState();
