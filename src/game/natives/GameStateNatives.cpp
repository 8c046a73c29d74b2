// The game-state natives over the scene, the application, the running
// dialog and the font cache.
#include "game/natives/GameStateNatives.h"

#include "app/GGAppAccess.h"
#include "core/GGArchive.h"
#include "core/GGDictionary.h"
#include "core/GGString.h"
#include "game/GameAnalytics.h"
#include "game/GameScene.h"
#include "game/GameSeams.h"
#include "game/dialog/ZudoDialogs.h"
#include "game/natives/NativeArgs.h"
#include "render/GGFontCache.h"
#include "script/MossyHeap.h"
#include "world/Entity.h"
#include "world/Room.h"

#include <string>

using Mossy::Thread;

namespace {

// 1 to 2, 2 to 1, 4 to 8, anything else to 4.
int32_t flippedDirection(int32_t dir)
{
    // kDirBack and any value that is not one of the named directions both land on kDirFront, so
    // unknown input still yields a valid direction.
    switch (dir) {
    case kDirRight: return kDirLeft;
    case kDirLeft: return kDirRight;
    case kDirFront: return kDirBack;
    default: return kDirFront;
    }
}

// Script colours arrive as integers; a missing or non-integer argument reads as zero and is
// converted like any other value.
GGColor colorArg(Thread& thread, int index) { return colorFromScript(thread.argIntOrZero(index)); }

// A non-empty string argument, else the empty text.
std::string textArg(Thread& thread, int index)
{
    // Numbers and other non-string kinds are not converted to text; they give the empty string, as
    // does a string the thread does not hand back.
    const char* text = nullptr;
    if (thread.argKind(index) == Mossy::kString)
        thread.argString(index, &text);
    return text ? text : "";
}

// Negative indices count back from the last argument, so -1 is the key; the native pushes 1 or 0
// rather than a boolean.
int nativeIskeydown(Thread& thread, int)
{
    return pushed(thread.pushInt(appKeyDown(thread.argIntOrZero(-1)) ? 1 : 0));
}

// With no argument this is a getter that reports 0 when there is no scene; with one it sets the
// state, does nothing without a scene, and pushes nothing.
int nativeInputState(Thread& thread, int n)
{
    GameScene* scene = gameScene();
    if (n == 0)
        return pushed(thread.pushInt(scene ? scene->inputState() : 0));
    if (scene)
        scene->setInputState(thread.argIntOrZero(-1));
    return 0;
}

// Called bare, it refreshes with state 0; otherwise the single argument is passed through.
int nativeRefreshUI(Thread& thread, int n)
{
    if (GameScene* scene = gameScene())
        scene->refreshPointer(n == 0 ? 0 : thread.argIntOrZero(-1));
    return 0;
}

int nativeOverlayColor(Thread& thread, int)
{
    if (GameScene* scene = gameScene())
        scene->setOverlayColor(colorArg(thread, -1));
    return 0;
}

// Colour is the first of the two arguments (-2) and the fade time the second (-1).
int nativeOverlayColorTo(Thread& thread, int)
{
    if (GameScene* scene = gameScene())
        scene->fadeOverlay(colorArg(thread, -2), thread.argFloatOrZero(-1));
    return 0;
}

int nativeOverlayFlashColor(Thread& thread, int)
{
    if (GameScene* scene = gameScene())
        scene->flashColor(colorArg(thread, -2), thread.argFloatOrZero(-1));
    return 0;
}

// The two parties come from the first and second arguments, the dialog's file and node from the
// third; a failed entity read returns the generic error without a usage message.
int nativeStartZudo(Thread& thread, int)
{
    Entity* first = nullptr;
    Entity* second = nullptr;
    // A dialog may have no second party.
    if (!readOptionalEntity(thread, -3, &first) || !readOptionalEntity(thread, -2, &second))
        return Mossy::kErrorGeneric;
    // A non-string third argument gives no engine string and is reported as a usage error.
    const GGRef<GGString> fileAndNode = Mossy::engineString(thread.argStringObject(-1));
    if (!fileAndNode)
        return usageError(thread);
    // On success the script gets 1; a dialog that fails to start is a generic error, not a 0
    // result.
    if (!startZudo(first, second, fileAndNode.get()))
        return Mossy::kErrorGeneric;
    return pushed(thread.pushInt(1));
}

int nativeEndZudo(Thread&, int)
{
    endZudo();
    return 0;
}

// Unlike the OrZero readers, a non-integer index is refused here instead of being taken as choice
// 0.
int nativeZudoChoice(Thread& thread, int)
{
    int32_t index = 0;
    if (thread.argInt(-1, &index) != 0)
        return usageError(thread);
    return pushed(thread.pushInt(zudoChoice(index)));
}

// The registered range keeps n at 1 or 2; every argument must be a closure, checked before the
// scene is looked up.
int nativeCutscene(Thread& thread, int n)
{
    for (int index = -n; index < 0; ++index) {
        if (thread.argKind(index) != Mossy::kClosure)
            return usageError(thread);
    }
    GameScene* scene = gameScene();
    if (!scene)
        return thread.reportError(Mossy::kErrorGeneric, "Unknown error");
    // The first argument (-n) is the cutscene body; with two arguments the second is the override
    // closure, otherwise an empty Held is passed.
    const Mossy::Held function(thread.argValue(-n));
    const Mossy::Held override = n == 2 ? Mossy::Held(thread.argValue(-1)) : Mossy::Held();
    // The scene's own error text is reported when it has one, else the fixed "Unknown error".
    if (!scene->startCutscene(function, override)) {
        const std::string& message = scene->cutsceneError();
        return thread.reportError(Mossy::kErrorGeneric, "%s",
                                  message.empty() ? "Unknown error" : message.c_str());
    }
    return 0;
}

int nativeInCutscene(Thread& thread, int)
{
    const GameScene* scene = gameScene();
    return pushed(thread.pushInt(scene && scene->inCutscene() ? 1 : 0));
}

int nativeCutsceneDoOverride(Thread&, int)
{
    if (GameScene* scene = gameScene())
        scene->overrideCutscene();
    return 0;
}

// Same getter/setter shape as pauseGame: no argument reads, one argument sets, and any nonzero
// integer means frozen.
int nativeFreezeGame(Thread& thread, int n)
{
    GameScene* scene = gameScene();
    if (n == 0)
        return pushed(thread.pushInt(scene && scene->isFrozen() ? 1 : 0));
    if (scene)
        scene->setFrozen(thread.argIntOrZero(-1) != 0);
    return 0;
}

int nativePauseGame(Thread& thread, int n)
{
    GameScene* scene = gameScene();
    if (n == 0)
        return pushed(thread.pushInt(scene && scene->isPaused() ? 1 : 0));
    if (scene)
        scene->setPaused(thread.argIntOrZero(-1) != 0);
    return 0;
}

int nativeQuitGame(Thread&, int)
{
    appQuit();
    return 0;
}

// Unlike the scene natives, this needs no scene; it talks to the application directly.
int nativeGameFullscreen(Thread& thread, int n)
{
    if (n == 0)
        return pushed(thread.pushInt(appFullscreen() ? 1 : 0));
    appSetFullscreen(thread.argIntOrZero(-1) != 0);
    return 0;
}

int nativeSetLanguage(Thread& thread, int)
{
    setCurrentLanguage(textArg(thread, -1).c_str());
    return 0;
}

// The id is read as an integer, so a missing or non-integer id is looked up as 0; whatever the
// lookup returns is pushed as is.
int nativeRoomForID(Thread& thread, int) { return pushRoom(thread, findRoom(thread.argIntOrZero(-1))); }

int nativeObjectForID(Thread& thread, int) { return pushEntity(thread, findEntity(thread.argIntOrZero(-1))); }

int nativeFlipDir(Thread& thread, int)
{
    return pushed(thread.pushInt(flippedDirection(thread.argIntOrZero(-1))));
}

// Never reports: whatever the arguments, the event goes to the sink.
int nativeAnalyticsEvent(Thread& thread, int n)
{
    // The event name is the first argument; a non-string event is recorded under the empty name.
    const std::string event = textArg(thread, -n);
    // A second argument that is not a string is dropped, and the event is recorded with no
    // dimension.
    if (n == 2 && thread.argKind(-1) == Mossy::kString) {
        const std::string dimension = textArg(thread, -1);
        recordAnalyticsEvent(event.c_str(), dimension.c_str());
        return 0;
    }
    recordAnalyticsEvent(event.c_str(), nullptr);
    return 0;
}

// The font name must be a string; the size is 0 when only the name is given, the form the usage
// text gives for bitmap fonts. The cache's font id is pushed.
int nativeCreateFont(Thread& thread, int n)
{
    if (thread.argKind(-n) != Mossy::kString)
        return usageError(thread);
    const GGRef<GGString> name = Mossy::engineString(thread.argStringObject(-n));
    const int32_t size = n == 2 ? thread.argIntOrZero(-1) : 0;
    return pushed(thread.pushInt(createFont(name.get(), size)));
}

// The code is an integer, or a string whose first character counts.
int32_t codePointArg(Thread& thread, int index)
{
    // For a string the first character is decoded as UTF-8: "é" is C3 A9, length 2, C3 & (0x7F >>
    // 2) = 3, then (3 << 6) | (A9 & 0x3F) = 0xE9. An empty string yields its terminator, 0.
    if (thread.argKind(index) != Mossy::kString)
        return thread.argIntOrZero(index);
    const std::string text = textArg(thread, index);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.c_str());
    if (bytes[0] < 0x80)
        return bytes[0];
    const int length = bytes[0] >= 0xF0 ? 4 : bytes[0] >= 0xE0 ? 3 : 2;
    int32_t code = bytes[0] & (0x7F >> length);
    // The loop stops at the terminator, so a string cut off mid-sequence returns the bits gathered
    // so far instead of reading past the end.
    for (int i = 1; i < length && bytes[i]; ++i)
        code = (code << 6) | (bytes[i] & 0x3F);
    return code;
}

