// Running a dialog: conditions and their once keys, one step through the
// commands, and picking a choice.
#include "game/dialog/Zudo.h"

#include "app/GGSettings.h"
#include "core/GGLog.h"
#include "game/GameState.h"
#include "game/natives/NativeArgs.h"
#include "script/MossyHeap.h"
#include "script/host/ScriptHost.h"
#include "world/WorldSeams.h"

#include <cstdlib>

using Mossy::Value;

namespace {

// A condition that names a once key of this file: its first character says
// which kind.
enum class OnceKey { None, Once, ShowOnce, OnceEver, ShowOnceEver, TempOnce };

// A once key is a marker character followed by this dialog's own file name. With file name "bar",
// "?bar1" is Once, while "?baz1" or a lone "?" is None and runs as script.
OnceKey onceKind(GGString* condition, GGString* fileName)
{
    const std::string_view text = condition->view();
    if (text.size() <= 1 || text.substr(1, fileName->view().size()) != fileName->view())
        return OnceKey::None;
    switch (text[0]) {
    case '?': return OnceKey::Once;
    case '#': return OnceKey::ShowOnce;
    case '&': return OnceKey::OnceEver;
    case '$': return OnceKey::ShowOnceEver;
    case '^': return OnceKey::TempOnce;
    default: return OnceKey::None;
    }
}

bool anyEntityTalking()
{
    for (const auto& [id, entity] : entitiesById()) {
        if (entity->talking)
            return true;
    }
    return false;
}

// The entities are copied into retained refs before any stopTalking runs. This way the loop never
// walks entitiesById() while a call might change it, and each entity stays alive through its own
// call.
void stopEveryEntity()
{
    std::vector<GGRef<Entity>> talking;
    for (const auto& [id, entity] : entitiesById())
        talking.push_back(entity);
    for (const GGRef<Entity>& entity : talking)
        entity->stopTalking();
}

} // namespace

void clearDialogTempOnce() { g_game.dialogMemory.tempOnce.clear(); }

bool DialogServices::speechActive() { return anyEntityTalking(); }

void DialogServices::stopSpeech() { stopEveryEntity(); }

double DialogServices::gameTime()
{
    WorldServices* world = worldServices();
    return world ? world->now() : 0;
}

bool DialogServices::debugOn() { return settings().debugLevel != 0; }

DialogEnvironment::DialogEnvironment(Mossy::ScriptHost& host, std::unique_ptr<DialogServices> services)
    : m_host(host), m_services(std::move(services))
{
}

void DialogEnvironment::callback(ScriptCallback callback, std::span<const Value> values)
{
    m_host.callScript(nullptr, callbackName(callback), values);
}

// Setting m_error makes every later step and choose answer kZudoFailed. Returning kZudoFailed lets
// callers pass it straight on.
int32_t Zudo::fail(DialogEnvironment& env, const ZudoCommand& command, const std::string& message)
{
    // Reported at error level: the game halts at the dialog's line and can
    // be looked at, where a fatal report would end the program.
    logError("%s(%d) %s", m_fileName->text(), command.line(), message.c_str());
    env.services().halt(m_fileName->text(), command.line());
    m_error = true;
    return kZudoFailed;
}

// The text is run as "return EXPR" under the name "exec". An expression giving 3 yields "3", and
// one giving 2.5 yields "2.5" through %g.
std::optional<std::string> Zudo::evaluateText(DialogEnvironment& env, GGString* expression)
{
    GGString* code = stringWithFormat("return %@", expression);
    Mossy::GGMossyRef* result = env.host().execText(code->text(), {.name = "exec", .startLine = 1});
    if (!result)
        return std::nullopt;
    const Value& value = result->value();
    if (value.kind == Mossy::kString)
        return std::string(value.string->view());
    if (value.kind == Mossy::kInt)
        return std::to_string(value.i);
    if (value.kind == Mossy::kFloat)
        return stringWithFormat("%g", static_cast<double>(value.f))->text();
    return std::string();
}

