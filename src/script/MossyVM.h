// The Mossy virtual machine: loaded prototypes, the root table, the native
// registry and the script threads that execute instructions. Scheduling
// threads across frames is the business of the host that owns the machine
// (script/host/ScriptHost.h).
#pragma once

#include "core/GGRef.h"
#include "script/MossyFunctionProto.h"
#include "script/MossyHeap.h"
#include "script/MossyHeld.h"
#include "script/lib/MossyHandleTable.h"

#include <cstdarg>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

class GGObject;
class GGString;

namespace Mossy {

class MossyVM;
class ScriptHost;
class Thread;

// A loaded function as the machine runs it: constants as values, names
// interned, and code that the call-site rewrite may change.
class Prototype {
  public:
    std::string guid;
    String* name = nullptr;
    String* fileName = nullptr;
    int32_t paramCount = 0;
    int32_t defaultCount = 0;
    int32_t localCount = 0;
    std::vector<int32_t> defaultIndices;
    std::vector<Value> constants;
    std::vector<uint32_t> code;
    std::vector<LineEntry> lines;
    // The deepest the value stack gets while this function runs.
    int32_t maxStack = 0;
    // Positions that some jump lands on; a call there is never bound to a
    // native, because the callee may come from another path.
    std::vector<bool> jumpTargets;
    // The prototypes that OP_PUSH_FUNCTION constants name, found on first
    // use (indexed by constant); emptied when a guid is loaded again.
    std::vector<Prototype*> functions;

    // The source line of the instruction at position, or -1.
    int32_t lineAt(int32_t position) const;
};

// Thread states and call results. The numbers are the engine's: they reach
// scripts and logs. Inside the instruction loop results travel as int, a
// state or a negative error code (see stateCode).
enum class ThreadState : int {
    // A call or run that an error stopped.
    Failed = -1,
    Finished = 201,
    Suspended = 202,
    Running = 203,
    // A call returned to its caller.
    Returned = 204,
};

constexpr int stateCode(ThreadState state) { return static_cast<int>(state); }

// Error codes the machine reports with.
enum ErrorCode : int {
    kErrorGeneric = -1,
    kErrorKeyNotString = -1002,
    kErrorBadCall = -1004,
    kErrorStack = -1005,
    kErrorArithmetic = -1006,
    kErrorType = -1007,
    kErrorNativeArgs = -1008,
    kErrorDelegate = -1009,
    kErrorScript = -1010,
    kNoSuchNative = -107,
};

// Returns 1 after pushing one result, 0 for none, a negative code after
// reporting a failure.
using NativeHandler = int (*)(Thread& thread, int argCount);

// The text the console shows for a native and the usage dictionary's key it
// is entered under. Natives that share a handler share one of these, so a
// text is written once however many names call it.
struct NativeUsage {
    constexpr NativeUsage() = default;
    // A row gives its text alone when it is entered under the native's own
    // name.
    constexpr NativeUsage(const char* text, const char* key = nullptr) : text(text), key(key) {}

    // Null enters nothing.
    const char* text = nullptr;
    // Null: the native's own name.
    const char* key = nullptr;
};

// One row of a native library's table. Libraries keep their natives in a
// constant array of these, in the order the engine registers them, so the
// order is a list anyone can read; registering a row again replaces the
// handler under the same index.
struct NativeEntry {
    const char* name;
    int minArgs;
    int maxArgs;
    NativeHandler handler;
    NativeUsage usage = {};
};

// What a table that may not grow any more reports.
inline constexpr const char* kTableTooLarge = "Table too large";

struct NativeFunction {
    std::string name;
    NativeHandler handler = nullptr;
    int minArgs = 0;
    int maxArgs = 0;
    // The usage dictionary's key this native entered its text under, or
    // null when it entered none (tools list natives with their texts).
    const char* usageKey = nullptr;
};

class Thread {
  public:
    static constexpr int kStackSize = 256;
    static constexpr int kMaxFrames = 100;

    explicit Thread(MossyVM* vm);
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    MossyVM* vm() const { return m_vm; }
    ThreadState state() const { return m_state; }
    bool quiet() const { return m_quiet; }
    void setQuiet(bool quiet) { m_quiet = quiet; }
    int sp() const { return m_sp; }
    int frameCount() const { return m_frameCount; }
    FunctionClosure* frameAt(int depth) const { return m_callStack[depth]; }
    FunctionClosure* currentFrame() const { return m_frameCount ? m_callStack[m_frameCount - 1] : nullptr; }

