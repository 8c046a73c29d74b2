// The script host: one object that owns a machine and everything that runs
// scripts on it across frames. It keeps
// - the machine (MossyVM), which points back at its host so natives reach
//   the host through their thread: thread.vm()->host();
// - the scheduler: the thread records, the current record and the ids;
// - the compiled-text cache (texts run by execText) and the source cache
//   (the lines of the script files it loaded, for traces), both cleared
//   when the host goes away;
// - the hooks of the layers above (HostHooks), with the state of the thread
//   library: watched values, the input state and the trace switches.
//
// Two hosts share nothing but what the engine keeps process-wide (interned
// strings, compiler constants, the usage texts, the object heap and the
// counting switch): their records, ids and caches are their own.
//
// Hooks: whoever creates the host fills in hooks() (mossy run installs its
// frame clock, the game scene its waits and clock). The one hook that the
// application knows before any host exists, the sprite-sheet frame check,
// is a process-wide default that every new host copies into its hooks
// (setDefaultSheetFrameHook); a host may replace its copy.
//
// The debug console runs script text through plain function hooks, so the
// host that answers it is named in one process-wide pointer, set by
// installConsoleHooks() and cleared when that host goes away.
#pragma once

#include "core/GGDebugConsole.h"
#include "script/MossyHeld.h"
#include "script/MossyVM.h"
#include "script/host/Scheduler.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace Mossy {

// Whether "sheet:frame" names a frame of a sprite sheet.
using SheetFrameHook = bool (*)(const char* name);

// Services of the layers above the script machine: single calls up, so plain
// function pointers; an unset one does nothing or gives the default below.
// They take no context: an installer that needs its own state reaches it
// through its process-wide accessor (the game scene through gameScene()).
struct HostHooks {
    // The game's wait types 100-105: non-zero while the record's wait holds.
    int (*wait)(ThreadRecord& record) = nullptr;
    // Whether the script debugger stopped execution.
    bool (*debuggerStopped)() = nullptr;
    // A record was removed after its thread ended.
    void (*threadEnded)(int id) = nullptr;
    // What `addfolder` in a compiled script does (nothing without it).
    void (*addFolder)(const char* folder) = nullptr;
    // The game clock `gametime` reads, in seconds (0 without it).
    double (*gameTime)() = nullptr;
    // Stand-ins for the machine's own clocks, for runs that must repeat:
    // seconds on a running clock (`microtime` counts from its first
    // reading), and seconds since 1970 (`systemtime`, and "now" for
    // `strtime`). Unset, the performance counter and the system time answer.
    double (*runningClock)() = nullptr;
    int64_t (*wallClock)() = nullptr;
    // None are frames without it.
    SheetFrameHook sheetFrame = nullptr;
};

// The process-wide sheet-frame check that new hosts copy (see above).
void setDefaultSheetFrameHook(SheetFrameHook hook);

// Loading and booting scripts.
enum class BootStatus : int {
    Ok = 0,
    Missing = -101,
    Failed = -1,
};

// How execText and execTextThread compile and run a text.
struct ExecOptions {
    // Reports no compile or runtime errors.
    bool quiet = false;
    // Runs the preprocessor over the text first.
    bool preprocess = false;
    // The file name in messages and line tables.
    const char* name = "exec";
    int startLine = 1;
};

// An engine object holding one script value, retained while it lives.
class GGMossyRef final : public GGObject {
  public:
    static GGMossyRef* make(const Value& value) { return new GGMossyRef(Held(value)); }
    static GGMossyRef* make(Held value) { return new GGMossyRef(std::move(value)); }

    const char* className() const override { return "GGMossyRef"; }
    int32_t intValue() const override { return m_value->isNumber() ? m_value->asInt() : 0; }
    float floatValue() const override { return m_value->isNumber() ? m_value->asFloat() : 0; }
    const Value& value() const { return m_value.get(); }

  private:
    explicit GGMossyRef(Held value) : m_value(std::move(value)) {}
    Held m_value;
};

