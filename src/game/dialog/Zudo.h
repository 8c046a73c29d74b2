// A dialog script (".zudo", ".bzudo" in archives) parsed into commands, with
// the state of one run through it: where it is, what it waits for, the
// choices on offer and the two entities it was started between.
//
// A dialog never names the game scene: it runs script text and callbacks on
// the script host it is given and asks the scene's services (speech, the
// game clock, halting) through DialogServices. Actors speak through Entity.
#pragma once

#include "core/GGObject.h"
#include "core/GGRef.h"
#include "core/GGString.h"
#include "game/dialog/ZudoCommand.h"
#include "world/Entity.h"
#include "world/ScriptCallbacks.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Mossy {
class ScriptHost;
struct Value;
} // namespace Mossy

// What the scene does for a dialog. Each method's default is what the world
// can answer alone, so a double overrides only what it watches: speech is
// any entity talking, stopping speech stops every entity, the clock is the
// world's, nothing halts, there is no hover to end, and "debug" is the
// setting's debug level.
class DialogServices {
  public:
    virtual ~DialogServices() = default;
    virtual bool speechActive();
    virtual void stopSpeech();
    virtual double gameTime();
    virtual bool halted() { return false; }
    // Halts the game at a dialog's file and line.
    virtual void halt([[maybe_unused]] const char* file, [[maybe_unused]] int32_t line) {}
    // Ends the pointer's hover over an entity, as a dialog start does.
    virtual void endHover() {}
    virtual bool debugOn();
};

// The host and the services together, as a running dialog uses them. The
// environment owns its services.
class DialogEnvironment {
  public:
    DialogEnvironment(Mossy::ScriptHost& host, std::unique_ptr<DialogServices> services);

    Mossy::ScriptHost& host() { return m_host; }
    DialogServices& services() { return *m_services; }
    // Calls the global script function NAME (skipped when missing).
    void callback(ScriptCallback callback, std::span<const Mossy::Value> values);

  private:
    Mossy::ScriptHost& m_host;
    std::unique_ptr<DialogServices> m_services;
};

// Why a condition list is walked; each purpose reads the once keys its own
// way. When a choice is shown or picked the list runs only for its effects.
enum class ZudoPurpose { Run, Check, Shown, Picked };

// What a step answers: keep going next frame, the dialog is over, or it
// failed.
enum ZudoStepResult : int32_t {
    kZudoWait = 0,
    kZudoFailed = -1,
    kZudoFinished = -3,
};

class Zudo final : public GGObject {
  public:
    static constexpr int32_t kChoiceSlots = 50;

    // Parses a preprocessed text. A fresh +1 dialog, or null after the parse
    // error was reported as "file(line) message". FILENAME names the file in
    // messages and once keys.
    static Zudo* parse(std::string_view text, GGString* fileName);
    // "NAME.zudo" (or "NAME.bzudo" in archives) from the content, through
    // the preprocessor, parsed, with both entities retained; the temp-once
    // keys are forgotten. A fresh +1 dialog, or null after reporting.
    static Zudo* load(Entity* first, Entity* second, GGString* name);

    const char* className() const override { return "Zudo"; }

    // One step: runs commands until one must wait. kZudoWait, kZudoFinished
    // or kZudoFailed.
    int32_t step(DialogEnvironment& env);
    // The player picked the choice at display position INDEX: nothing when
    // there is no such choice, else the result of the step that follows.
    std::optional<int32_t> choose(DialogEnvironment& env, int32_t index);
    // Moves to the node; false when the file has none of that name.
    bool jumpToNode(std::string_view label);
    bool hasNode(std::string_view label) const;
    // The dialog was ended or replaced: a step under way stops at its next
    // command and callbacks are no longer raised for it.
    void abandon() { m_abandoned = true; }
    bool abandoned() const { return m_abandoned; }

    const std::vector<GGRef<ZudoCommand>>& commands() const { return m_commands; }
    GGString* fileName() const { return m_fileName.get(); }
    Entity* first() const { return m_first.get(); }
    Entity* second() const { return m_second.get(); }
    bool failed() const { return m_error; }
    bool parrot() const { return m_parrot; }
    bool waitingForChoice() const { return m_waitingForChoice; }
    int32_t choiceCount() const { return m_choiceCount; }

  private:
    friend class ZudoParser;
    Zudo() = default;

    int32_t runCommand(DialogEnvironment& env, ZudoCommand& command);
    bool evaluate(DialogEnvironment& env, const ZudoCommand& command, ZudoPurpose purpose);
    bool evaluateCondition(DialogEnvironment& env, const ZudoCommand& command, GGString* condition,
                           ZudoPurpose purpose, bool* stop);
    // Index of the label command, searched from the current command to the
    // end and then from the start; -1 for none.
    int32_t findLabel(std::string_view label) const;
    int32_t jump(DialogEnvironment& env, const ZudoCommand& command, GGString* label);
    // "return TEXT" run as script; the string it gives (numbers as text,
    // anything else empty), or nullopt when it did not compile.
    std::optional<std::string> evaluateText(DialogEnvironment& env, GGString* expression);
    Entity* findActor(DialogEnvironment& env, GGString* name) const;
    int32_t fail(DialogEnvironment& env, const ZudoCommand& command, const std::string& message);
    bool codeRunning(DialogEnvironment& env) const;
    void clearChoices();
    // A choice callback, unless the dialog was ended while it ran.
    void raise(DialogEnvironment& env, ScriptCallback callback, std::span<const Mossy::Value> values);

    std::vector<GGRef<ZudoCommand>> m_commands;
    GGRef<GGString> m_fileName;
    bool m_error = false;
    std::array<GGRef<ZudoCommand>, kChoiceSlots> m_slots;
    std::array<int32_t, kChoiceSlots> m_display{};
    int32_t m_pc = 0;
    bool m_waitingForSpeech = false;
    bool m_parrot = true;
    bool m_waitingForChoice = false;
    int32_t m_choiceCount = 0;
    int32_t m_codeThread = 0;
    std::optional<double> m_pauseEnd;
    GGRef<Entity> m_first;
    GGRef<Entity> m_second;
    bool m_abandoned = false;
};

// The once keys of every dialog: chosen or run (1) and shown (2), kept as
// long as the program runs, and the temp-once keys, forgotten whenever a
// dialog file is loaded. Neither is saved; both live in the game state.
struct DialogMemory {
    std::map<std::string, int32_t, std::less<>> once;
    std::map<std::string, int32_t, std::less<>> tempOnce;
};
// Loading a dialog file forgets the temp-once keys.
void clearDialogTempOnce();