    // Calls the closure with the n arguments already pushed and runs until
    // that call returns (Returned, the result on top when wanted), the
    // thread suspends (Suspended) or fails (Failed).
    ThreadState callFunction(Table* thisTable, FunctionClosure* closure, int argCount, bool resultWanted);
    // Starts the prototype as the body of this thread (this = root table).
    int start(Prototype* proto, bool resultWanted);
    // Runs frames until the call stack is empty (Finished), the thread
    // suspends (Suspended) or an error stops it (Failed).
    ThreadState run();

    // Native API: arguments by negative index from the top (-n is the first).
    int32_t argKind(int index) const { return at(index).kind; }
    int argInt(int index, int32_t* out) const;
    int argFloat(int index, float* out) const;
    // The number at index, 0 when it is null or not a number (the lenient
    // reading natives use for optional and numeric parameters).
    int32_t argIntOrZero(int index) const
    {
        int32_t value = 0;
        argInt(index, &value);
        return value;
    }
    float argFloatOrZero(int index) const
    {
        float value = 0;
        argFloat(index, &value);
        return value;
    }
    int argString(int index, const char** out) const;
    String* argStringObject(int index) const;
    Table* argTable(int index) const;
    Array* argArray(int index) const;
    int argPoint(int index, PointPayload* out) const;
    Value argValue(int index) const { return at(index); }

    bool pushNull() { return push(Value()); }
    bool pushInt(int32_t value) { return push(Value::makeInt(value)); }
    bool pushFloat(float value) { return push(Value::makeFloat(value)); }
    bool pushPoint(float x, float y) { return push(Value::makePoint(x, y)); }
    bool pushString(const char* text);
    bool pushString(std::string_view text);
    // Retains heap values.
    bool pushValue(const Value& value);
    bool pushObject(GGObject* object);
    // Takes the top value off the stack; the handle takes over the stack's
    // hold.
    Held pop();
    void popValues(int count);
    const Value& top() const { return m_stack[m_sp - 1]; }

    int suspend();
    // Drops the frames above depth (a call from a native that suspended
    // instead of returning) and makes the thread running again.
    void unwindTo(int depth);
    int reportError(int code, const char* format, ...);
    int reportErrorV(int code, const char* format, va_list args);
    // Reports a string, an array or a table that could not grow; what names
    // the failure at the limit ("String too long", kTableTooLarge).
    int reportGrowth(Growth growth, const char* what);

    // The position of the instruction being executed in the frame, for the
    // line table.
    int32_t positionIn(const FunctionClosure* frame) const;

    // The usage key of the native this thread is running (null outside a
    // native, or for one without a text), so a native's usage error needs
    // no key of its own. A native that calls back into script gets its key
    // back when the call returns.
    const char* nativeUsageKey() const { return m_nativeUsageKey; }

  private:
    friend class MossyVM;
    // What the instruction loop keeps in registers for the current frame.
    struct FrameRegisters {
        FunctionClosure* frame;
        const uint32_t* ip;
        const Value* k;
        Value* locals;
        Table* self;
    };

    template <bool Counting> int execute(int stopDepth);
    FrameRegisters enterFrame()
    {
        FunctionClosure* frame = m_callStack[m_frameCount - 1];
        Table* self = frame->hasSavedThis ? frame->savedThis : frame->thisTable;
        frame->hasSavedThis = false;
        return {frame, frame->ip, frame->proto->constants.data(), frame->locals, self};
    }
    // The loop's registers written back before anything that may report an
    // error or run other script code. Taken by value so they stay in
    // registers.
    void syncState(FunctionClosure* frame, const uint32_t* ip, Value* sp)
    {
        frame->ip = ip;
        m_sp = static_cast<int>(sp - m_stack);
    }
    template <class... Args>
    int failAt(FunctionClosure* frame, const uint32_t* ip, Value* sp, int code, const char* format,
               Args... args)
    {
        syncState(frame, ip, sp);
        return reportError(code, format, args...);
    }
    const Value& at(int index) const;
    bool push(const Value& value);
    int enterClosure(Table* thisTable, FunctionClosure* closure, int argCount, bool resultWanted);
    void leaveFrame();
    int callNative(int32_t index, int argCount, bool resultWanted);
    int stackOverflow();

    MossyVM* m_vm;
    int m_sp = 0;
    int m_frameCount = 0;
    ThreadState m_state = ThreadState::Running;
    bool m_quiet = false;
    const char* m_nativeUsageKey = nullptr;
    // The container of the element a reference points into, held until the
    // next instruction has used the reference.
    Value m_refOwner;
    FunctionClosure* m_callStack[kMaxFrames] = {};
    Value m_stack[kStackSize];
};

struct VMHandlers {
    void (*print)(const char* text) = nullptr;
    void (*runtimeError)(Thread* thread, const char* message, const char* file, int line) = nullptr;
    void (*compileError)(const char* message, const char* file, int line) = nullptr;
};

class MossyVM {
  public:
    // Makes the root table and registers the core library. refCountBits is
    // the "debugMossyRefCounting" value (the counting switch is
    // process-wide). host is the host that owns the machine, if any: natives
    // that need the scheduler or the host's hooks reach it through host().
    explicit MossyVM(int refCountBits, ScriptHost* host = nullptr);
    ~MossyVM();
    MossyVM(const MossyVM&) = delete;
    MossyVM& operator=(const MossyVM&) = delete;

