// The sound layer's operations: start-up, banks, definitions, playing and
// tracking instances, groups, VCAs and the listener.
#include "game/sound/GameSound.h"

#include "app/GGAppAccess.h"
#include "core/GGArchive.h"
#include "core/GGData.h"
#include "core/GGFormat.h"
#include "core/GGLog.h"
#include "game/GameState.h"

#include <algorithm>
#include <cstdint>

namespace {

// Returned by loadBank at the bank limit; every other load failure returns the negated engine
// result code.
constexpr int32_t kBankLimitReached = -1;
// The group name that maps to the root bus "bus:/" rather than "bus:/master".
constexpr const char* kMasterGroup = "master";
// Each bank name loads both files in this order. "Music" loads "Music.bank", then
// "Music.strings.bank", and the first failure stops the load.
constexpr const char* kBankExtensions[] = {".bank", ".strings.bank"};
// The local set keeps uids of sounds that ended by themselves; past this
// size the ended ones are dropped before another is added.
constexpr size_t kLocalsPruneSize = 256;

void warnFailure(GGSoundResult result)
{
    logWarning("FMOD error! (%d) %s\n", resultCode(result), soundResultMessage(result));
}

// The same line with what was asked for ("bus:/music", "vca:/Voice",
// "level of event:/music/theme"): a name missing from the banks is otherwise
// reported without the name.
void warnFailure(GGSoundResult result, std::string_view subject)
{
    const std::string text(subject);
    logWarning("FMOD error! (%d) %s (%s)\n", resultCode(result), soundResultMessage(result), text.c_str());
}

// An error line on the console, standard error and the log file, without
// the error path's halt: sound simply stays off and the game goes on.
void reportStartFailure(GGSoundResult result)
{
    const std::string text =
        formatText("FMOD error! (%d) %s\n", resultCode(result), soundResultMessage(result));
    consolePrint(kConsoleError, "%s", text.c_str());
    debugOutput(text.c_str(), true, true);
    appendToLog(text.c_str());
}

// prefix + name, or nothing (with a warning) for a name over the limit.
std::optional<std::string> soundPath(const char* prefix, std::string_view name)
{
    // Longer names are refused before any engine call, and the warning shows only the first 40
    // bytes.
    if (name.size() > kMaxSoundGroupName) {
        logWarning("Sound group or volume name longer than %d bytes: %.*s...",
                   static_cast<int>(kMaxSoundGroupName), 40, std::string(name).c_str());
        return std::nullopt;
    }
    return std::string(prefix) + std::string(name);
}

std::optional<std::string> busPath(std::string_view group)
{
    // "music" becomes "bus:/music" and "master" becomes "bus:/"; any name goes through the length
    // check except "master".
    return group == kMasterGroup ? std::optional<std::string>("bus:/") : soundPath("bus:/", group);
}

// At rest, facing into the screen with y up.
GGSound3DAttributes placedAt(GGSoundVector position)
{
    // Only the position is set; every other field keeps its default.
    GGSound3DAttributes attributes;
    attributes.position = position;
    return attributes;
}

// The uid travels through the engine's user-data pointer as an integer in pointer form, and uidOf
// turns it back in the stop callback.
void* uidData(int32_t uid) { return reinterpret_cast<void*>(static_cast<intptr_t>(uid)); }
int32_t uidOf(void* data) { return static_cast<int32_t>(reinterpret_cast<intptr_t>(data)); }

} // namespace

// Returns next and then steps it, wrapping to first after last: with first 1 and last 3 the ids go
// 1, 2, 3, 1, 2 and so on.
int32_t SoundIdRange::take()
{
    const int32_t id = next;
    next = id >= last || id < first ? first : id + 1;
    return id;
}

GameSound& gameSound() { return g_game.sound; }

// Repeated calls after a success do nothing. A failed start is reported and leaves m_started
// false, so a later call tries again, and until then the operations that check m_started or
// ready() do nothing.
bool GameSound::startSound()
{
    if (m_started)
        return true;
    m_logLevel = readPreference(kPrefSoundLogLevel);
    const GGSoundSettings settings{.maxChannels = readPreference(kPrefSoundMaxChannels)};
    const GGSoundResult result = m_system.start(settings);
    if (result != GGSoundResult::Ok) {
        reportStartFailure(result);
        return false;
    }
    m_started = true;
    // With a fixed frame step a run repeats exactly: sounds end by the
    // game's frames, not by how fast the device (or its absence) mixes.
    m_system.setFrameClock(appFixedFrameStep());
    return true;
}

