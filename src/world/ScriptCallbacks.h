// Every global script function the engine calls by name, one row each: the
// world's (rooms, entities, triggers, lines), the scene's (input, speech,
// cutscenes, pause, quit) and the dialogs'. A new callback is a new row; the
// scene's bridge raises any of them by its enum, and the recording test
// double prints the row's name with the arguments it was given.
#pragma once

#include "script/MossyValue.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

enum class ScriptCallback : uint8_t {
    // Rooms and entities.
    EnterRoom,
    ExitRoom,
    InitRoom,
    InitObject,
    EnterObject,
    ExitObject,
    EnterActor,
    ActorArrived,
    ActorWalkTo,
    TriggerCallback,
    TriggerSound,
    SayingLine,
    // The scene.
    Main,
    SelectedActorChanged,
    StartSayline,
    DoneSayline,
    StartCutscene,
    OverrideCutscene,
    EndCutscene,
    ClickedDownAt,
    ClickedDragAt,
    ClickedUpAt,
    HoverObject,
    KeyDown,
    KeyUp,
    PauseGame,
    GameFocus,
    QuitGame,
    RestoredGame,
    // Dialogs.
    StartZudo,
    EndZudo,
    ShowZudoChoices,
    BeginZudoChoices,
    AddZudoChoice,
    EndZudoChoices,
};

// What one argument is. A table argument is a room's or entity's script
// table, or null when it has none.
enum class CallbackArg : uint8_t { Table, Int, Point, String, Any };

// What the engine reads from the result; None means it is ignored.
enum class CallbackResult : uint8_t { None, Int, String, Any };

struct CallbackRow {
    ScriptCallback callback;
    std::string_view name;
    // The arguments in order; a row with fewer leaves the rest unused.
    std::array<CallbackArg, 4> args;
    uint8_t argCount;
    CallbackResult result;
};