bool Zudo::evaluateCondition(DialogEnvironment& env, const ZudoCommand& command, GGString* condition,
                             ZudoPurpose purpose, bool* stop)
{
    // A "debug" condition ends the walk of the list whatever follows it. For Shown and Picked it
    // answers false and stops, so the once keys after it are not touched.
    if (condition->isEqualToText("debug")) {
        // With debugging on, "debug" passes the whole list at once.
        *stop = true;
        return (purpose == ZudoPurpose::Run || purpose == ZudoPurpose::Check) && env.services().debugOn();
    }
    const OnceKey kind = onceKind(condition, m_fileName.get());
    if (kind == OnceKey::None) {
        // Any other condition runs as script at the command's own line, so script errors point
        // into the dialog file.
        GGString* code = stringWithFormat("return %@", condition);
        Mossy::GGMossyRef* result =
            env.host().execText(code->text(), {.name = m_fileName->text(), .startLine = command.line()});
        if (!result) {
            fail(env, command, "Exec error.");
            return false;
        }
        return Mossy::isTrue(result->value());
    }
    std::string key(condition->view());
    // Once and ShowOnce keys carry the suffix "actor", while the Ever kinds are stored under the
    // condition text alone.
    if (kind == OnceKey::Once || kind == OnceKey::ShowOnce)
        key += "actor";
    auto& keys = kind == OnceKey::TempOnce ? g_game.dialogMemory.tempOnce : g_game.dialogMemory.once;
    const bool present = keys.count(key) != 0;
    const bool shownKind = kind == OnceKey::ShowOnce || kind == OnceKey::ShowOnceEver;
    // Run records a plain key (value 1) as soon as it passes, but leaves shown kinds alone. Check
    // only reads. Shown records shown kinds (value 2), and Picked records plain kinds. So a "#"
    // choice is offered until it has been displayed once, and a "?" choice until it is picked.
    switch (purpose) {
    case ZudoPurpose::Run:
        if (present)
            return false;
        if (!shownKind)
            keys[key] = 1;
        return true;
    case ZudoPurpose::Check: return !present;
    case ZudoPurpose::Shown:
        if (present)
            return false;
        if (shownKind)
            keys[key] = 2;
        return true;
    case ZudoPurpose::Picked:
        if (shownKind)
            return !present;
        if (!present)
            keys[key] = 1;
        return true;
    }
    return true;
}

bool Zudo::evaluate(DialogEnvironment& env, const ZudoCommand& command, ZudoPurpose purpose)
{
    GGArray* conditions = command.conditions();
    // Non-string conditions are skipped. Keys recorded by earlier conditions stay recorded even
    // when a later condition fails.
    for (int32_t i = 0; i < conditions->count(); ++i) {
        GGString* condition = asString(conditions->objectAt(i));
        if (!condition)
            continue;
        bool stop = false;
        const bool passed = evaluateCondition(env, command, condition, purpose, &stop);
        if (stop)
            return passed;
        if (!passed)
            return false;
    }
    return true;
}

int32_t Zudo::findLabel(std::string_view label) const
{
    const int32_t count = static_cast<int32_t>(m_commands.size());
    // The search starts at the command just run (m_pc - 1, clamped into 0..count) and wraps round.
    // With 10 commands and m_pc 4, it tries indices 3..9 and then 0..2, so among duplicate labels
    // the nearest one after the current command wins.
    const int32_t current = std::min(std::max(m_pc - 1, 0), count);
    for (int32_t pass = 0; pass < 2; ++pass) {
        const int32_t from = pass == 0 ? current : 0;
        const int32_t to = pass == 0 ? count : current;
        for (int32_t i = from; i < to; ++i) {
            const ZudoCommand& command = *m_commands[static_cast<size_t>(i)];
            if (command.type() == kZudoLabel && command.name() && command.name()->view() == label)
                return i;
        }
    }
    return -1;
}

bool Zudo::hasNode(std::string_view label) const
{
    for (const GGRef<ZudoCommand>& command : m_commands) {
        if (command->type() == kZudoLabel && command->name() && command->name()->view() == label)
            return true;
    }
    return false;
}

bool Zudo::jumpToNode(std::string_view label)
{
    const int32_t index = findLabel(label);
    if (index < 0)
        return false;
    // m_pc lands on the label itself. Running a label does nothing, so the command after it
    // follows.
    m_pc = index;
    return true;
}

int32_t Zudo::jump(DialogEnvironment& env, const ZudoCommand& command, GGString* label)
{
    // Exit moves m_pc past the last command, so any later step also answers kZudoFinished.
    if (label->isEqualToText("exit")) {
        m_pc = static_cast<int32_t>(m_commands.size());
        return kZudoFinished;
    }
    if (!jumpToNode(label->view()))
        return fail(env, command, stringWithFormat("Node '%@' not found.", label)->text());
    return kZudoWait;
}

Entity* Zudo::findActor(DialogEnvironment& env, GGString* name) const
{
    // Live actor entities are matched by name first. Failing that, a root-table global of that
    // name whose "_id" slot holds a number names the entity by id.
    for (const auto& [id, entity] : entitiesById()) {
        if (entity->isActor() && entity->name && entity->name->isEqual(name))
            return entity.get();
    }
    const Value* value = env.host().vm().rootTable()->lookupSafe(Mossy::String::intern(name->view()));
    if (!value || value->kind != Mossy::kTable)
        return nullptr;
    const Value* id = value->table->slot(Mossy::String::intern("_id"));
    return id && id->isNumber() ? findEntity(id->asInt()) : nullptr;
}

