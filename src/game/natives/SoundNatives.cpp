// The sound natives over the game's sound layer. Sounds are addressed by the
// sound id defineSound returns and instances by the uid a play returns. With
// sound off (no engine) every native answers its neutral result quietly.
#include "game/natives/SoundNatives.h"

#include "core/GGLog.h"
#include "game/natives/NativeArgs.h"
#include "game/sound/GameSound.h"
#include "script/MossyVM.h"
#include "world/Entity.h"

#include <string_view>

namespace {

using Mossy::NativeEntry;
using Mossy::Thread;

// The group that stopAllSounds and pauseAllSounds use when none is named.
constexpr const char* kMasterGroup = "master";
constexpr std::string_view kEventPrefix = "event:";
// The sound id that playSoundAt answers 0 for without playing anything.
constexpr int32_t kNoSound = 0;

// The script text at index when it names an event ("event:..."), else null.
const char* eventName(Thread& thread, int index)
{
    const char* name = nullptr;
    // Non-strings and strings without the prefix both give null; for example, "event:door" passes
    // and "door" does not.
    if (thread.argString(index, &name) != 0 || !std::string_view(name).starts_with(kEventPrefix))
        return nullptr;
    return name;
}

bool isNumber(Thread& thread, int index) { return thread.argValue(index).isNumber(); }

SoundScope scopeArg(Thread& thread, int argCount, int index)
{
    // index is the argument's 0-based position. The flag is read only when argCount exceeds it, at
    // index - argCount from the top; for playSound with two arguments and index 1 that is -1. A
    // missing or zero flag means Local.
    return argCount > index && thread.argIntOrZero(index - argCount) != 0 ? SoundScope::Global
                                                                          : SoundScope::Local;
}

// The uid, after warning about a play that found nothing while sound is on.
int pushPlayed(Thread& thread, int32_t uid, const char* what)
{
    // With sound off, a 0 uid is expected, so only a started engine warns.
    if (uid == 0 && gameSound().started())
        logWarning("Sound %s can't be found.", what);
    return pushed(thread.pushInt(uid));
}

const char* definitionName(int32_t id)
{
    const std::string* path = gameSound().definitionPath(id);
    // "UNKNOWN" stands in when the id has no definition path, so the warning still names
    // something.
    return path ? path->c_str() : "UNKNOWN";
}

int nativeDefineSound(Thread& thread, int)
{
    const char* name = eventName(thread, -1);
    // Without the event prefix, the call returns 0 having pushed nothing; validateSound below does
    // the same.
    if (!name)
        return 0;
    return pushed(thread.pushInt(gameSound().defineEvent(name)));
}

int nativeValidateSound(Thread& thread, int)
{
    const char* name = eventName(thread, -1);
    if (!name)
        return 0;
    return pushed(thread.pushInt(gameSound().eventExists(name) ? 1 : 0));
}

int nativeLoadSoundBank(Thread& thread, int)
{
    const char* name = nullptr;
    // Answers -1 for a non-string argument; otherwise loadBank's result for a streamed load.
    if (thread.argString(-1, &name) != 0)
        return pushed(thread.pushInt(-1));
    return pushed(thread.pushInt(gameSound().loadBank(name, GGBankLoading::Streamed)));
}

int nativePlaySound(Thread& thread, int argCount)
{
    const char* path = nullptr;
    // A string is played as an event path. A number or null is played as a defined sound id with
    // an optional global flag, and any other kind is a usage error.
    if (thread.argString(-argCount, &path) == 0)
        return pushPlayed(thread, gameSound().playEvent(path), path);
    if (!isNumber(thread, -argCount) && thread.argKind(-argCount) != Mossy::kNull)
        return usageError(thread);
    const int32_t id = thread.argIntOrZero(-argCount);
    // nullopt leaves the volume as the definition has it.
    const int32_t uid = gameSound().playDefined(id, std::nullopt, scopeArg(thread, argCount, 1));
    return pushPlayed(thread, uid, definitionName(id));
}

int nativePlaySoundAt(Thread& thread, int argCount)
{
    const int32_t id = thread.argIntOrZero(-argCount);
    if (id == kNoSound)
        return pushed(thread.pushInt(0));
    const SoundScope scope = scopeArg(thread, argCount, 2);
    // The position is the second argument: -1 with two arguments, -2 with three.
    const int where = 1 - argCount;
    int32_t uid = 0;
    Mossy::PointPayload point{};
    // Tried in order: a point, then an entity's hotspot centre, and otherwise a play with no
    // position.
    if (thread.argPoint(where, &point) == 0) {
        uid = gameSound().playDefinedAt(id, {point.x, point.y, 0}, scope);
    } else if (const Entity* entity = readEntity(thread, where, ArgReport::Quiet)) {
        const GGRect hotspot = entity->hotspotInRoom();
        // For example, a hotspot from (100, 40) to (140, 80) plays at (120, 60, 0).
        uid = gameSound().playDefinedAt(id, {(hotspot.x0 + hotspot.x1) / 2, (hotspot.y0 + hotspot.y1) / 2, 0},
                                        scope);
    } else {
        // A second argument that is neither a point nor an entity still plays the sound, only
        // without a position.
        uid = gameSound().playDefined(id, std::nullopt, scope);
    }
    return pushPlayed(thread, uid, definitionName(id));
}

int nativePlaySoundVolume(Thread& thread, int)
{
    const int32_t id = thread.argIntOrZero(-2);
    float volume = 0;
    // Only the volume is checked; the id is read through argIntOrZero and passed on as given.
    if (thread.argFloat(-1, &volume) != 0)
        return usageError(thread);
    return pushPlayed(thread, gameSound().playDefined(id, volume, SoundScope::Local), definitionName(id));
}

int nativeStopSound(Thread& thread, int)
{
    gameSound().stopInstance(thread.argIntOrZero(-1));
    // Answers 0 whether or not that uid was playing.
    return pushed(thread.pushInt(0));
}

int nativeStopLocalSounds(Thread&, int)
{
    gameSound().stopLocals();
    return 0;
}

int nativeStopAllSounds(Thread& thread, int argCount)
{
    const char* group = kMasterGroup;
    // With one argument it must be a string. With none, the master group stops immediately.
    if (argCount == 1 && thread.argString(-1, &group) != 0)
        return usageError(thread);
    gameSound().stopGroup(group, GGStopMode::Immediate);
    return 0;
}

int nativePauseAllSounds(Thread& thread, int argCount)
{
    const char* group = kMasterGroup;
    // The pause flag is always the last argument and must be a number; a group, when given, comes
    // before it.
    if ((argCount == 2 && thread.argString(-2, &group) != 0) || !isNumber(thread, -1))
        return usageError(thread);
    gameSound().pauseGroup(group, thread.argIntOrZero(-1) != 0);
    return 0;
}

int nativeSoundParam(Thread& thread, int)
{
    const char* name = nullptr;
    float value = 0;
    if (thread.argString(-2, &name) != 0 || thread.argFloat(-1, &value) != 0)
        return usageError(thread);
    // A refused parameter has been reported; the script carries on.
    gameSound().setParameter(thread.argIntOrZero(-3), name, value);
    return 0;
}

int nativeSoundListenerAt(Thread& thread, int argCount)
{
    Mossy::PointPayload point{};
    // Two numbers are read as x and y, and a single argument must be a point. Any other mix is a
    // usage error, and the listener's z is always 0.
    if (argCount == 2 && isNumber(thread, -2) && isNumber(thread, -1)) {
        thread.argFloat(-2, &point.x);
        thread.argFloat(-1, &point.y);
    } else if (argCount != 1 || thread.argPoint(-1, &point) != 0) {
        return usageError(thread);
    }
    gameSound().setListener({point.x, point.y, 0});
    return 0;
}

int nativeIsSoundPlaying(Thread& thread, int)
{
    return pushed(thread.pushInt(gameSound().isPlaying(thread.argIntOrZero(-1)) ? 1 : 0));
}

int nativeSoundMixVolume(Thread& thread, int argCount)
{
    const char* group = nullptr;
    float volume = 0;
    // The group comes first, and a volume, when given, must be a number.
    if (thread.argString(-argCount, &group) != 0 || (argCount == 2 && thread.argFloat(-1, &volume) != 0))
        return usageError(thread);
    GameSound& sound = gameSound();
    // A name that is a volume category uses the player volumes; any other group name goes to the
    // VCA volume calls.
    const std::optional<GGVolumeCategory> category = volumeCategory(group);
    if (argCount == 1)
        return pushed(thread.pushFloat(category ? sound.playerVolume(*category) : sound.getVCAVolume(group)));
    if (category)
        sound.setPlayerVolume(*category, volume);
    else
        sound.setVCAVolume(group, volume);
    return 0;
}

int nativeSoundVolume(Thread& thread, int argCount)
{
    const char* group = nullptr;
    float volume = 0;
    // A string first argument addresses a category factor. Reading an unknown group pushes
    // nothing, and setting one does nothing.
    if (thread.argString(-argCount, &group) == 0) {
        const std::optional<GGVolumeCategory> category = volumeCategory(group);
        if (argCount == 1)
            return category ? pushed(thread.pushFloat(gameSound().factor(*category))) : 0;
        if (thread.argFloat(-1, &volume) != 0)
            return usageError(thread);
        if (category)
            gameSound().setFactor(*category, volume);
        return 0;
    }
    // Otherwise the form is sound_uid then volume: exactly two arguments, both numbers.
    if (argCount != 2 || !isNumber(thread, -2) || !isNumber(thread, -1))
        return usageError(thread);
    thread.argFloat(-1, &volume);
    gameSound().setInstanceVolume(thread.argIntOrZero(-2), volume);
    return 0;
}

// Each usage text is what usageError reports for its native.
constexpr NativeEntry kSoundNatives[] = {
    {"defineSound", 1, 1, nativeDefineSound, "id=defineSound(name)"},
    {"validateSound", 1, 1, nativeValidateSound, "ok=validateSound(name)"},
    {"loadSoundBank", 1, 1, nativeLoadSoundBank, "loadSoundBank(name)"},
    {"soundMixVolume", 1, 2, nativeSoundMixVolume, "soundMixVolume(group[,volume])"},
    {"soundVolume", 1, 2, nativeSoundVolume, "soundVolume(group[,volume]) | soundVolume(sound_uid,volume)"},
    {"playSound", 1, 2, nativePlaySound, "playSound(name|sound_id[,global])"},
    {"playSoundAt", 2, 3, nativePlaySoundAt, "playSoundAt(sound_uid,point[,global])"},
    {"playSoundVolume", 2, 2, nativePlaySoundVolume, "playSoundVolume(sound_uid,volume)"},
    {"stopSound", 1, 1, nativeStopSound, "stopSound(sound_uid)"},
    {"stopLocalSounds", 0, 0, nativeStopLocalSounds, "stopLocalSounds()"},
    {"stopAllSounds", 0, 1, nativeStopAllSounds, "stopAllSounds([group])"},
    {"pauseAllSounds", 1, 2, nativePauseAllSounds, "pauseAllSounds([group])"},
    {"soundParam", 3, 3, nativeSoundParam, "soundParam(sound_uid,name,value)"},
    {"soundListenerAt", 1, 2, nativeSoundListenerAt, "soundListenerAt(point)"},
    {"isSoundPlaying", 1, 1, nativeIsSoundPlaying, "isSoundPlaying(sound_uid)"},
};

} // namespace

void registerSoundNatives(Mossy::MossyVM& vm) { vm.registerNatives(kSoundNatives); }