// A streamed file is opened by the engine and warns on failure. Otherwise the whole file is read
// with loadFile and handed over from memory, and a file that cannot be read keeps FileNotFound.
// The load returns at the first failure, so a name whose .bank loaded but whose .strings.bank did
// not is not counted by loadBank.
GGSoundResult GameSound::loadBankFiles(const char* name, GGBankLoading loading)
{
    for (const char* extension : kBankExtensions) {
        const std::string file = std::string(name) + extension;
        GGSoundResult result = GGSoundResult::FileNotFound;
        if (loading == GGBankLoading::Streamed) {
            result = m_system.loadBankFile(file.c_str(), GGBankLoading::Streamed);
            if (result != GGSoundResult::Ok)
                warnFailure(result);
        } else if (const GGData* data = loadFile(file.c_str())) {
            result = m_system.loadBankMemory(data->span(), file.c_str());
        }
        if (result != GGSoundResult::Ok) {
            logWarning("Can't load %s", file.c_str());
            return result;
        }
    }
    return GGSoundResult::Ok;
}

// Returns 0 on success, kSoundNotStarted before startSound, kBankLimitReached at kMaxSoundBanks,
// or minus the engine result code. Only a successful load counts toward the limit.
int32_t GameSound::loadBank(const char* name, GGBankLoading loading)
{
    if (!m_started)
        return kSoundNotStarted;
    if (m_bankCount >= kMaxSoundBanks) {
        logWarning("Max of %d banks allowed.", kMaxSoundBanks);
        return kBankLimitReached;
    }
    const GGSoundResult result = loadBankFiles(name, loading);
    if (result != GGSoundResult::Ok)
        return -resultCode(result);
    if (m_logLevel >= 1)
        logInfo(loading == GGBankLoading::Streamed ? "Streaming %s" : "Loaded %s", name);
    ++m_bankCount;
    return 0;
}

bool GameSound::eventExists(std::string_view path)
{
    const GGEventDescription* found = nullptr;
    return ready() && m_system.getEvent(path, &found) == GGSoundResult::Ok;
}

// Each distinct event path gets one id: a known path returns its id again. An event missing from
// the banks returns 0 with a warning, and nothing is stored for it. Since 0 means failure,
// playDefinedWith rejects it.
int32_t GameSound::defineEvent(std::string_view path)
{
    if (!ready())
        return 0;
    const std::string key(path);
    if (const auto known = m_idsByPath.find(key); known != m_idsByPath.end())
        return known->second;
    if (!eventExists(path)) {
        logWarning("FMOD event %s missing in .bank file.", key.c_str());
        return 0;
    }
    const int32_t id = m_ids.take();
    // The two maps stay in step: id to path for playing, and path to id for repeated defines.
    m_definitions[id] = key;
    m_idsByPath[key] = id;
    return id;
}

const std::string* GameSound::definitionPath(int32_t id) const
{
    const auto found = m_definitions.find(id);
    return found == m_definitions.end() ? nullptr : &found->second;
}

// Cached per id. The first lookup also installs instanceStopped, so every instance of a defined
// event reports its end.
const GGEventDescription* GameSound::description(int32_t id)
{
    if (const auto cached = m_descriptions.find(id); cached != m_descriptions.end())
        return cached->second;
    const std::string* path = definitionPath(id);
    if (!path) {
        logWarning("GGSoundFMOD can't find event %d", id);
        return nullptr;
    }
    const GGEventDescription* found = nullptr;
    if (m_system.getEvent(*path, &found) != GGSoundResult::Ok) {
        logWarning("Can't load FMOD event %s", path->c_str());
        return nullptr;
    }
    m_system.setEventCallback(found, instanceStopped);
    m_descriptions[id] = found;
    return found;
}

