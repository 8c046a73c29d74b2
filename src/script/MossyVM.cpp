// The machine and its threads outside the instruction loop: calling
// conventions, the native API, error reports, the native registry and
// loading bundles.
#include "script/MossyVM.h"

#include "script/MossyBundle.h"
#include "script/MossyFuse.h"
#include "script/MossyUsage.h"
#include "script/MossyVerify.h"

#include "core/GGLog.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <utility>

namespace Mossy {

namespace {

// A function that needs more stack than any thread has (a long array
// literal) still loads, so the rest of its script runs; only its calls fail.
int refuseTooDeep(Thread& thread, const Prototype* proto)
{
    return thread.reportError(kErrorStack, "Function %s needs more than the %d stack values a thread has",
                              proto->name->text(), Thread::kStackSize);
}

// Records the native a thread runs for as long as its handler runs.
class RunningNative {
  public:
    // std::exchange puts this native's usage key into the thread's slot and returns the key that
    // was there, so a native called from inside another native stacks its key on top of its
    // caller's.
    RunningNative(const char*& slot, const char* usageKey)
        : m_slot(slot), m_caller(std::exchange(slot, usageKey))
    {
    }
    // Restores the caller's key on every way out of the scope, including the early returns from
    // the catch blocks in callNative.
    ~RunningNative() { m_slot = m_caller; }
    // Copying is refused: two guards on one slot would each write their saved key back when
    // destroyed.
    RunningNative(const RunningNative&) = delete;
    RunningNative& operator=(const RunningNative&) = delete;