bool Zudo::codeRunning(DialogEnvironment& env) const
{
    // m_codeThread is 0 when no code command is pending. A thread the scheduler no longer knows
    // counts as finished.
    if (!m_codeThread)
        return false;
    const Mossy::ThreadRecord* record = env.host().scheduler().find(m_codeThread);
    return record && !record->finished;
}

void Zudo::raise(DialogEnvironment& env, ScriptCallback callback, std::span<const Value> values)
{
    if (!m_abandoned)
        env.callback(callback, values);
}

void Zudo::clearChoices()
{
    for (GGRef<ZudoCommand>& slot : m_slots)
        slot = nullptr;
    // Display positions go back to -1, so choose rejects any stale index.
    m_display.fill(-1);
    m_choiceCount = 0;
}

// The value kZudoWait from runCommand means "go on with the next command";
// any other value ends the step. Commands that wait answer kStepPaused.
namespace {
// The value 1 is distinct from every ZudoStepResult value (0, -1 and -3).
constexpr int32_t kStepPaused = 1;
}

// A failed dialog stays failed, and an open choice waits for choose. Speech and pause waits are
// cleared once they are over. The loop then runs commands until one pauses, a code thread is still
// running, or the dialog ends.
int32_t Zudo::step(DialogEnvironment& env)
{
    if (m_error)
        return kZudoFailed;
    if (m_waitingForChoice)
        return kZudoWait;
    if (m_waitingForSpeech) {
        if (env.services().speechActive())
            return kZudoWait;
        m_waitingForSpeech = false;
    }
    if (m_pauseEnd) {
        if (env.services().gameTime() < *m_pauseEnd)
            return kZudoWait;
        m_pauseEnd.reset();
    }
    for (;;) {
        if (m_abandoned)
            return kZudoFinished;
        if (m_pc >= static_cast<int32_t>(m_commands.size()))
            return kZudoFinished;
        if (codeRunning(env))
            return kZudoWait;
        m_codeThread = 0;
        // m_pc advances before the command runs, so commands that must retry undo it with --m_pc,
        // and jumps overwrite it.
        GGRef<ZudoCommand> command = m_commands[static_cast<size_t>(m_pc++)];
        const int32_t result = runCommand(env, *command);
        if (m_error)
            return kZudoFailed;
        if (result == kStepPaused)
            return kZudoWait;
        if (result != kZudoWait)
            return result;
    }
}