// Creates the instance, sets its volume and, only for a 3D event, its position. It then picks a
// uid, registers the instance and starts it. Any failure returns 0, which callers treat as no
// sound.
int32_t GameSound::startInstance(const GGEventDescription* description, std::string_view path,
                                 std::optional<float> volume, const GGSoundVector* position, SoundScope scope,
                                 int32_t wantedUid)
{
    GGEventInstance instance;
    GGSoundResult result = m_system.createInstance(description, &instance);
    if (result == GGSoundResult::Ok && volume)
        result = m_system.setVolume(instance, *volume);
    if (result == GGSoundResult::Ok && position && m_system.is3D(description))
        result = m_system.set3DAttributes(instance, placedAt(*position));
    // A loop started again keeps its uid, so a later uid must step over it.
    int32_t uid = wantedUid != 0 && !isPlaying(wantedUid) ? wantedUid : m_uids.take();
    while (uid != wantedUid && isPlaying(uid))
        uid = m_uids.take();
    if (result == GGSoundResult::Ok)
        result = m_system.setUserData(instance, uidData(uid));
    // A failure before the start releases the handle and leaves m_playing untouched.
    if (result != GGSoundResult::Ok) {
        warnFailure(result);
        m_system.releaseInstance(instance);
        return 0;
    }
    // The uid is known before the instance starts: the engine may report the
    // end of a short sound before start returns, and that report must find
    // the uid to remove it.
    {
        const std::lock_guard lock(m_playingMutex);
        m_playing[uid] = instance;
    }
    result = m_system.startInstance(instance);
    // The handle is released right after the start; m_playing keeps its value so stop, volume and
    // parameter calls can still reach the instance.
    m_system.releaseInstance(instance);
    if (result != GGSoundResult::Ok) {
        // Takes back out of m_playing the entry added before the start.
        forget(uid);
        warnFailure(result);
        return 0;
    }
    // Local uids are kept for stopLocals. Once the set reaches 256, those no longer playing are
    // dropped first, but the new uid is inserted regardless, so the set can grow past 256 while
    // all its sounds still play.
    if (scope == SoundScope::Local) {
        if (m_locals.size() >= kLocalsPruneSize)
            std::erase_if(m_locals, [this](int32_t local) { return !isPlaying(local); });
        m_locals.insert(uid);
    }
    // Only events that are not one-shots are recorded. Each record keeps what restartLoop needs to
    // create the sound again; volume and parameters are updated later by their setters.
    if (!m_system.isOneShot(description)) {
        PlayingLoop& loop = m_loops[uid];
        loop = {.uid = uid, .path = std::string(path), .volume = volume, .scope = scope};
        if (position)
            loop.position = *position;
    }
    return uid;
}

// A loop that ended by itself is removed here, not when it ends, and then the remaining records
// are copied out.
std::vector<PlayingLoop> GameSound::playingLoops()
{
    std::erase_if(m_loops, [this](const auto& entry) { return !isPlaying(entry.first); });
    std::vector<PlayingLoop> out;
    out.reserve(m_loops.size());
    for (const auto& [uid, loop] : m_loops)
        out.push_back(loop);
    return out;
}

// The event is looked up by path, not by id, so this works even after resetIds. It asks for the
// loop's old uid and applies the recorded parameters in the order they were first set. If the
// start fails, the uid is 0 and each setParameter finds nothing.
int32_t GameSound::restartLoop(const PlayingLoop& loop)
{
    if (!ready())
        return 0;
    const GGEventDescription* found = nullptr;
    if (m_system.getEvent(loop.path, &found) != GGSoundResult::Ok) {
        logWarning("Can't find the sound event %s to play it again", loop.path.c_str());
        return 0;
    }
    m_system.setEventCallback(found, instanceStopped);
    const int32_t uid = startInstance(found, loop.path, loop.volume,
                                      loop.position ? &*loop.position : nullptr, loop.scope, loop.uid);
    for (const auto& [name, value] : loop.parameters)
        setParameter(uid, name, value);
    return uid;
}

// Runs on the engine's thread, hence the lock. The entry is erased only when it still holds this
// very instance, so a late report for a uid already taken by a newer instance leaves that newer
// one alone.
void GameSound::instanceStopped(GGEventInstance instance, void* userData)
{
    GameSound& sound = gameSound();
    const std::lock_guard lock(sound.m_playingMutex);
    const auto found = sound.m_playing.find(uidOf(userData));
    if (found != sound.m_playing.end() && found->second == instance)
        sound.m_playing.erase(found);
}