    // Null for a machine made on its own (unit tests, fuzzing).
    ScriptHost* host() const { return m_host; }

    Table* rootTable() const { return m_root; }
    int errorCode() const { return m_errorCode; }
    void clearError() { m_errorCode = 0; }
    String* lastError() const { return m_lastError; }
    void setError(int code, String* message);

    // Registers the rows in order and enters their usage texts.
    void registerNatives(std::span<const NativeEntry> entries);
    int32_t nativeIndex(std::string_view name) const;
    int32_t nativeCount() const { return static_cast<int32_t>(m_natives.size()); }
    const NativeFunction* native(int32_t index) const
    {
        return index >= 0 && index < static_cast<int32_t>(m_natives.size()) ? &m_natives[index] : nullptr;
    }

    // Loads every record; the first record's prototype, or none when a
    // record fails to load. Imported roots run at once.
    Prototype* loadBundle(std::span<const uint8_t> data);
    // Takes a loaded function over; none when its code is refused.
    Prototype* addPrototype(const FunctionProto& function);
    Prototype* prototype(std::string_view guid) const;
    size_t prototypeCount() const { return m_prototypes.size(); }

    // Runs the prototype on a new thread. A finished thread's result (when
    // wanted) is handed over in result and the thread released; a suspended
    // one is handed to the caller; on error nothing is returned.
    std::unique_ptr<Thread> run(Prototype* proto, bool resultWanted, bool quiet, Held* result = nullptr);

    VMHandlers& handlers() { return m_handlers; }
    // Handles of engine-side objects this machine's scripts hold.
    HandleTable& handles() { return m_handles; }
    // The clock reading microtime counts from: its first call's.
    uint64_t clockOrigin(uint64_t now)
    {
        if (!m_clockStarted) {
            m_clockOrigin = now;
            m_clockStarted = true;
        }
        return m_clockOrigin;
    }
    // How long code may run without returning or suspending before it is
    // stopped as a probable endless loop (5 seconds in the game; tests and
    // fuzzing shorten it).
    double watchdogSeconds() const { return m_watchdogSeconds; }
    void setWatchdogSeconds(double seconds) { m_watchdogSeconds = seconds; }
    void print(const char* text);

    // Calls the table's "_tostring" member (searched by name) as a method
    // and appends a string result to out.
    enum class ToStringResult : int { None = 0, Done = 1, Failed = -1 };
    ToStringResult callToString(Thread& thread, Table* table, std::string& out);

    // How long an error message may be.
    static constexpr size_t kMessageLimit = 10000;

  private:
    friend class Thread;
    ScriptHost* m_host;
    Table* m_root;
    int m_errorCode = 0;
    String* m_lastError = nullptr;
    std::unordered_map<std::string, std::unique_ptr<Prototype>> m_prototypes;
    // Prototypes replaced by a later one with the same guid; closures of
    // them may still run.
    std::vector<std::unique_ptr<Prototype>> m_replaced;
    std::vector<NativeFunction> m_natives;
    std::unordered_map<std::string, int32_t> m_nativeIndex;
    VMHandlers m_handlers;
    double m_watchdogSeconds = 5.0;
    HandleTable m_handles;
    uint64_t m_clockOrigin = 0;
    bool m_clockStarted = false;
    // The text of the error being reported (reportError formats into it).
    char m_message[kMessageLimit] = {};
};

// Engine objects and script values.
GGObject* valueToObject(const Value& value);
// The engine's copy of a script string, null for none and the shared empty
// string for "". Script strings carry a length and may hold NUL bytes;
// engine strings are C text, so the copy takes the bytes up to the first
// NUL (all of them when there is none) and the rest stays with the script.
GGRef<GGString> engineString(const String* text);
Value objectToValue(GGObject* object);

// The report of a runtime error as the engine prints it: "file(line)
// message", "Stack dump..." and one "file -> function(line)" line per frame,
// innermost first.
std::string runtimeErrorReport(const Thread& thread, const char* message, const char* file, int line);

// The print form of a value (what `print` shows). False when a table's
// "_tostring" member failed.
bool printText(Thread& thread, const Value& value, std::string& out);

// Registers the core library (done by the machine when it is created).
void registerCoreLibrary(MossyVM& vm);

} // namespace Mossy