int32_t Zudo::runCommand(DialogEnvironment& env, ZudoCommand& command)
{
    const int32_t type = command.type();
    const auto waitForSpeech = [&] {
        // Stepping back makes the same command run again once the speech has ended.
        --m_pc;
        m_waitingForSpeech = true;
        return kStepPaused;
    };
    // A say waits for speech before its conditions are evaluated, so a once key is not spent on an
    // attempt that will retry.
    if (type == kZudoSay && env.services().speechActive())
        return waitForSpeech();
    if (type == kZudoIf) {
        // An if whose conditions fail jumps to the label in its name. One whose conditions pass
        // falls through to the next command.
        if (!evaluate(env, command, ZudoPurpose::Run))
            return m_error ? kZudoFailed : jump(env, command, command.name());
        return kZudoWait;
    }
    // Numbered choices only Check, so merely listing a choice records no key. Every other command
    // is evaluated with Run, and a failing list skips the command.
    if (isZudoChoice(type) && type != kZudoChoice) {
        if (!evaluate(env, command, ZudoPurpose::Check))
            return kZudoWait;
    } else if (!evaluate(env, command, ZudoPurpose::Run)) {
        return kZudoWait;
    }
    switch (type) {
    case kZudoSay:
    case kZudoSayExpression: {
        if (env.services().speechActive())
            return waitForSpeech();
        Entity* actor = findActor(env, command.name());
        if (!actor)
            return fail(env, command, stringWithFormat("Actor '%@' not found.", command.name())->text());
        std::string text(command.argument()->view());
        if (type == kZudoSayExpression) {
            std::optional<std::string> said = evaluateText(env, command.argument());
            if (!said)
                return fail(env, command, "Exec error.");
            text = *said;
        }
        if (actor->speaksInCurrentRoom())
            actor->sayText(stringWithBytes(text.data(), static_cast<int32_t>(text.size())));
        return kZudoWait;
    }
    case kZudoPause:
        if (env.services().speechActive())
            --m_pc;
        else
            m_pauseEnd = env.services().gameTime() + std::strtod(command.name()->text(), nullptr);
        return kStepPaused;
    case kZudoWaitFor: {
        Entity* actor = findActor(env, command.name());
        // When no such actor exists, the command waits for any speech instead.
        const bool busy = actor ? actor->walking || actor->talking : env.services().speechActive();
        if (busy)
            --m_pc;
        return kStepPaused;
    }
    case kZudoCode:
        // The code runs on its own thread. The next command starts only after codeRunning sees
        // that thread finish, checked at the top of the step loop.
        m_codeThread = env.host().execTextThread(command.name()->text(),
                                                 {.name = m_fileName->text(), .startLine = command.line()});
        return kZudoWait;
    case kZudoJump: return jump(env, command, command.name());
    case kZudoEndChoices:
        // A choice block that showed no choices falls through, so the dialog goes on past it.
        if (m_choiceCount == 0)
            return kZudoWait;
        raise(env, ScriptCallback::ShowZudoChoices, {});
        m_waitingForChoice = true;
        return kStepPaused;
    case kZudoBeginChoices:
        if (env.services().speechActive())
            return waitForSpeech();
        clearChoices();
        raise(env, ScriptCallback::BeginZudoChoices, {});
        return kZudoWait;
    case kZudoShutUp: env.services().stopSpeech(); return kStepPaused;
    case kZudoParrot:
        // Parrot is on unless the name is exactly "off" or "OFF".
        m_parrot = !command.name()->isEqualToText("off") && !command.name()->isEqualToText("OFF");
        return kStepPaused;
    case kZudoLimit: return kStepPaused;
    default: break;
    }
    if (!isZudoChoice(type) || type == kZudoChoice)
        return kZudoWait;
    // Choice types follow kZudoChoice in order, so type kZudoChoice + 1 uses slot 0. When a slot
    // is already filled, the first choice with that number stays and later ones are dropped.
    const int32_t slot = type - kZudoChoice - 1;
    if (m_slots[static_cast<size_t>(slot)])
        return kZudoWait;
    m_slots[static_cast<size_t>(slot)] = GGRef<ZudoCommand>::retain(&command);
    const int32_t index = m_choiceCount;
    // Slots are indexed by choice number and display positions by the order shown. Choices 3 and 1
    // shown in that order give m_display {2, 0}.
    m_display[static_cast<size_t>(index)] = slot;
    evaluate(env, command, ZudoPurpose::Shown);
    if (m_error)
        return kZudoFailed;
    std::optional<std::string> text = evaluateText(env, command.name());
    if (!text)
        return fail(env, command, "Exec error.");
    Mossy::Held shown(Mossy::stringValue(*text));
    Mossy::Held target(Mossy::stringValue(command.argument()->view()));
    const Value values[] = {Value::makeInt(index), shown.get(), target.get()};
    raise(env, ScriptCallback::AddZudoChoice, values);
    // A halt raised inside the callback ends the step as failed before the count grows.
    if (env.services().halted())
        return kZudoFailed;
    ++m_choiceCount;
    return kZudoWait;
}

std::optional<int32_t> Zudo::choose(DialogEnvironment& env, int32_t index)
{
    // Out-of-range positions, and positions without a filled slot, give nullopt without changing
    // any state.
    if (index < 0 || index > m_choiceCount || index >= kChoiceSlots)
        return std::nullopt;
    const int32_t slot = m_display[static_cast<size_t>(index)];
    if (slot < 0 || slot >= kChoiceSlots || !m_slots[static_cast<size_t>(slot)])
        return std::nullopt;
    GGRef<ZudoCommand> choice = m_slots[static_cast<size_t>(slot)];
    GGString* label = choice->argument();
    const bool toExit = label->isEqualToText("exit");
    // The target is resolved before any key is recorded, so a missing node fails without spending
    // the pick.
    const int32_t target = toExit ? static_cast<int32_t>(m_commands.size()) : findLabel(label->view());
    if (target < 0)
        return fail(env, *choice, stringWithFormat("Node '%@' not found.", label)->text());
    evaluate(env, *choice, ZudoPurpose::Picked);
    if (m_error)
        return kZudoFailed;
    // With parrot on, the first entity says the choice's text, which is evaluated again, if that
    // entity speaks in the current room.
    if (m_parrot && m_first) {
        std::optional<std::string> text = evaluateText(env, choice->name());
        if (!text)
            return fail(env, *choice, "Exec error.");
        if (m_first->speaksInCurrentRoom())
            m_first->sayText(stringWithBytes(text->data(), static_cast<int32_t>(text->size())));
    }
    // The end callback goes out and the choices are cleared before the jump. A step then runs from
    // the target at once, and its result is what choose returns.
    raise(env, ScriptCallback::EndZudoChoices, {});
    m_waitingForChoice = false;
    clearChoices();
    m_pc = target;
    return step(env);
}