// Plays by path without a definition: the event is looked up each time, with global scope, no
// volume and no position.
int32_t GameSound::playEvent(std::string_view path)
{
    if (!ready())
        return 0;
    const std::string text(path);
    const GGEventDescription* found = nullptr;
    const GGSoundResult result = m_system.getEvent(path, &found);
    if (result != GGSoundResult::Ok) {
        warnFailure(result, text);
        return 0;
    }
    m_system.setEventCallback(found, instanceStopped);
    if (m_logLevel >= 1)
        logInfo("Playing %s", text.c_str());
    return startInstance(found, path, std::nullopt, nullptr, SoundScope::Global);
}

int32_t GameSound::playDefined(int32_t id, std::optional<float> volume, SoundScope scope)
{
    return playDefinedWith(id, volume, nullptr, scope);
}

int32_t GameSound::playDefinedAt(int32_t id, GGSoundVector position, SoundScope scope)
{
    return playDefinedWith(id, std::nullopt, &position, scope);
}

int32_t GameSound::playDefinedWith(int32_t id, std::optional<float> volume, const GGSoundVector* position,
                                   SoundScope scope)
{
    // Id 0 is defineEvent's failure value, so it is rejected here.
    if (!ready() || id == 0)
        return 0;
    const GGEventDescription* found = description(id);
    if (!found)
        return 0;
    if (m_logLevel >= 1)
        logInfo("Playing %s", definitionPath(id)->c_str());
    return startInstance(found, *definitionPath(id), volume, position, scope);
}

// The handle is copied under the lock because instanceStopped may erase it at any moment.
std::optional<GGEventInstance> GameSound::playing(int32_t uid)
{
    const std::lock_guard lock(m_playingMutex);
    const auto found = m_playing.find(uid);
    return found == m_playing.end() ? std::nullopt : std::optional(found->second);
}

void GameSound::forget(int32_t uid)
{
    const std::lock_guard lock(m_playingMutex);
    m_playing.erase(uid);
}

bool GameSound::isPlaying(int32_t uid) { return playing(uid).has_value(); }

// Stops with a fade-out; a uid that is not playing is ignored.
void GameSound::stopInstance(int32_t uid)
{
    const std::optional<GGEventInstance> instance = playing(uid);
    if (!instance)
        return;
    const GGSoundResult result = m_system.stopInstance(*instance, GGStopMode::AllowFadeOut);
    // An instance that ended while we looked is gone already.
    if (result != GGSoundResult::Ok && result != GGSoundResult::InvalidHandle)
        warnFailure(result);
}

// Stops every local uid, including ones that have already ended, which stopInstance skips. Their
// loop records stay until playingLoops prunes them.
void GameSound::stopLocals()
{
    for (const int32_t uid : m_locals)
        stopInstance(uid);
    m_locals.clear();
}

// Turns the group into a bus path, fetches the bus and runs the action on it. Any failure is
// logged with the path. Nothing happens before start or for a name over the limit.
template <class Action> void GameSound::onBus(std::string_view group, Action action)
{
    const std::optional<std::string> path = busPath(group);
    if (!m_started || !path)
        return;
    uint32_t bus = 0;
    GGSoundResult result = m_system.getBus(*path, &bus);
    if (result == GGSoundResult::Ok)
        result = action(bus);
    if (result != GGSoundResult::Ok)
        warnFailure(result, *path);
}

void GameSound::stopGroup(std::string_view group, GGStopMode mode)
{
    onBus(group, [&](uint32_t bus) { return m_system.stopAllEvents(bus, mode); });
}

// "master" maps to the root bus, so this stops every event at once, without fade-out.
void GameSound::stopMasterBus() { stopGroup(kMasterGroup, GGStopMode::Immediate); }

void GameSound::pauseGroup(std::string_view group, bool paused)
{
    onBus(group, [&](uint32_t bus) { return m_system.setBusPaused(bus, paused); });
}

// The volume is also recorded on the loop's entry, so a restarted loop comes back at it.
void GameSound::setInstanceVolume(int32_t uid, float volume)
{
    const std::optional<GGEventInstance> instance = playing(uid);
    if (!instance)
        return;
    const GGSoundResult result = m_system.setVolume(*instance, volume);
    if (result != GGSoundResult::Ok && result != GGSoundResult::InvalidHandle)
        warnFailure(result);
    if (const auto loop = m_loops.find(uid); loop != m_loops.end())
        loop->second.volume = volume;
}

