// The scene's UI seam: the installed UI, or the quiet stand-in when none is.
#include "game/GameSeams.h"

#include "game/GameState.h"

void setGameUI(GameUI* ui) { g_game.ui = ui; }
GameUI& gameUI() { return g_game.ui ? *g_game.ui : g_game.quietUI; }