  private:
    // A reference to the thread's own field, so the guard must not outlive that thread.
    const char*& m_slot;
    const char* m_caller;
};

} // namespace

int32_t Prototype::lineAt(int32_t position) const
{
    for (const LineEntry& entry : lines) {
        if (entry.first <= position + 1 && position + 1 <= entry.end)
            return entry.line;
    }
    return -1;
}

// ---- threads

Thread::Thread(MossyVM* vm) : m_vm(vm) {}

Thread::~Thread()
{
    // Frames are left from the top down, and each one goes through finishCall as it would on a
    // normal leave.
    while (m_frameCount)
        leaveFrame();
    // The stack values and m_refOwner are released only while counting is on.
    if (countingOn()) {
        for (int i = 0; i < m_sp; ++i)
            release(m_stack[i]);
        release(m_refOwner);
    }
}

// Only negative indices address values, counted from the top: with m_sp 3, at(-1) is m_stack[2]
// and at(-3) is m_stack[0]. Zero, positive or too-deep indices such as at(-4) give a shared
// default Value.
const Value& Thread::at(int index) const
{
    // Static, so the returned reference stays valid after the call.
    static const Value none{};
    if (index >= 0 || index < -m_sp)
        return none;
    return m_stack[m_sp + index];
}

// Stores the value without retaining it; pushValue is the retaining form. On a full stack it
// reports the overflow and returns false.
bool Thread::push(const Value& value)
{
    if (m_sp >= kStackSize) {
        stackOverflow();
        return false;
    }
    m_stack[m_sp++] = value;
    return true;
}

int Thread::stackOverflow() { return reportError(kErrorStack, "Stack overflow"); }

// The retain follows a successful push only, so a refused push leaves every count as it was.
bool Thread::pushValue(const Value& value)
{
    if (!push(value))
        return false;
    retain(value);
    return true;
}

// A null pointer pushes null, not an empty string.
bool Thread::pushString(const char* text) { return text ? pushString(std::string_view(text)) : pushNull(); }

bool Thread::pushString(std::string_view text) { return pushValue(stringValue(text)); }

bool Thread::pushObject(GGObject* object) { return pushValue(objectToValue(object)); }

// Held::adopt takes over the reference the slot held, so popping adds no count. An empty stack
// gives an empty Held.
Held Thread::pop()
{
    if (m_sp == 0)
        return Held();
    return Held::adopt(m_stack[--m_sp]);
}

// Stops at the bottom of the stack, so a count larger than m_sp pops only what is there. Zero or a
// negative count pops nothing.
void Thread::popValues(int count)
{
    for (; count > 0 && m_sp > 0; --count)
        release(m_stack[--m_sp]);
}

// Numbers and null are accepted, and null converts through asInt. Any other kind returns -1 and
// leaves *out untouched.
int Thread::argInt(int index, int32_t* out) const
{
    const Value& v = at(index);
    if (!v.isNumber() && !v.isNull())
        return -1;
    *out = v.asInt();
    return 0;
}

int Thread::argFloat(int index, float* out) const
{
    const Value& v = at(index);
    if (!v.isNumber() && !v.isNull())
        return -1;
    *out = v.asFloat();
    return 0;
}

int Thread::argString(int index, const char** out) const
{
    const Value& v = at(index);
    if (v.kind != kString)
        return -1;
    *out = v.string->text();
    return 0;
}

String* Thread::argStringObject(int index) const
{
    const Value& v = at(index);
    return v.kind == kString ? v.string : nullptr;
}

Table* Thread::argTable(int index) const
{
    const Value& v = at(index);
    return v.kind == kTable ? v.table : nullptr;
}

Array* Thread::argArray(int index) const
{
    const Value& v = at(index);
    return v.kind == kArray ? v.array : nullptr;
}

// Unlike argInt, a failed read also sets *out, to the point {0, 0}.
int Thread::argPoint(int index, PointPayload* out) const
{
    const Value& v = at(index);
    if (v.kind != kPoint) {
        *out = {0, 0};
        return -1;
    }
    *out = v.point;
    return 0;
}

// Marks the thread suspended and returns the code of that state.
int Thread::suspend()
{
    m_state = ThreadState::Suspended;
    return stateCode(ThreadState::Suspended);
}

int Thread::reportError(int code, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = reportErrorV(code, format, args);
    va_end(args);
    return result;
}

// OutOfMemory gets a fixed message and ignores what. Any other growth names what with the limit in
// MiB, which is kPayloadLimit shifted right by 20.
int Thread::reportGrowth(Growth growth, const char* what)
{
    if (growth == Growth::OutOfMemory)
        return reportError(kErrorGeneric, "Out of memory.");
    return reportError(kErrorGeneric, "%s (limit %d MiB).", what, static_cast<int>(kPayloadLimit >> 20));
}

// ip has already moved past the instruction being run, so subtracting 1 gives that instruction's
// index. For example, ip at code + 5 gives 4.
int32_t Thread::positionIn(const FunctionClosure* frame) const
{
    return static_cast<int32_t>(frame->ip - frame->proto->code.data()) - 1;
}

// A quiet thread returns the code without formatting the message or setting the machine's error.
// Otherwise the text goes into the machine's one message buffer, cut to kMessageLimit, so each
// report overwrites the previous text.
int Thread::reportErrorV(int code, const char* format, va_list args)
{
    if (m_quiet)
        return code;
    char* message = m_vm->m_message;
    std::vsnprintf(message, MossyVM::kMessageLimit, format, args);
    m_vm->setError(code, String::immortal(message));
    const char* file = nullptr;
    int line = -1;
    // File and line come from the innermost frame; with no frame they stay null and -1.
    if (FunctionClosure* frame = currentFrame()) {
        file = frame->proto->fileName->text();
        line = frame->proto->lineAt(positionIn(frame));
    }
    if (m_vm->handlers().runtimeError)
        m_vm->handlers().runtimeError(this, message, file, line);
    return code;
}

// The arguments are on top of the stack. Missing trailing parameters are filled from defaults:
// with 3 params and 1 default, 2 arguments work but 1 argument leaves 2 missing, which is more
// than the defaults and is refused.
int Thread::enterClosure(Table* thisTable, FunctionClosure* closure, int argCount, bool resultWanted)
{
    if (!closure)
        return reportError(kErrorBadCall, "Call with a non-closure.");
    Prototype* proto = closure->proto;
    const int params = proto->paramCount;
    if (argCount > params || params - argCount > proto->defaultCount)
        return reportError(kErrorBadCall, "Passed %d values to %s, expected %d", argCount,
                           proto->name->text(), params);
    const int missing = params - argCount;
    if (m_sp - argCount < 0)
        return reportError(kErrorStack, "Stack underflow");
    if (m_frameCount >= kMaxFrames)
        return reportError(kErrorStack, "Call stack overflowflow");
    // There must be room to push the missing defaults, and room for the function's maxStack values
    // above the base that remains once the arguments move into locals.
    if (m_sp + missing > kStackSize || m_sp - argCount + proto->maxStack + 1 > kStackSize)
        return proto->maxStack >= kStackSize ? refuseTooDeep(*this, proto) : stackOverflow();
    // j runs over the last `missing` default slots. For example, with defaultCount 2 and missing
    // 1, only j = 1 runs. A negative index pushes null.
    for (int j = proto->defaultCount - missing; j < proto->defaultCount; ++j) {
        const int32_t index = proto->defaultIndices[static_cast<size_t>(j)];
        pushValue(index < 0 ? Value() : proto->constants[static_cast<size_t>(index)]);
    }
    FunctionClosure* frame = FunctionClosure::takeFrame(proto, proto->localCount);
    // The params values on top, given plus defaults, move into locals 1..params; local 0 is this.
    // Lowering m_sp without a release passes their references to the frame.
    Value* args = m_stack + m_sp - params;
    for (int i = 0; i < params; ++i)
        frame->locals[i + 1] = args[i];
    m_sp -= params;
    // stackBase is the caller's stack height without the arguments.
    frame->stackBase = m_sp;
    // An explicit thisTable takes precedence over the table bound to the closure.
    Table* self = thisTable ? thisTable : closure->thisTable;
    frame->locals[0] = self ? Value::makeObject(kTable, self) : Value();
    frame->thisTable = self;
    frame->parentFrame = closure->parentFrame;
    // The frame takes its own references on this and the parent frame only while counting is on.
    if (countingOn()) {
        retain(frame->locals[0]);
        if (self)
            self->addRef();
        if (frame->parentFrame)
            frame->parentFrame->addRef();
    }
    frame->resultWanted = resultWanted;
    // Only pushes the frame; the code runs when the caller next calls execute.
    m_callStack[m_frameCount++] = frame;
    return 0;
}

// Leaves every frame above depth and puts the thread back in the Running state.
void Thread::unwindTo(int depth)
{
    while (m_frameCount > depth)
        leaveFrame();
    m_state = ThreadState::Running;
}

void Thread::leaveFrame()
{
    // The emptied slot is cleared so the call stack keeps no pointer to the finished frame.
    FunctionClosure* frame = m_callStack[--m_frameCount];
    m_callStack[m_frameCount] = nullptr;
    frame->finishCall();
}

int Thread::callNative(int32_t index, int argCount, bool resultWanted)
{
    // Unknown indices and entries without a handler fail as a bad call.
    const NativeFunction* native = m_vm->native(index);
    if (!native || !native->handler)
        return reportError(kErrorBadCall, "Bad native function pointer.");
    // With minArgs 1 and maxArgs 3, four arguments give "expected 1 to 3"; equal bounds give the
    // single-number message.
    if (argCount < native->minArgs || argCount > native->maxArgs) {
        if (native->minArgs == native->maxArgs)
            return reportError(kErrorNativeArgs, "%s passed %d values, expected %d", native->name.c_str(),
                               argCount, native->minArgs);
        return reportError(kErrorNativeArgs, "%s passed %d values, expected %d to %d", native->name.c_str(),
                           argCount, native->minArgs, native->maxArgs);
    }
    // The stack height with the arguments still on it, used to find what the handler left behind.
    const int before = m_sp;
    int result = 0;
    // The caller's key comes back however the handler ends: a native may
    // run script that calls other natives before it reports its own usage.
    const RunningNative running(m_nativeUsageKey, native->usageKey);
    // A native that builds text or containers in C++ may run out of memory
    // there; that fails the script like a native's own error instead of
    // ending the process.
    try {
        result = native->handler(*this, argCount);
    } catch (const std::bad_alloc&) {
        return reportGrowth(Growth::OutOfMemory, native->name.c_str());
    } catch (const std::length_error&) {
        return reportGrowth(Growth::OutOfMemory, native->name.c_str());
    }
    // A negative result is a failure. A message is added only when the handler set no error itself
    // and the thread is not quiet, and kErrorBadCall is returned either way.
    if (result < 0) {
        if (!m_vm->errorCode() && !m_quiet)
            reportError(kErrorBadCall, "%s failed.", native->name.c_str());
        return kErrorBadCall;
    }
    Value value;
    // Only a handler that returns 1 and pushed something gives a result, namely the top value; any
    // other outcome leaves value null. For example, with before 5 and 2 arguments, a handler that
    // pushes 2 values and returns 1 gives sp 6, then 5, then 3, and the result lands at slot 3.
    if (result == 1 && m_sp > before)
        value = m_stack[--m_sp];
    // A native that left more than its result behind does not shift the
    // caller's stack.
    popValues(m_sp - before);
    popValues(argCount);
    // The value goes into the slot with the reference it brought from the handler's slot; an
    // unwanted one is released.
    if (resultWanted)
        m_stack[m_sp++] = value;
    else
        release(value);
    return 0;
}

ThreadState Thread::callFunction(Table* thisTable, FunctionClosure* closure, int argCount, bool resultWanted)
{
    // execute is given the frame count from before the call, the level at which it treats the
    // called function as returned.
    const int depth = m_frameCount;
    if (enterClosure(thisTable, closure, argCount, resultWanted))
        return ThreadState::Failed;
    const int result = countingOn() ? execute<true>(depth) : execute<false>(depth);
    if (result == stateCode(ThreadState::Returned))
        return ThreadState::Returned;
    if (result == stateCode(ThreadState::Suspended))
        return ThreadState::Suspended;
    return ThreadState::Failed;
}

// Starts a function with no arguments, with the root table as this. Unlike enterClosure, it takes
// no references.
int Thread::start(Prototype* proto, bool resultWanted)
{
    if (m_frameCount >= kMaxFrames)
        return reportError(kErrorStack, "Call stack overflowflow");
    if (m_sp + proto->maxStack + 1 > kStackSize)
        return proto->maxStack >= kStackSize ? refuseTooDeep(*this, proto) : stackOverflow();
    FunctionClosure* frame = FunctionClosure::takeFrame(proto, proto->localCount);
    frame->stackBase = m_sp;
    Table* root = m_vm->rootTable();
    frame->locals[0] = Value::makeObject(kTable, root);
    frame->thisTable = root;
    frame->resultWanted = resultWanted;
    m_callStack[m_frameCount++] = frame;
    return 0;
}

ThreadState Thread::run()
{
    // A thread with no frames is finished without running anything.
    if (m_frameCount == 0) {
        m_state = ThreadState::Finished;
        return ThreadState::Finished;
    }
    const int result = countingOn() ? execute<true>(0) : execute<false>(0);
    if (result == stateCode(ThreadState::Returned)) {
        m_state = ThreadState::Finished;
        return ThreadState::Finished;
    }
    return result == stateCode(ThreadState::Suspended) ? ThreadState::Suspended : ThreadState::Failed;
}

// ---- the machine

MossyVM::MossyVM(int refCountBits, ScriptHost* host) : m_host(host)
{
    // The bit count and the heap are process-wide, so the last machine made sets the bits for all
    // of them. The machine count tells the destructor when the last machine goes.
    g_refCountBits = refCountBits;
    ++g_heap.machines;
    m_root = Table::make(nullptr);
    m_root->makeImmortal();
    m_root->reserve(5000);
    keys();
    registerCoreLibrary(*this);
}

MossyVM::~MossyVM()
{
    // Another machine may still use the objects: the heap is emptied when
    // the last one goes.
    if (--g_heap.machines > 0)
        return;
    forgetFramePool();
    destroyHeapObjects();
}

void MossyVM::setError(int code, String* message)
{
    m_errorCode = code;
    m_lastError = message;
}

void MossyVM::registerNatives(std::span<const NativeEntry> entries)
{
    // A name already registered keeps its index, and its fields are overwritten, so calls made by
    // index reach the new handler.
    for (const NativeEntry& entry : entries) {
        auto found = m_nativeIndex.find(entry.name);
        NativeFunction* native;
        if (found != m_nativeIndex.end()) {
            native = &m_natives[static_cast<size_t>(found->second)];
        } else {
            m_nativeIndex.emplace(entry.name, static_cast<int32_t>(m_natives.size()));
            native = &m_natives.emplace_back();
            native->name = entry.name;
        }
        native->handler = entry.handler;
        native->minArgs = entry.minArgs;
        native->maxArgs = entry.maxArgs;
        // An entry without usage text gets no key. With text, the key defaults to the native's own
        // name, and a shared key such as "actorAt|objectAt" lets several natives report one text.
        native->usageKey = entry.usage.text ? (entry.usage.key ? entry.usage.key : entry.name) : nullptr;
        if (native->usageKey)
            enterUsage(native->usageKey, entry.usage.text);
    }
}

int32_t MossyVM::nativeIndex(std::string_view name) const
{
    // Unknown names give kNoSuchNative.
    auto found = m_nativeIndex.find(std::string(name));
    return found == m_nativeIndex.end() ? kNoSuchNative : found->second;
}

Prototype* MossyVM::prototype(std::string_view guid) const
{
    auto found = m_prototypes.find(std::string(guid));
    return found == m_prototypes.end() ? nullptr : found->second.get();
}

Prototype* MossyVM::addPrototype(const FunctionProto& function)
{
    auto proto = std::make_unique<Prototype>();
    proto->guid = function.guid;
    proto->name = String::immortal(function.name);
    proto->fileName = String::immortal(function.fileName);
    proto->paramCount = function.paramCount;
    proto->defaultCount = function.defaultCount;
    proto->localCount = function.localCount;
    proto->defaultIndices = function.defaultIndices;
    proto->code = function.code;
    proto->lines = function.lines;
    // Int, Float and String constants are converted, and any other kind becomes a default Value.
    for (const ProtoConstant& constant : function.constants) {
        switch (constant.kind) {
        case ValueKind::Int: proto->constants.push_back(Value::makeInt(constant.intValue)); break;
        case ValueKind::Float: proto->constants.push_back(Value::makeFloat(constant.floatValue)); break;
        case ValueKind::String:
            proto->constants.push_back(Value::makeObject(kString, String::immortal(constant.text)));
            break;
        default: proto->constants.emplace_back(); break;
        }
    }
    std::string reason;
    // The function is verified as it was loaded, before fusing rewrites its instructions, and a
    // refused function is logged and gives null.
    if (!verifyPrototype(*proto, reason)) {
        logError("Function %s refused: %s", function.name.c_str(), reason.c_str());
        return nullptr;
    }
    fuseInstructions(proto->code);
    // One cache slot per constant, all starting null.
    proto->functions.assign(proto->constants.size(), nullptr);
    Prototype* result = proto.get();
    // A second function with the same guid replaces the first. The cache of every prototype, the
    // replaced ones included, is cleared.
    auto found = m_prototypes.find(function.guid);
    if (found != m_prototypes.end()) {
        logInfo("Collisions with function %s and %s", found->second->name->text(), function.name.c_str());
        // Closures made from the old prototype keep running its code.
        m_replaced.push_back(std::move(found->second));
        found->second = std::move(proto);
        // Calls made from here on find the new function.
        for (auto& entry : m_prototypes)
            std::fill(entry.second->functions.begin(), entry.second->functions.end(), nullptr);
        for (auto& old : m_replaced)
            std::fill(old->functions.begin(), old->functions.end(), nullptr);
    } else {
        m_prototypes.emplace(function.guid, std::move(proto));
    }
    return result;
}

Prototype* MossyVM::loadBundle(std::span<const uint8_t> data)
{
    std::vector<Prototype*> loaded;
    size_t offset = 0;
    for (;;) {
        // Any record that is neither "more" nor "last", or a function that is refused, ends the
        // load with null. Prototypes already added stay registered.
        LoadedRecord record = loadFunctionRecord(data, offset);
        if (record.status != kMoreRecords && record.status != kLastRecord)
            return nullptr;
        Prototype* proto = addPrototype(record.function);
        if (!proto)
            return nullptr;
        loaded.push_back(proto);
        if (record.status == kLastRecord)
            break;
        offset = record.next;
    }
    // Loaded functions after the first that carry the root name run now, with no result wanted and
    // not quiet.
    for (size_t i = 1; i < loaded.size(); ++i) {
        if (loaded[i]->name == keys().root)
            run(loaded[i], false, false);
    }
    return loaded.empty() ? nullptr : loaded.front();
}

// The thread is handed back only when it suspended, so the caller can resume it. In every other
// case it is destroyed here. A result is popped only when the thread finished, a result was wanted
// and one is on the stack.
std::unique_ptr<Thread> MossyVM::run(Prototype* proto, bool resultWanted, bool quiet, Held* result)
{
    auto thread = std::make_unique<Thread>(this);
    thread->setQuiet(quiet);
    if (thread->start(proto, resultWanted) < 0)
        return nullptr;
    const ThreadState state = thread->run();
    if (state == ThreadState::Suspended)
        return thread;
    if (state == ThreadState::Finished && resultWanted && result && thread->sp() > 0)
        *result = thread->pop();
    return nullptr;
}

void MossyVM::print(const char* text)
{
    if (m_handlers.print)
        m_handlers.print(text);
}

MossyVM::ToStringResult MossyVM::callToString(Thread& thread, Table* table, std::string& out)
{
    // A table without a toString member gives None.
    Value* member = table->lookup(keys().toString);
    if (!member)
        return ToStringResult::None;
    const int depth = thread.frameCount();
    // A member that is not a closure is passed as null, which enterClosure reports as a call with
    // a non-closure, so this gives Failed.
    const ThreadState code =
        thread.callFunction(table, member->kind == kClosure ? member->closure : nullptr, 0, true);
    if (code == ThreadState::Suspended) {
        // The text is needed now: a member that waits cannot give it. Its
        // frames go, so the native that asked returns into its own caller.
        thread.unwindTo(depth);
        thread.reportError(kErrorBadCall, "_tostring suspended its thread.");
        return ToStringResult::Failed;
    }
    if (code != ThreadState::Returned)
        return ToStringResult::Failed;
    // The Held releases the returned value at the end of the scope; only a string result counts as
    // Done.
    const Held result = thread.pop();
    const bool isText = result->kind == kString;
    if (isText)
        out.append(result->string->view());
    return isText ? ToStringResult::Done : ToStringResult::Failed;
}

std::string runtimeErrorReport(const Thread& thread, const char* message, const char* file, int line)
{
    // The extra 600 bytes leave room for the file name and line around a full-length message;
    // snprintf cuts anything longer.
    char text[MossyVM::kMessageLimit + 600];
    std::snprintf(text, sizeof text, "%s(%d) %s\nStack dump...\n", file ? file : "", line < 0 ? 0 : line,
                  message);
    std::string report = text;
    // Frames are listed innermost first, and a missing line is printed as 0.
    for (int depth = thread.frameCount() - 1; depth >= 0; --depth) {
        const FunctionClosure* frame = thread.frameAt(depth);
        const int32_t frameLine = frame->proto->lineAt(thread.positionIn(frame));
        std::snprintf(text, sizeof text, "%s -> %s(%d)\n", frame->proto->fileName->text(),
                      frame->proto->name->text(), frameLine < 0 ? 0 : frameLine);
        report += text;
    }
    return report;
}

} // namespace Mossy
