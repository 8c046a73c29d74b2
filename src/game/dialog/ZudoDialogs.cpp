/*
 * Keeps at most one running dialog and drives it through its life. start splits the name, loads
 * the file, runs the file's "init" node the first time that file starts, calls the StartZudo
 * script callback and takes the first step. step and choose advance the dialog, and end drops it
 * before calling EndZudo. Any step or callback can run scripts that end or replace the dialog, so
 * each method holds its own reference and checks stillRunning before acting on a result. The free
 * functions reach the instance in the game state and return nothing, kZudoWait, false or -1 when
 * none is installed.
 */
#include "game/dialog/ZudoDialogs.h"

#include "core/GGLog.h"
#include "game/GameState.h"
#include "script/host/ScriptHost.h"

#include <memory>

namespace {

// A missing entity becomes a default Value, so the StartZudo callback always gets two arguments,
// for example when the dialog has no second party.
Mossy::Value tableOf(const Entity* entity) { return entity ? entity->table.get() : Mossy::Value(); }

} // namespace

ZudoDialogs::ZudoDialogs(Mossy::ScriptHost& host, std::unique_ptr<DialogServices> services)
    : m_env(host, std::move(services))
{
}

ZudoDialogs::~ZudoDialogs() { drop(); }

void ZudoDialogs::drop()
{
    if (m_dialog)
        m_dialog->abandon();
    m_dialog = nullptr;
}

int32_t ZudoDialogs::step()
{
    if (!m_dialog)
        return kZudoWait;
    // Scripts run by the step may end or replace the dialog; it stays alive
    // until the step is over.
    GGRef<Zudo> dialog = m_dialog;
    const int32_t result = dialog->step(m_env);
    // When the step's scripts replaced the dialog, the result belongs to the old one; kZudoWait
    // keeps the scene from ending the new one.
    return stillRunning(dialog) ? result : kZudoWait;
}

bool ZudoDialogs::start(Entity* first, Entity* second, GGString* fileAndNode)
{
    // Starting always drops any running dialog first, without EndZudo, even when the new one then
    // fails to load.
    drop();
    const std::string_view text = fileAndNode ? fileAndNode->view() : std::string_view();
    // "intro:meet" gives file "intro" and node "meet"; "intro" and "intro:" give node "start";
    // ":meet" gives an empty file name and node "start".
    const size_t colon = text.find(':');
    const std::string_view file = text.substr(0, colon);
    std::string_view node = colon == std::string_view::npos ? std::string_view() : text.substr(colon + 1);
    if (file.empty() || node.empty())
        node = "start";
    GGString* fileName = stringWithBytes(file.data(), static_cast<int32_t>(file.size()));
    GGRef<Zudo> dialog = GGRef<Zudo>::adopt(Zudo::load(first, second, fileName));
    if (!dialog)
        return false;
    // The node is checked before the dialog becomes the running one, so a missing node leaves no
    // dialog running.
    if (!dialog->hasNode(node)) {
        logError("Dialog Node '%s' not found.", std::string(node).c_str());
        return false;
    }
    m_dialog = dialog;
    // The set is keyed by file name, so "init" runs once per file for the life of the game state.
    const bool firstStart = g_game.startedDialogs.count(file) == 0;
    if (firstStart || node == "init") {
        // A file without an "init" node is still marked as started.
        if (dialog->jumpToNode("init"))
            dialog->step(m_env);
        g_game.startedDialogs.emplace(file);
        // Asking for "init" itself runs only that node; the dialog is then dropped without
        // StartZudo or EndZudo.
        if (node == "init") {
            if (stillRunning(dialog))
                drop();
            return true;
        }
    }
    // From here on, scripts the dialog runs may end or replace it.
    if (!stillRunning(dialog))
        return true;
    m_env.services().endHover();
    const Mossy::Value entities[] = {tableOf(first), tableOf(second)};
    m_env.callback(ScriptCallback::StartZudo, entities);
    if (!stillRunning(dialog))
        return true;
    dialog->jumpToNode(node);
    // A dialog that finishes on its very first step is ended at once, with EndZudo.
    if (dialog->step(m_env) == kZudoFinished && stillRunning(dialog))
        end();
    return true;
}

void ZudoDialogs::end()
{
    if (!m_dialog)
        return;
    // Taken out first, so that "_endZudo" may start the next dialog.
    drop();
    m_env.callback(ScriptCallback::EndZudo, {});
}

int32_t ZudoDialogs::choose(int32_t index)
{
    if (!m_dialog)
        return -1;
    GGRef<Zudo> dialog = m_dialog;
    const std::optional<int32_t> result = dialog->choose(m_env, index);
    // An empty result means there is no such choice.
    if (!result)
        return -1;
    // The step after a pick ends the dialog as a frame's step would.
    if (*result != kZudoWait && stillRunning(dialog))
        end();
    // The result is 0 even when the pick ended the dialog.
    return 0;
}

void installGameDialogs(Mossy::ScriptHost& host, std::unique_ptr<DialogServices> services)
{
    // Installing over earlier dialogs destroys them, which drops their running dialog without
    // EndZudo.
    g_game.dialogs = std::make_unique<ZudoDialogs>(host, std::move(services));
}

void removeGameDialogs() { g_game.dialogs.reset(); }

bool zudoRunning() { return g_game.dialogs && g_game.dialogs->running(); }

int32_t stepZudo() { return g_game.dialogs ? g_game.dialogs->step() : kZudoWait; }

bool startZudo(Entity* first, Entity* second, GGString* fileAndNode)
{
    return g_game.dialogs && g_game.dialogs->start(first, second, fileAndNode);
}

void endZudo()
{
    if (g_game.dialogs)
        g_game.dialogs->end();
}

int32_t zudoChoice(int32_t index) { return g_game.dialogs ? g_game.dialogs->choose(index) : -1; }