// Returns 0 on success, and also for a uid that is not playing. Returns kSoundParameterFailed when
// the engine refuses. Successful values are recorded on the loop: one entry per name, where the
// last value wins and the first-set order is kept.
int32_t GameSound::setParameter(int32_t uid, std::string_view name, float value)
{
    const std::optional<GGEventInstance> instance = playing(uid);
    if (!instance)
        return 0;
    const GGSoundResult result = m_system.setParameter(*instance, name, value);
    if (result == GGSoundResult::Ok) {
        if (const auto loop = m_loops.find(uid); loop != m_loops.end()) {
            auto& parameters = loop->second.parameters;
            const auto same = std::find_if(parameters.begin(), parameters.end(),
                                           [&](const auto& entry) { return entry.first == name; });
            if (same != parameters.end())
                same->second = value;
            else
                parameters.emplace_back(std::string(name), value);
        }
        return 0;
    }
    warnFailure(result, "parameter " + std::string(name));
    return kSoundParameterFailed;
}

void GameSound::setVCAVolume(std::string_view name, float volume)
{
    const std::optional<std::string> path = soundPath("vca:/", name);
    if (!m_started || !path)
        return;
    uint32_t vca = 0;
    GGSoundResult result = m_system.getVCA(*path, &vca);
    if (result == GGSoundResult::Ok)
        result = m_system.setVCAVolume(vca, volume);
    if (result != GGSoundResult::Ok)
        warnFailure(result, *path);
}

// A failure also returns 0, so it cannot be told apart from a real volume of zero.
float GameSound::getVCAVolume(std::string_view name)
{
    const std::optional<std::string> path = soundPath("vca:/", name);
    if (!m_started || !path)
        return 0;
    uint32_t vca = 0;
    float volume = 0;
    GGSoundResult result = m_system.getVCA(*path, &vca);
    if (result == GGSoundResult::Ok)
        result = m_system.getVCAVolume(vca, &volume);
    if (result != GGSoundResult::Ok) {
        warnFailure(result, *path);
        return 0;
    }
    return volume;
}

void GameSound::setListener(GGSoundVector position)
{
    if (!m_started)
        return;
    const GGSoundResult result = m_system.setListenerAttributes(placedAt(position));
    if (result != GGSoundResult::Ok)
        warnFailure(result);
}

// Does nothing before start; otherwise the engine updates first and then advances by dt.
void GameSound::updateSound(float dt)
{
    if (!m_started)
        return;
    m_system.update();
    m_system.advance(dt);
}

// The engine stays started, and definitions, cached descriptions and the bank count are kept; only
// the tracking of playing sounds is dropped.
void GameSound::stopEverything()
{
    stopMasterBus();
    // The engine reports the stops later on its own thread; forgetting the
    // uids now lets a restored loop take its old uid at once. A late report
    // finds another instance under the uid and leaves it alone.
    const std::lock_guard lock(m_playingMutex);
    m_playing.clear();
    m_loops.clear();
    m_locals.clear();
}

// The description cache is dropped because its pointers belong to the stopped engine. Definitions
// and their ids are kept, while m_loops is not cleared here. The bank count returns to 0, so banks
// can load again after the next start.
void GameSound::stopSoundSystem()
{
    if (!m_started)
        return;
    stopMasterBus();
    m_system.stop();
    {
        const std::lock_guard lock(m_playingMutex);
        m_playing.clear();
    }
    m_descriptions.clear();
    m_locals.clear();
    m_bankCount = 0;
    m_started = false;
}

// Both counters restart from kInstanceUids and kSoundIds.
void GameSound::resetIds()
{
    // Ids handed out again from the start would name old definitions.
    m_definitions.clear();
    m_idsByPath.clear();
    m_descriptions.clear();
    setIdRanges(kInstanceUids, kSoundIds);
}

// Only the counters change; the definition maps are left as they are.
void GameSound::setIdRanges(SoundIdRange uids, SoundIdRange ids)
{
    m_uids = uids;
    m_ids = ids;
}