class ScriptHost {
  public:
    // Makes the machine (with the core library); refCountBits is the
    // "debugMossyRefCounting" value. The libraries are registered by the
    // creator (registerThreadLibrary, registerStandardLibrary).
    explicit ScriptHost(int refCountBits);
    ~ScriptHost();
    ScriptHost(const ScriptHost&) = delete;
    ScriptHost& operator=(const ScriptHost&) = delete;

    MossyVM& vm() { return m_vm; }
    const MossyVM& vm() const { return m_vm; }
    Scheduler& scheduler() { return m_scheduler; }
    const Scheduler& scheduler() const { return m_scheduler; }
    HostHooks& hooks() { return m_hooks; }
    const HostHooks& hooks() const { return m_hooks; }

    // Makes the debug console's "exec", "!", "@", "print" and trace
    // commands run on this host (until it goes away).
    void installConsoleHooks();

    // The per-frame scheduler.
    SchedulerResult updateThreads(float dt) { return m_scheduler.update(dt); }
    void stopLocalThreads() { m_scheduler.stopLocal(); }
    void stopThread(int id) { m_scheduler.stop(id); }

    // Host calls into scripts (at most five values each).
    // Calls the table's member (the root table's when null) and answers its
    // result, or null when there is no such function or the call failed or
    // waited.
    GGMossyRef* callScript(Table* table, const char* name, std::span<const Value> values);
    // Starts a root function on a global, pauseable record; always 0.
    int startScript(const char* name, std::span<const Value> values);
    // Starts a closure on a global record that is not pauseable; its id when
    // it waits, else 0.
    int startClosure(const Value& closure);
    GGMossyRef* execText(const char* text, const ExecOptions& options);
    int execTextThread(const char* text, const ExecOptions& options);

    // Reads a script file from the content (archives or search paths),
    // enters its lines in the source cache and preprocesses it. Null when
    // it is missing (Missing) or the preprocessor failed (Failed).
    std::unique_ptr<std::string> loadScriptSource(const std::string& name, BootStatus* status);
    // The cached text of a source line, or null.
    const std::string* cachedSourceLine(const std::string& file, int line) const;
    // Compiles text into a bundle with the machine's compile-error handler
    // (none when quiet); empty when it did not compile.
    std::vector<uint8_t> compileScriptText(const std::string& text, const std::string& name, int startLine,
                                           bool quiet);
    // The boot steps that do not need the game: loads "Defines.mossy" when
    // it exists, then the main script (a bundle when bundleName is given,
    // else the source "Boot.mossy"), logs "Code size: %s", loads it and runs
    // its root on a thread that gets a record when it waits.
    BootStatus bootScripts(const char* bundleName);

    // The thread library's state.
    bool tracing() const { return m_tracing; }
    void setTracing(bool on) { m_tracing = on; }
    void toggleTraceCounter() { m_traceCounter = m_traceCounter ? 0 : 1; }
    // Prints "file(line) - text" with the line's cached source text, or
    // "file(line)" when the text is not cached.
    void traceLine(const char* file, int line) const;
    int inputState() const { return m_inputState; }
    void setInputState(int state) { m_inputState = state; }
    // The value of watch slot 0-4 (null when unset).
    const Value& watchedValue(int slot) const;
    void setWatchedValue(int slot, const Value& value);

  private:
    Prototype* prototypeForText(const char* text, const ExecOptions& options);
    void enterSourceLines(const std::string& name, std::string_view text);

    // First member: destroyed last, after everything that holds its values.
    MossyVM m_vm;
    HostHooks m_hooks;
    Scheduler m_scheduler;
    // Compiled texts by their text: the guid of their root prototype. Keyed
    // by the whole text, so two texts never share code through a hash
    // collision.
    std::unordered_map<std::string, std::string> m_compiledTexts;
    std::unordered_map<std::string, std::vector<std::string>> m_sourceLines;
    bool m_tracing = false;
    int m_traceCounter = 0;
    int m_inputState = 0;
    std::array<Held, kWatchSlotCount> m_watchValues;
};

// "1,234,567".
std::string groupThousands(uint64_t value);

} // namespace Mossy
