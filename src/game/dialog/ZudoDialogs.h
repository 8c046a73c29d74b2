// The running dialog as the scene sees it (GameDialogs): at most one dialog
// at a time, started by name ("FILE" or "FILE:NODE"), stepped once a frame,
// picked from, ended. The scene installs it when it starts, with its script
// host and its services, and removes it when it stops.
#pragma once

#include "game/GameSeams.h"
#include "game/dialog/Zudo.h"

#include <string>
#include <unordered_set>

class ZudoDialogs final : public GameDialogs {
  public:
    ZudoDialogs(Mossy::ScriptHost& host, DialogServices services);
    ~ZudoDialogs() override;

    bool running() override { return static_cast<bool>(m_dialog); }
    int32_t step() override;
    bool start(Entity* first, Entity* second, GGString* fileAndNode) override;
    void end() override;
    int32_t choose(int32_t index) override;

    Zudo* dialog() const { return m_dialog.get(); }

  private:
    // Drops the running dialog without callbacks.
    void drop();
    // The dialog that ran a step or pick is no longer the running one when
    // its scripts ended or replaced it; its result then says nothing.
    bool stillRunning(const GGRef<Zudo>& dialog) const { return m_dialog.get() == dialog.get(); }

    DialogEnvironment m_env;
    GGRef<Zudo> m_dialog;
};

// Makes the dialogs the scene talks to (setGameDialogs), running scripts on
// HOST; the scene calls it when it starts and removeGameDialogs when it
// stops.
void installGameDialogs(Mossy::ScriptHost& host, DialogServices services);
void removeGameDialogs();
// Files started since the program started: their "init" node has run.
bool dialogFileStarted(std::string_view file);
// Forgets the started files and every once key (tests).
void resetDialogStarts();