// Arguments from the end: advance (-1), offset point (-2), image name (-3), code (-4), font id
// (-5); a rejection from the font cache is reported as a usage error.
int nativeFontAddImage(Thread& thread, int)
{
    Mossy::PointPayload offset{};
    if (thread.argKind(-3) != Mossy::kString || !thread.argPoint(-2, &offset))
        return usageError(thread);
    const GGRef<GGString> image = Mossy::engineString(thread.argStringObject(-3));
    if (!fontAddImage(thread.argIntOrZero(-5), codePointArg(thread, -4), image.get(), {offset.x, offset.y},
                      thread.argIntOrZero(-1)))
        return usageError(thread);
    return 0;
}

int nativeFontProps(Thread& thread, int)
{
    if (thread.argKind(-1) != Mossy::kTable)
        return usageError(thread);
    // The table argument is turned into an engine dictionary before the font cache sees it; the
    // font id is the first argument.
    const GGDictionary* props = asDictionary(Mossy::valueToObject(thread.argValue(-1)));
    if (!fontProps(thread.argIntOrZero(-2), props))
        return usageError(thread);
    return 0;
}

// The usage text and key are shared so objectForID and actorForID list the same entry.
constexpr Mossy::NativeUsage kForIdUsage{"=objectForID(room_id)|=actorForID(actor_id)", "objectForID"};

