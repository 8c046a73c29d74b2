// Saved games in the scene: what a save holds besides the world (camera,
// input, run state, game time, the selected actor, looping sounds), saving
// and loading at the end of a frame, autosave, and the restore into a
// freshly booted scene that loadGame, --load and --check-saves share. A
// load always boots the game again first, so nothing of the running game
// (threads, a room's entry half done, keys a script added since) leaks into
// the restored one.
#include "game/GameScene.h"

#include "app/GGAppAccess.h"
#include "app/GGLetterbox.h"
#include "app/GGSettingsPrefs.h"
#include "core/GGArray.h"
#include "core/GGData.h"
#include "core/GGDictionary.h"
#include "core/GGFormat.h"
#include "core/GGGeometryObjects.h"
#include "core/GGJson.h"
#include "core/GGLog.h"
#include "core/GGNumber.h"
#include "core/GGRandom.h"
#include "core/GGString.h"
#include "game/GameSceneWorld.h"
#include "game/GameState.h"
#include "game/dialog/ZudoDialogs.h"
#include "game/save/GameSaves.h"
#include "game/sound/GameSound.h"
#include "render/GGGraphicsContext.h"
#include "render/GGGraphicsRenderer.h"
#include "script/host/ScriptHost.h"
#include "world/Entity.h"
#include "world/Room.h"
#include "world/WorldSave.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>

