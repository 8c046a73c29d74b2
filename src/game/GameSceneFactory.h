// The executable's way to make the game scene without seeing the game's
// headers (whose names would clash with the shell's).
#pragma once

class GGBaseScene;

// A fresh +1 game scene.
GGBaseScene* makeGameScene();