// Dialogs sit with the input state and cutscenes, as the engine has always
// listed them.
constexpr Mossy::NativeEntry kGameStateNatives[] = {
    {"iskeydown", 1, 1, nativeIskeydown, "iskeydown(key)"},
    {"overlayFlashColor", 2, 2, nativeOverlayFlashColor, "overlayFlashColor(color,time)"},
    {"overlayColor", 1, 1, nativeOverlayColor, "overlayColor(color)"},
    {"overlayColorTo", 2, 2, nativeOverlayColorTo, "overlayColorTo(color,time)"},
    {"createFont", 1, 2, nativeCreateFont, "createFont(font_name_ttf,font_size)|createFont(font_name_bmf)"},
    {"fontAddImage", 5, 5, nativeFontAddImage, "fontAddImage(font,code,image,offset,advance"},
    {"fontProps", 2, 2, nativeFontProps, "fontProps(font,props_table)"},
    {"roomForID", 1, 1, nativeRoomForID, "roomForID(room_id)"},
    {"objectForID", 1, 1, nativeObjectForID, kForIdUsage},
    {"actorForID", 1, 1, nativeObjectForID, kForIdUsage},
    {"flipDir", 1, 1, nativeFlipDir, "=flipDir(dir)"},
    {"refreshUI", 0, 1, nativeRefreshUI, "refreshUI([state])"},
    {"inputState", 0, 1, nativeInputState, "inputState([state])"},
    {"startZudo", 3, 3, nativeStartZudo, "startZudo(entity,entity,filename)"},
    {"endZudo", 0, 0, nativeEndZudo, "endZudo()"},
    {"zudoChoice", 1, 1, nativeZudoChoice, "zudoChoice(index)"},
    {"cutscene", 1, 2, nativeCutscene, "cutscene(func[,override])"},
    {"inCutscene", 0, 0, nativeInCutscene, "inCutscene()"},
    {"cutsceneDoOverride", 0, 0, nativeCutsceneDoOverride, "cutsceneDoOverride()"},
    {"freezeGame", 0, 1, nativeFreezeGame, "freezeGame([state])"},
    {"pauseGame", 0, 1, nativePauseGame, "pauseGame([state])"},
    {"quitGame", 0, 0, nativeQuitGame, "quitGame()"},
    {"gameFullscreen", 0, 1, nativeGameFullscreen, "gameFullscreen([state])"},
    {"analyticsEvent", 1, 2, nativeAnalyticsEvent, "analyticsEvent(event[,dimension]"},
    {"setLanguage", 1, 1, nativeSetLanguage, {"gameSetLanguage(name)", "gameSetLanguage"}},
};

} // namespace

// Called by registerGameNatives after the sound family and before rooms.
void registerGameStateNatives(Mossy::MossyVM& vm) { vm.registerNatives(kGameStateNatives); }