// In the enum's order, so a callback finds its row by index.
inline constexpr CallbackRow kScriptCallbacks[] = {
    // (room table, step 1-3)
    {ScriptCallback::EnterRoom,
     "_enterRoom",
     {CallbackArg::Table, CallbackArg::Int},
     2,
     CallbackResult::None},
    {ScriptCallback::ExitRoom, "_exitRoom", {CallbackArg::Table, CallbackArg::Int}, 2, CallbackResult::None},
    // (room table), after the room is defined
    {ScriptCallback::InitRoom, "_initRoom", {CallbackArg::Table}, 1, CallbackResult::None},
    // (object table)
    {ScriptCallback::InitObject, "_initObject", {CallbackArg::Table}, 1, CallbackResult::None},
    {ScriptCallback::EnterObject, "_enterObject", {CallbackArg::Table}, 1, CallbackResult::None},
    {ScriptCallback::ExitObject, "_exitObject", {CallbackArg::Table}, 1, CallbackResult::None},
    // (actor table)
    {ScriptCallback::EnterActor, "_enterActor", {CallbackArg::Table}, 1, CallbackResult::None},
    {ScriptCallback::ActorArrived, "_actorArrived", {CallbackArg::Table}, 1, CallbackResult::None},
    // (actor table, goal): 1 refuses the walk
    {ScriptCallback::ActorWalkTo,
     "_actorWalkTo",
     {CallbackArg::Table, CallbackArg::Point},
     2,
     CallbackResult::Int},
    // (trigger table, actor table, the trigger's callback, 2 entering or 4 leaving)
    {ScriptCallback::TriggerCallback,
     "_triggerCallback",
     {CallbackArg::Table, CallbackArg::Table, CallbackArg::Any, CallbackArg::Int},
     4,
     CallbackResult::None},
    // (entity table, trigger name) from an animation frame
    {ScriptCallback::TriggerSound,
     "_triggerSound",
     {CallbackArg::Table, CallbackArg::String},
     2,
     CallbackResult::None},
    // (actor table, text): a replacement text, or anything else to keep it
    {ScriptCallback::SayingLine,
     "_sayingLine",
     {CallbackArg::Table, CallbackArg::String},
     2,
     CallbackResult::String},
    // started as the game's first thread
    {ScriptCallback::Main, "_main", {}, 0, CallbackResult::None},
    // (actor table)
    {ScriptCallback::SelectedActorChanged,
     "_selectedActorChanged",
     {CallbackArg::Table},
     1,
     CallbackResult::None},
    // (actor table, text): the image that shows the line
    {ScriptCallback::StartSayline,
     "_startSayline",
     {CallbackArg::Table, CallbackArg::String},
     2,
     CallbackResult::Any},
    // (actor table)
    {ScriptCallback::DoneSayline, "_doneSayline", {CallbackArg::Table}, 1, CallbackResult::None},
    {ScriptCallback::StartCutscene, "_startCutscene", {}, 0, CallbackResult::None},
    // (1 when the override starts, 0 when it was refused)
    {ScriptCallback::OverrideCutscene, "_overrideCutscene", {CallbackArg::Int}, 1, CallbackResult::None},
    {ScriptCallback::EndCutscene, "_endCutscene", {}, 0, CallbackResult::None},
    // (screen point, buttons)
    {ScriptCallback::ClickedDownAt,
     "_clickedDownAt",
     {CallbackArg::Point, CallbackArg::Int},
     2,
     CallbackResult::None},
    // (screen point)
    {ScriptCallback::ClickedDragAt, "_clickedDragAt", {CallbackArg::Point}, 1, CallbackResult::None},
    // (screen point, buttons)
    {ScriptCallback::ClickedUpAt,
     "_clickedUpAt",
     {CallbackArg::Point, CallbackArg::Int},
     2,
     CallbackResult::None},
    // (1 enter, 2 move or 3 leave, entity table, room point or null)
    {ScriptCallback::HoverObject,
     "_hoverObject",
     {CallbackArg::Int, CallbackArg::Table, CallbackArg::Any},
     3,
     CallbackResult::None},
    // (key, modifiers)
    {ScriptCallback::KeyDown, "_keyDown", {CallbackArg::Int, CallbackArg::Int}, 2, CallbackResult::None},
    {ScriptCallback::KeyUp, "_keyUp", {CallbackArg::Int, CallbackArg::Int}, 2, CallbackResult::None},
    // (1 paused, 0 running)
    {ScriptCallback::PauseGame, "_pauseGame", {CallbackArg::Int}, 1, CallbackResult::None},
    // (1 focused, 0 not)
    {ScriptCallback::GameFocus, "_gameFocus", {CallbackArg::Int}, 1, CallbackResult::None},
    // (): 1 lets the game quit
    {ScriptCallback::QuitGame, "_quitGame", {}, 0, CallbackResult::Int},
    // (slot): a saved game was restored; threads, images and buttons are
    // gone and the game builds them again here
    {ScriptCallback::RestoredGame, "_restoredGame", {CallbackArg::Int}, 1, CallbackResult::None},
    // (first entity table, second entity table or null)
    {ScriptCallback::StartZudo,
     "_startZudo",
     {CallbackArg::Table, CallbackArg::Table},
     2,
     CallbackResult::None},
    {ScriptCallback::EndZudo, "_endZudo", {}, 0, CallbackResult::None},
    {ScriptCallback::ShowZudoChoices, "_showZudoChoices", {}, 0, CallbackResult::None},
    {ScriptCallback::BeginZudoChoices, "_beginZudoChoices", {}, 0, CallbackResult::None},
    // (display number, shown text, the node it leads to)
    {ScriptCallback::AddZudoChoice,
     "_addZudoChoice",
     {CallbackArg::Int, CallbackArg::String, CallbackArg::String},
     3,
     CallbackResult::None},
    {ScriptCallback::EndZudoChoices, "_endZudoChoices", {}, 0, CallbackResult::None},
};

constexpr bool callbackRowsInOrder()
{
    for (size_t i = 0; i < std::size(kScriptCallbacks); ++i)
        if (static_cast<size_t>(kScriptCallbacks[i].callback) != i)
            return false;
    return true;
}
static_assert(callbackRowsInOrder(), "the callback rows follow the enum's order");

constexpr const CallbackRow& callbackRow(ScriptCallback callback)
{
    return kScriptCallbacks[static_cast<size_t>(callback)];
}

// The global function's name, e.g. "_enterRoom".
constexpr const char* callbackName(ScriptCallback callback) { return callbackRow(callback).name.data(); }

// Whether the values fit the row's arguments in count and kind (a table
// argument also takes null); the bridge checks every raise in debug builds.
bool callbackArgumentsFit(ScriptCallback callback, std::span<const Mossy::Value> args);