namespace {

// "autosaveMinutes": minutes of play between autosaves; 0 is off.
constexpr GGPreference<float> kPrefAutosaveMinutes{"autosaveMinutes", 0.0f};
// Saves and loads are only requested during a frame and carried out in frameDrawn. requestSave
// stores m_pendingSave. requestLoad checks the file, parks its state in g_game.pendingRestore and
// sets m_pendingLoad, which leads to a restart. On the new start, prepareRestore decides before
// _main whether a restore is pending, and restorePendingSave applies it through restoreState.
// captureState and restoreState mirror each other over one dictionary with version, scene, world,
// script, sound and dialogs entries. --check-saves checks one file per restart, keeping its
// progress in g_game.saveCheck, and m_checkDone makes the next drawn frame restart again or quit
// with the result.
constexpr const char* kAutosaveTitle = "Autosave";
// Bumped when the state's layout changes in a way older engines cannot read.
constexpr int32_t kStateVersion = 1;

// Elapsed time in fractional milliseconds on the steady clock, so changes to the wall clock do not
// skew the logged timings.
double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// A negative preference counts as 0, which turns autosave off.
float readMinutes()
{
    const float minutes = readPreference(kPrefAutosaveMinutes);
    return minutes > 0 ? minutes : 0;
}

// A null entity gives null, so the caller leaves the field out of the record and restore later
// gets null back from entityNamedIn.
GGString* entityKey(const Entity* entity)
{
    return entity ? stringWithText(entityBindingKey(*entity).c_str()) : nullptr;
}

// A missing field gives null without any lookup.
Entity* entityNamedIn(const GGDictionary* record, const char* field)
{
    const GGString* key = record->getString(field, nullptr);
    return key ? entityForKey(key->view()) : nullptr;
}

// Each playing loop becomes one record. Volume and position are written only when set, so
// restartSounds can tell an absent volume from a stored one. Scope is stored as 1 for local and 0
// otherwise.
GGArray* soundArray()
{
    GGArray* out = array();
    for (const PlayingLoop& loop : gameSound().playingLoops()) {
        GGDictionary* record = dictionary();
        record->setInt("uid", loop.uid);
        record->setObject("path", stringWithText(loop.path.c_str()));
        if (loop.volume)
            record->setFloat("volume", *loop.volume);
        if (loop.position) {
            GGArray* at = array();
            for (float part : {loop.position->x, loop.position->y, loop.position->z})
                at->append(numberWithFloat(part));
            record->setObject("at", at);
        }
        GGDictionary* parameters = dictionary();
        for (const auto& [name, value] : loop.parameters)
            parameters->setFloat(name.c_str(), value);
        record->setObject("parameters", parameters);
        record->setInt("local", loop.scope == SoundScope::Local ? 1 : 0);
        out->append(record);
    }
    return out;
}

// The dialogs' memory: the "once" choices taken and the files whose init
// node ran. Both are story state: an old save must not inherit the choices
// of the session that loads it.
GGDictionary* dialogMemoryRecord()
{
    GGDictionary* record = dictionary();
    GGDictionary* once = dictionary();
    for (const auto& [key, value] : g_game.dialogMemory.once)
        once->setInt(key.c_str(), value);
    record->setObject("once", once);
    GGArray* started = array();
    for (const std::string& name : g_game.startedDialogs)
        started->append(stringWithText(name.c_str()));
    record->setObject("started", started);
    return record;
}

void restoreDialogMemory(const GGDictionary* record)
{
    // The memory is cleared first, so a save with no dialogs record restores with no choices taken
    // and no dialogs started, instead of keeping the current session's. Entries that are not
    // numbers or strings are skipped.
    g_game.dialogMemory = {};
    g_game.startedDialogs.clear();
    if (!record)
        return;
    if (const GGDictionary* once = record->getDictionary("once", nullptr)) {
        for (const auto& entry : *once) {
            if (const GGNumber* number = asNumber(entry.value.get()))
                g_game.dialogMemory.once.emplace(std::string(entry.key->view()), number->intValue());
        }
    }
    if (const GGArray* started = record->getArray("started", nullptr)) {
        for (GGObject* name : *started) {
            if (const GGString* text = asString(name))
                g_game.startedDialogs.emplace(text->view());
        }
    }
}

void restartSounds(const GGArray* sounds)
{
    // Records without a path are skipped. A missing volume stays unset, an "at" array whose length
    // is not 3 leaves no position, and any part of it that is not a number becomes 0.
    for (int32_t i = 0; sounds && i < sounds->count(); ++i) {
        const GGDictionary* record = asDictionary(sounds->objectAt(i));
        const GGString* path = record ? record->getString("path", nullptr) : nullptr;
        if (!path)
            continue;
        PlayingLoop loop{.uid = record->getInt("uid", 0), .path = std::string(path->view())};
        if (record->objectFor("volume"))
            loop.volume = record->getFloat("volume", 1);
        if (const GGArray* at = record->getArray("at", nullptr); at && at->count() == 3) {
            float parts[3] = {};
            for (int32_t j = 0; j < 3; ++j) {
                const GGNumber* number = asNumber(at->objectAt(j));
                parts[j] = number ? number->floatValue() : 0;
            }
            loop.position = GGSoundVector{parts[0], parts[1], parts[2]};
        }
        if (const GGDictionary* parameters = record->getDictionary("parameters", nullptr)) {
            for (const auto& entry : *parameters) {
                if (const GGNumber* number = asNumber(entry.value.get()))
                    loop.parameters.emplace_back(std::string(entry.key->view()), number->floatValue());
            }
        }
        loop.scope = record->getInt("local", 0) != 0 ? SoundScope::Local : SoundScope::Global;
        gameSound().restartLoop(loop);
    }
}

void addProblems(std::vector<std::string>* problems, const char* what, const std::vector<std::string>& names)
{
    // Each list becomes one line: "missing rooms:" with names a and b gives "missing rooms: a, b".
    // The line is always logged and is added to problems only when that pointer is set.
    if (names.empty())
        return;
    std::string line = what;
    for (size_t i = 0; i < names.size(); ++i)
        line += (i == 0 ? " " : ", ") + names[i];
    logWarning("Restoring the saved game: %s", line.c_str());
    if (problems)
        problems->push_back(std::move(line));
}

// The .sav files of a folder in name order, so a report is the same on
// every machine; nothing, with the reason, when the folder cannot be read.
std::vector<std::string> saveFilesIn(const std::string& folder, std::string* problem)
{
    std::vector<std::string> files;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) {
        *problem = error.message();
        return files;
    }
    for (const auto& entry : entries) {
        // An entry whose type cannot be read counts as not a regular file and is skipped. The
        // extension must match ".sav" exactly, including case.
        if (entry.is_regular_file(error) && entry.path().extension() == ".sav")
            files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

void reportCheck(const std::string& file, const std::vector<std::string>& problems)
{
    // Each file gets one tab-separated line on stdout, such as "a.sav\tbroken: missing rooms: x;
    // missing costumes: y". Any problem marks the whole check broken, which becomes exit status 1
    // when the check ends.
    if (problems.empty()) {
        std::printf("%s\tok\n", file.c_str());
    } else {
        std::string reason;
        for (const std::string& problem : problems)
            reason += (reason.empty() ? "" : "; ") + problem;
        std::printf("%s\tbroken: %s\n", file.c_str(), reason.c_str());
        g_game.saveCheck.broken = true;
    }
    // The line is flushed at once, so it is out before the restart or quit that follows.
    std::fflush(stdout);
}

} // namespace

// The identity comes from the script root table, or from a null table before the game has started.
// Every read and slot check compares a save's header against it.
std::string GameScene::saveIdentity() { return gameIdentity(m_host ? m_host->vm().rootTable() : nullptr); }

// An empty string means saving is allowed. When more than one reason applies, the first in this
// order is returned. Autosave also waits until this is empty.
std::string GameScene::saveRefusal() const
{
    if (inCutscene())
        return "a cutscene is running";
    if (zudoRunning())
        return "a dialog is running";
    if (!m_host)
        return "the game has not started";
    return {};
}

int32_t GameScene::requestSave(int32_t slot, std::string title)
{
    if (!validSaveSlot(slot)) {
        logWarning("saveGame: slot %d is not a slot (0 to %d)", slot, kSaveSlotCount - 1);
        return 0;
    }
    if (const std::string refusal = saveRefusal(); !refusal.empty()) {
        logWarning("saveGame: not now, %s", refusal.c_str());
        return 0;
    }
    if (const std::string kept = slotKept(slot); !kept.empty()) {
        logWarning("saveGame: slot %d holds a save the engine never writes over: %s", slot, kept.c_str());
        return 0;
    }
    // A title the file cannot hold is cut, at a character's start.
    if (title.size() > kSaveTitleMaxBytes) {
        size_t end = kSaveTitleMaxBytes;
        // Steps back over UTF-8 continuation bytes (10xxxxxx). If the limit falls on the second
        // byte of a two-byte character, end moves to that character's first byte, so the whole
        // character is dropped.
        while (end > 0 && (static_cast<unsigned char>(title[end]) & 0xC0) == 0x80)
            --end;
        title.resize(end);
    }
    // The write waits for frameDrawn, so the thumbnail is read from a drawn frame. Returning 1
    // only means the request was accepted.
    m_pendingSave = {slot, std::move(title)};
    return 1;
}

int32_t GameScene::requestLoad(int32_t slot)
{
    if (!validSaveSlot(slot)) {
        logWarning("loadGame: slot %d is not a slot (0 to %d)", slot, kSaveSlotCount - 1);
        return 0;
    }
    std::string reason;
    // The file is read and checked now, so a bad slot fails at once with 0. The checked state then
    // waits in g_game.pendingRestore, which outlives the restart that frameDrawn requests.
    std::optional<CheckedSave> save = readCheckedSave(saveSlotPath(slot), saveIdentity(), &reason);
    if (!save) {
        logWarning("loadGame: slot %d can't be loaded: %s", slot, reason.c_str());
        return 0;
    }
    g_game.pendingRestore = PendingRestore{slot, std::move(save->state)};
    m_pendingLoad = slot;
    return 1;
}

GGDictionary* GameScene::captureSceneState()
{
    GGDictionary* scene = dictionary();
    scene->setFloat("gameTime", static_cast<float>(m_gameTime));
    scene->setPoint("camera", m_cameraPosition);
    scene->setPoint("cameraTarget", m_cameraTarget);
    scene->setFloat("zoom", m_cameraZoom);
    if (GGString* followed = entityKey(m_followed.get()))
        scene->setObject("follow", followed);
    if (GGString* selected = entityKey(m_selectedActor.get()))
        scene->setObject("selected", selected);
    // The input state and each saved level of its stack are stored as ints, so restoreSceneState
    // can rebuild both with assign.
    scene->setInt("input", m_input.state());
    GGArray* stack = array();
    for (int i = 0; i < m_input.depth(); ++i)
        stack->append(numberWithInt(m_input.saved(i)));
    scene->setObject("inputStack", stack);
    scene->setInt("paused", isPaused() ? 1 : 0);
    scene->setInt("frozen", isFrozen() ? 1 : 0);
    scene->setObject("overlay", savedColor(m_overlayColor));
    // The generator's state, so lights flicker and scripts draw the same
    // numbers after a restore as they would have.
    scene->setInt("random", static_cast<int32_t>(engineRandomState()));
    return scene;
}

GGDictionary* GameScene::captureState()
{
    // m_host must be set here. writeSave is only reached from frameDrawn, which returns early
    // without a host.
    GGDictionary* state = dictionary();
    state->setInt("version", kStateVersion);
    state->setObject("scene", captureSceneState());
    state->setObject("world", saveWorld());
    const WorldBindings bindings;
    Mossy::SnapshotProblems problems;
    // If the script snapshot fails, the "script" key is left out, and restoreState later reports
    // the save as damaged. Unnamed functions do not stop the save; each one is warned about and
    // restores as null.
    if (GGDictionary* script =
            Mossy::snapshotScriptWorld(m_host->vm().rootTable(), m_functions, bindings, &problems))
        state->setObject("script", script);
    for (const std::string& name : problems.unnamedFunctions)
        logWarning("saveGame: the function %s has no name a save can keep; it restores as null",
                   name.c_str());
    state->setObject("sound", soundArray());
    state->setObject("dialogs", dialogMemoryRecord());
    return state;
}

// Why the slot's file must be left alone (damaged, or another game's), or
// empty when there is none or it is this game's: a file the engine cannot
// read may be the only copy of someone's game.
std::string GameScene::slotKept(int32_t slot)
{
    const std::optional<SaveSlotInfo> info = readSlotInfo(slot, saveIdentity());
    return info ? info->reason : std::string();
}

void GameScene::writeSave(int32_t slot, const std::string& title)
{
    GGSaveFile file;
    file.header.engineBuild = formatText("engine build %d", kEngineBuildNumber);
    file.header.gameIdentity = saveIdentity();
    file.header.time = static_cast<int64_t>(std::time(nullptr));
    file.header.playTime = m_gameTime;
    file.header.title = title;
    file.header.room = currentRoomName();
    const auto started = std::chrono::steady_clock::now();
    // Only the state capture is timed, without the thumbnail and the file write, for the logged
    // figure.
    const GGData* body = binaryForDictionary(captureState());
    const double stateMs = millisecondsSince(started);
    if (!body) {
        logWarning("saveGame: the game's state can't be written as a save");
        return;
    }
    file.body.assign(body->bytes(), body->bytes() + body->length());
    GGGraphicsRenderer& renderer = graphicsContext().renderer();
    if (const GGData* pixels = renderer.readWindowPixels()) {
        const GGIntSize target = renderer.windowTargetSize();
        const GGPoint window = windowSize(GGScaled::No);
        const GGRect box = letterboxRect(GGScaled::No);
        // The letterbox is measured in window units, so it is scaled to pixels of the read target.
        // A 1280-wide window drawn at 2560 gives sx 2, which turns a box.x0 of 160 into 320. A
        // zero window size keeps the scale at 1.
        const float sx = window.x > 0 ? static_cast<float>(target.width) / window.x : 1;
        const float sy = window.y > 0 ? static_cast<float>(target.height) / window.y : 1;
        file.thumbnail = thumbnailPNG(pixels->span(), target.width, target.height,
                                      {box.x0 * sx, box.y0 * sy, box.x1 * sx, box.y1 * sy});
    }
    // If the write fails, this function leaves m_lastSaveTime as it was; only a successful write
    // updates it here.
    if (!writeSaveFile(saveSlotPath(slot).c_str(), file)) {
        logWarning("saveGame: slot %d could not be written to %s", slot, saveSlotPath(slot).c_str());
        return;
    }
    // The frame lets a test replay the rest of a recorded input from here;
    // the time and size are what bench/save_game.sh reports.
    logMessage("Saved the game to slot %d after frame %d (state %.2f ms, %d bytes; thumbnail %zu bytes)",
               slot, appFramesDrawn() + 1, stateMs, body->length(), file.thumbnail.size());
    m_lastSaveTime = m_gameTime;
}

void GameScene::frameDrawn()
{
    // A save-file check ends on the frame after it was restored. If files are left, the app
    // restarts for the next one; otherwise it quits, with status 1 if any check broke.
    if (m_checkDone) {
        m_checkDone = false;
        if (g_game.saveCheck.next < g_game.saveCheck.files.size())
            appRequestRestart();
        else
            appQuitWithStatus(g_game.saveCheck.broken ? 1 : 0);
        return;
    }
    if (!m_host)
        return;
    // A save asked for in this frame is written before any load, so with both in one frame the
    // game saves first and then restarts.
    if (m_pendingSave) {
        const auto [slot, title] = *m_pendingSave;
        m_pendingSave.reset();
        writeSave(slot, title);
    }
    if (m_pendingLoad) {
        m_pendingLoad.reset();
        appRequestRestart();
        return;
    }
    const float minutes = readMinutes();
    // With 5 minutes set, game time 400 and the last save at 100, the 300 seconds reach the 300
    // needed. A save, a restore or this check each reset m_lastSaveTime.
    if (minutes > 0 && m_gameTime - m_lastSaveTime >= minutes * 60 && saveRefusal().empty()) {
        // A failed autosave waits for the next period instead of warning
        // every frame.
        m_lastSaveTime = m_gameTime;
        // saveGame checked its slot when it was asked; the autosave checks here.
        if (const std::string kept = slotKept(kAutosaveSlot); !kept.empty())
            logWarning("Autosave: slot 0 holds a save the engine never writes over: %s", kept.c_str());
        else
            writeSave(kAutosaveSlot, kAutosaveTitle);
    }
}

void GameScene::restoreSceneState(const GGDictionary* scene)
{
    // Each field falls back to the current value when it is absent. Game time also resets the
    // autosave clock, so a restore does not autosave at once.
    m_gameTime = scene->getFloat("gameTime", static_cast<float>(m_gameTime));
    m_lastSaveTime = m_gameTime;
    // The zoom, overlay and flash motors are dropped, so no running animation moves the restored
    // values away.
    m_zoomMotor = nullptr;
    m_cameraZoom = scene->getFloat("zoom", m_cameraZoom);
    m_followed = GGRef<Entity>::retain(entityNamedIn(scene, "follow"));
    m_cameraPosition = scene->getPoint("camera", m_cameraPosition);
    // A missing camera target falls back to the restored camera position, not to the old target.
    m_cameraTarget = scene->getPoint("cameraTarget", m_cameraPosition);
    m_cameraSnap = true;
    // The selected actor is put back without "_selectedActorChanged": the
    // scripts' own record of it is in the restored script world.
    m_selectedActor = GGRef<Entity>::retain(entityNamedIn(scene, "selected"));
    std::vector<int32_t> saved;
    if (const GGArray* stack = scene->getArray("inputStack", nullptr)) {
        for (GGObject* value : *stack) {
            if (const GGNumber* number = asNumber(value))
                saved.push_back(number->intValue());
        }
    }
    m_input.assign(scene->getInt("input", m_input.state()), saved);
    // Only the pause and freeze bits are replaced; every other run-state bit stays as it was.
    m_runState &= ~static_cast<uint32_t>(kRunPaused | kRunFrozen);
    if (scene->getInt("paused", 0) != 0)
        m_runState |= kRunPaused;
    if (scene->getInt("frozen", 0) != 0)
        m_runState |= kRunFrozen;
    m_overlayMotor = nullptr;
    m_flashMotor = nullptr;
    m_flashColor = {0, 0, 0, 0};
    m_overlayColor = readSavedColor(scene, "overlay", m_overlayColor);
    // The random generator is left alone when the save has no random entry.
    if (scene->objectFor("random"))
        setEngineRandomState(static_cast<uint32_t>(scene->getInt("random", 0)));
}

void GameScene::restoreState(const GGDictionary* state, std::vector<std::string>* problems)
{
    // What runs now belongs to the game before the restore.
    m_host->scheduler().clear();
    m_cutsceneThread = 0;
    m_cutsceneFunction = {};
    m_overrideFunction = {};
    m_hasOverride = false;
    m_overriding = false;
    if (zudoRunning())
        endZudo();
    gameUI().clear();
    stopLines(nullptr);
    gameSound().stopEverything();
    m_hovered = nullptr;
    m_pendingSave.reset();

    // Entering the saved room must not run the room's entry code again:
    // what it set up is in the save.
    setWorldScripts(nullptr);
    const WorldBindings bindings;
    Mossy::SnapshotProblems scriptProblems;
    std::string reason;
    const GGDictionary* script = state->getDictionary("script", nullptr);
    // If the script snapshot is missing or cannot be restored, this is reported, but the restore
    // goes on with the world, scene, dialogs and sound.
    if (!script || !Mossy::restoreScriptWorld(script, m_host->vm().rootTable(), m_functions, bindings,
                                              &scriptProblems, &reason)) {
        if (reason.empty())
            reason = "no script state";
        logWarning("Restoring the saved game: the script state is damaged (%s)", reason.c_str());
        if (problems)
            problems->push_back("damaged script state (" + reason + ")");
    }
    WorldRestoreReport report;
    Room* room = nullptr;
    if (const GGDictionary* world = state->getDictionary("world", nullptr)) {
        room = restoreWorld(world, &report);
        // The switch happens only when the restored room differs from the current one. World
        // scripts are off at this point, so the switch runs no entry code.
        if (room && room != currentRoom())
            switchRoom(room->id, 0);
        restoreLooks(world);
    }
    // The scene is restored after the world, so its follow and selected keys are looked up among
    // the restored entities.
    if (const GGDictionary* scene = state->getDictionary("scene", nullptr))
        restoreSceneState(scene);
    restoreDialogMemory(state->getDictionary("dialogs", nullptr));
    // World scripts are turned back on only after everything else is restored.
    setWorldScripts(m_bridge.get());
    restartSounds(state->getArray("sound", nullptr));
    // All lookup problems are reported together at the end, and missingBindings is reported under
    // the word tables.
    addProblems(problems, "missing functions:", scriptProblems.missingFunctions);
    addProblems(problems, "missing tables:", scriptProblems.missingBindings);
    addProblems(problems, "missing rooms:", report.missingRooms);
    addProblems(problems, "missing actors or objects:", report.missingEntities);
    addProblems(problems, "missing costumes:", report.missingCostumes);
}

// What this start restores, decided before "_main" runs, so the game can
// skip what a restore replaces (RESTORING_SAVE is 1): --check-saves' next
// file, --load's slot, or the save loadGame read in the scene before.
bool GameScene::prepareRestore()
{
    const std::string checkFolder = appCheckSavesFolder();
    // A check folder takes over: --load is not consulted on a check run.
    if (!checkFolder.empty()) {
        SaveCheck& check = g_game.saveCheck;
        // The folder is listed only on the first start. Later restarts reuse the list in
        // g_game.saveCheck and move check.next forward.
        if (!check.listed) {
            check.listed = true;
            std::string problem;
            check.files = saveFilesIn(checkFolder, &problem);
            if (!problem.empty()) {
                // A folder that cannot be read checked nothing: that is no pass.
                std::fprintf(stderr, "velmora: can't read the folder %s: %s\n", checkFolder.c_str(),
                             problem.c_str());
                check.broken = true;
            } else if (check.files.empty()) {
                std::fprintf(stderr, "velmora: no save files (*.sav) in %s\n", checkFolder.c_str());
            }
        }
        // m_checkDone is set even when no file is left or the read fails, so the next drawn frame
        // still moves on or quits.
        m_checkDone = true;
        if (check.next >= check.files.size())
            return false;
        m_checkFile = check.files[check.next++];
        std::string reason;
        std::optional<CheckedSave> save = readCheckedSave(m_checkFile, saveIdentity(), &reason);
        if (!save) {
            // A file that cannot be read is reported broken at once, and nothing is restored for
            // it.
            reportCheck(m_checkFile, {reason});
            return false;
        }
        // Checked files are restored under slot 0.
        g_game.pendingRestore = PendingRestore{0, std::move(save->state)};
        return true;
    }
    // Without a check folder, --load's slot replaces any restore loadGame left pending; a failed
    // --load leaves that pending restore in place.
    if (const std::optional<int32_t> slot = takeAppLoadSlot()) {
        std::string reason;
        std::optional<CheckedSave> save = readCheckedSave(saveSlotPath(*slot), saveIdentity(), &reason);
        if (save)
            g_game.pendingRestore = PendingRestore{*slot, std::move(save->state)};
        else
            logWarning("--load: slot %d can't be loaded: %s", *slot, reason.c_str());
    }
    return g_game.pendingRestore.has_value();
}

void GameScene::restorePendingSave()
{
    if (!g_game.pendingRestore)
        return;
    // The pending state is taken out and cleared before it is restored, so it is applied only
    // once.
    const PendingRestore pending = std::move(*g_game.pendingRestore);
    g_game.pendingRestore.reset();
    // On a check run, the problems are collected and printed, and RestoredGame is not raised.
    if (!m_checkFile.empty()) {
        std::vector<std::string> problems;
        restoreState(pending.state.get(), &problems);
        reportCheck(m_checkFile, problems);
        return;
    }
    const auto started = std::chrono::steady_clock::now();
    restoreState(pending.state.get(), nullptr);
    logMessage("Restored the saved game of slot %d (%.2f ms)", pending.slot, millisecondsSince(started));
    // RestoredGame gets the slot number, and it is raised even when restoreState logged problems.
    raiseScript(ScriptCallback::RestoredGame, {Mossy::Value::makeInt(pending.slot)});
}
