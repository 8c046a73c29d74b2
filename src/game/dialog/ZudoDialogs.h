// The running dialog: at most one at a time, started by name ("FILE" or
// "FILE:NODE"), stepped once a frame, picked from, ended. The scene installs
// the dialogs when it starts, with its script host and its services, and
// removes them when it stops; the scene and the natives reach them through
// the free functions below, which without installed dialogs run nothing.
#pragma once

#include "game/dialog/Zudo.h"

#include <memory>

class ZudoDialogs final {
  public:
    ZudoDialogs(Mossy::ScriptHost& host, std::unique_ptr<DialogServices> services);
    ~ZudoDialogs();
    ZudoDialogs(const ZudoDialogs&) = delete;
    ZudoDialogs& operator=(const ZudoDialogs&) = delete;

    bool running() const { return static_cast<bool>(m_dialog); }
    int32_t step();
    bool start(Entity* first, Entity* second, GGString* fileAndNode);
    void end();
    int32_t choose(int32_t index);

  private:
    // Drops the running dialog without callbacks.
    void drop();
    // The dialog that ran a step or pick is no longer the running one when
    // its scripts ended or replaced it; its result then says nothing.
    bool stillRunning(const GGRef<Zudo>& dialog) const { return m_dialog.get() == dialog.get(); }

    DialogEnvironment m_env;
    GGRef<Zudo> m_dialog;
};

// Makes the dialogs, running scripts on HOST and asking SERVICES (which they
// keep until they are removed); the scene calls it when it starts and
// removeGameDialogs when it stops.
void installGameDialogs(Mossy::ScriptHost& host, std::unique_ptr<DialogServices> services);
void removeGameDialogs();

// Whether a dialog runs.
bool zudoRunning();
// One step of the running dialog; non-zero means it is over and the scene
// ends it.
int32_t stepZudo();
// Starts FILE (or "FILE:NODE") between the two entities (the second may be
// null); false after reporting why it could not start, and false without
// installed dialogs.
bool startZudo(Entity* first, Entity* second, GGString* fileAndNode);
// Ends the running dialog with "_endZudo"; nothing when none runs.
void endZudo();
// The player picked choice INDEX of the shown choices: 0, or -1 when there
// is no dialog or no such choice.
int32_t zudoChoice(int32_t index);
