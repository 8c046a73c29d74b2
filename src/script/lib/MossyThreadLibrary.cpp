// The thread library: starting, stopping, pausing and waiting script
// threads, the console natives, the input state, watches and compiling text.
// The host registers it right after the core library. The natives keep no
// state of their own: records, watches, the input state and the trace
// switch belong to the host of the calling thread's machine.
#include "script/lib/MossyThreadLibrary.h"

#include "core/GGDebugConsole.h"
#include "core/GGLog.h"
#include "core/GGPreprocessor.h"
#include "core/GGRandom.h"
#include "core/GGString.h"
#include "script/MossyUsage.h"
#include "script/host/ScriptHost.h"

#include <array>
#include <string>

namespace Mossy {

namespace {

int pushed(bool ok) { return ok ? 1 : -1; }

// The host of the calling thread's machine; a machine made without one has
// no records to start, find or wait on.
ScriptHost* hostOf(Thread& thread) { return thread.vm()->host(); }

ThreadRecord* findRecord(Thread& thread, int id)
{
    ScriptHost* host = hostOf(thread);
    // Without a host no record can be found, so callers see null.
    return host ? host->scheduler().find(id) : nullptr;
}

ThreadRecord* currentRecord(Thread& thread)
{
    ScriptHost* host = hostOf(thread);
    return host ? host->scheduler().current() : nullptr;
}

// The record of the calling thread, or the wait's failure.
ThreadRecord* waitingRecord(Thread& thread, const char* native)
{
    ScriptHost* host = hostOf(thread);
    // The record is found by the thread object itself, not by the current record. Only threads
    // started through the scheduler have one.
    ThreadRecord* record = host ? host->scheduler().find(&thread) : nullptr;
    if (!record)
        thread.reportError(kErrorGeneric, "Calling %s() in function not started with startthread().", native);
    return record;
}

int startThreadNative(Thread& thread, int n, bool global)
{
    // An optional leading table becomes `self` for the call, and the function then follows it.
    const bool withTable = thread.argKind(-n) == kTable;
    const int functionAt = withTable ? -n + 1 : -n;
    // functionAt is 0 only when the table was the sole argument, which leaves no function to read.
    if (functionAt >= 0 || thread.argKind(functionAt) != kClosure)
        return thread.reportError(kErrorGeneric, "startthread(func,...) called with non-function.");
    ScriptHost* host = hostOf(thread);
    if (!host)
        return thread.reportError(kErrorGeneric, "startthread() needs a script host to keep the thread.");
    Table* self = withTable ? thread.argTable(-n) : nullptr;
    const Value closure = thread.argValue(functionAt);
    // A function that ends without waiting leaves a finished record that
    // the next update removes; it does not run again.
    const int id = host->scheduler().runOnNewRecord(
        *thread.vm(), {.global = global, .pauseable = true}, [&](ThreadRecord& record) {
            record.ran = true;
            int argCount = 0;
            // The arguments after the function are copied, in order, onto the new thread's stack
            // before the call.
            for (int i = functionAt + 1; i < 0; ++i, ++argCount)
                record.thread->pushValue(thread.argValue(i));
            return record.thread->callFunction(self, closure.closure, argCount, false);
        });
    // An error raised while starting the function is returned in place of the id.
    if (thread.vm()->errorCode())
        return thread.vm()->errorCode();
    return pushed(thread.pushInt(id));
}

int nativeTrace(Thread& thread, int)
{
    int32_t state = 0;
    thread.argInt(-1, &state);
    // The console message is printed even without a host.
    if (ScriptHost* host = hostOf(thread))
        host->setTracing(state != 0);
    consolePrint(kConsolePlain, state != 0 ? "Tracing ON" : "Tracing OFF");
    return 0;
}

int nativeStartthread(Thread& thread, int n) { return startThreadNative(thread, n, false); }

int nativeStartglobalthread(Thread& thread, int n) { return startThreadNative(thread, n, true); }

int nativeStopthread(Thread& thread, int)
{
    int32_t id = 0;
    thread.argInt(-1, &id);
    // Id 0 is ignored.
    if (id != 0) {
        if (ScriptHost* host = hostOf(thread))
            host->stopThread(id);
    }
    return 0;
}

int nativeThreadid(Thread& thread, int)
{
    ThreadRecord* record = currentRecord(thread);
    // Outside any scheduled record the id is 0.
    return pushed(thread.pushInt(record ? record->id : 0));
}

void changePause(ThreadRecord& record, bool pause)
{
    // Pausing counts up and resuming counts down, never below zero. For example, two pauses and
    // one resume leave a count of 1, so the thread stays paused.
    if (pause)
        ++record.pauseCount;
    else if (record.pauseCount > 0)
        --record.pauseCount;
}

int nativeThreadpause(Thread& thread, int)
{
    int32_t id = 0;
    int32_t state = 0;
    thread.argInt(-2, &id);
    thread.argInt(-1, &state);
    ScriptHost* host = hostOf(thread);
    if (!host)
        return 0;
    ThreadRecord* current = host->scheduler().current();
    // Id -1 pauses or resumes every pauseable record except the caller's own.
    if (id == -1) {
        for (auto& record : host->scheduler().records()) {
            if (record->pauseable && record.get() != current)
                changePause(*record, state != 0);
        }
    } else if (ThreadRecord* record = host->scheduler().find(id); record && !record->pauseable) {
        changePause(*record, state != 0);
    }
    return 0;
}

int nativeThreadpauseglobal(Thread& thread, int)
{
    int32_t state = 0;
    thread.argInt(-1, &state);
    ScriptHost* host = hostOf(thread);
    if (!host)
        return pushed(thread.pushInt(0));
    ThreadRecord* current = host->scheduler().current();
    int changed = 0;
    for (auto& record : host->scheduler().records()) {
        if (!record->global || !record->pauseable || record.get() == current)
            continue;
        // When resuming, records that are not paused are skipped, so the pushed count only
        // includes records whose count moved.
        if (state == 0 && record->pauseCount == 0)
            continue;
        changePause(*record, state != 0);
        ++changed;
    }
    return pushed(thread.pushInt(changed));
}

int nativeThreadpauseable(Thread& thread, int)
{
    int32_t id = 0;
    int32_t state = 0;
    thread.argInt(-2, &id);
    thread.argInt(-1, &state);
    if (ThreadRecord* record = findRecord(thread, id))
        record->pauseable = state != 0;
    return 0;
}

int nativeThreadrunning(Thread& thread, int)
{
    int32_t id = 0;
    thread.argInt(-1, &id);
    // Id 0 always answers 0. Otherwise the answer is 1 while the scheduler still holds the record.
    return pushed(thread.pushInt(id != 0 && findRecord(thread, id) ? 1 : 0));
}

// A wait: only a thread that has a record can wait; set fills in the wait
// and the thread suspends.
template <class SetWait> int waitNative(Thread& thread, int, const char* native, SetWait set)
{
    ThreadRecord* record = waitingRecord(thread, native);
    // waitingRecord has already reported the error, so only the code is returned here.
    if (!record)
        return kErrorGeneric;
    set(*record);
    // The wait fields are set before suspending, because the scheduler reads them to decide when
    // the thread resumes.
    thread.suspend();
    return 0;
}

int nativeBreakhere(Thread& thread, int n)
{
    return waitNative(thread, n, "breakhere", [&](ThreadRecord& record) {
        // Without an argument the thread waits one frame. The time is cleared so that only the
        // frame count applies.
        int32_t frames = 1;
        if (n == 1)
            thread.argInt(-1, &frames);
        record.frames = frames;
        record.time = 0;
        record.waitType = kWaitFrames;
    });
}

int nativeBreaktime(Thread& thread, int n)
{
    return waitNative(thread, n, "breaktime", [&](ThreadRecord& record) {
        float time = 0;
        thread.argFloat(-n, &time);
        // With two arguments the wait is drawn between them. For example, breaktime(1,3) waits 1 +
        // unit * 2 seconds.
        if (n == 2) {
            float most = 0;
            thread.argFloat(-1, &most);
            time += engineRandomUnit() * (most - time);
        }
        record.time = time;
        record.frames = 0;
        record.waitType = kWaitTime;
    });
}

int nativeBreakwhilerunning(Thread& thread, int n)
{
    return waitNative(thread, n, "breakwhilerunning", [&](ThreadRecord& record) {
        int32_t id = 0;
        thread.argInt(-1, &id);
        record.waitType = kWaitThread;
        // The thread resumes according to the record with this id, and both the frame and time
        // waits are cleared.
        record.waitTarget = id;
        record.frames = 0;
        record.time = 0;
    });
}

// The values after the first, in print form, one after the other.
bool joinedValues(Thread& thread, int n, std::string& text)
{
    // The first argument is skipped because it is the level. The pieces are joined with no
    // separator.
    for (int i = -n + 1; i < 0; ++i) {
        std::string piece;
        if (!printText(thread, thread.argValue(i), piece))
            return false;
        text += piece;
    }
    return true;
}

int nativePrintlog(Thread& thread, int n)
{
    int32_t level = 0;
    thread.argInt(-n, &level);
    // Level -99 writes only the second argument to the log file, bypassing the console, and needs
    // no console.
    if (level == -99) {
        std::string text;
        if (n >= 2 && !printText(thread, thread.argValue(-n + 1), text))
            return -1;
        logMessage("%s", text.c_str());
        return 0;
    }
    GGDebugConsole* console = debugConsole();
    if (!console)
        return 0;
    std::string text;
    if (!joinedValues(thread, n, text))
        return -1;
    // Level -1 prints as an error and also calls the warning hook when one is set.
    if (level == -1) {
        console->print(kConsoleError, "%s", text.c_str());
        if (logHooks().warningRaised)
            logHooks().warningRaised(text.c_str());
        return 0;
    }
    // Other levels print only when the console's level is at least this one. For example, with a
    // console level of 2, printlog(3, ...) prints nothing.
    if (console->logLevel() >= level)
        console->print(kConsolePlain, "%s", text.c_str());
    return 0;
}

int nativeLoglevel(Thread& thread, int)
{
    int32_t level = 0;
    thread.argInt(-1, &level);
    if (GGDebugConsole* console = debugConsole())
        console->setLogLevel(level);
    return 0;
}

GGString* consoleText(Thread& thread, int index)
{
    const char* text = nullptr;
    // A non-string or empty argument gives the shared empty string. Otherwise a new string is made
    // and autoreleased.
    if (thread.argString(index, &text) < 0 || !*text)
        return emptyString();
    return autorelease(GGString::make(text));
}

int nativeAddconsolebutton(Thread& thread, int)
{
    int32_t colour = 0;
    thread.argInt(-3, &colour);
    if (GGDebugConsole* console = debugConsole())
        console->addButton(colour, consoleText(thread, -2), consoleText(thread, -1));
    return 0;
}

int nativeInputState(Thread& thread, int n)
{
    ScriptHost* host = hostOf(thread);
    if (n == 0)
        return pushed(thread.pushInt(host ? host->inputState() : 0));
    // Setting needs a number. Anything else is a usage error, while reading without a host gives
    // 0.
    if (!thread.argValue(-1).isNumber())
        return usageError(thread);
    int32_t state = 0;
    thread.argInt(-1, &state);
    if (host)
        host->setInputState(state);
    return 0;
}

int nativeWatchvar(Thread& thread, int n)
{
    auto slots = watchSlots();
    int32_t slot = -1;
    if (n == 2) {
        thread.argInt(-1, &slot);
        // An explicit slot outside the range is ignored silently.
        if (slot < 0 || slot >= kWatchSlotCount)
            return 0;
    } else {
        // The first choice is a used slot with no name. Failing that, the first unused slot is
        // taken. When every slot is named, the call does nothing.
        for (int i = 0; i < kWatchSlotCount && slot < 0; ++i) {
            if (slots[static_cast<size_t>(i)].used && !slots[static_cast<size_t>(i)].name)
                slot = i;
        }
        for (int i = 0; i < kWatchSlotCount && slot < 0; ++i) {
            if (!slots[static_cast<size_t>(i)].used)
                slot = i;
        }
        if (slot < 0)
            return 0;
    }
    // The slot is marked used even without a host, though then no value is stored.
    slots[static_cast<size_t>(slot)].used = true;
    if (ScriptHost* host = hostOf(thread))
        host->setWatchedValue(slot, thread.argValue(-n));
    return 0;
}

int nativeCompilestring(Thread& thread, int)
{
    MossyVM* vm = thread.vm();
    // The previous error is cleared first. Each failing step, including a non-string argument,
    // preprocessing, a missing host, compiling or loading, then pushes null instead of raising.
    vm->clearError();
    const char* text = nullptr;
    if (thread.argString(-1, &text) < 0)
        return pushed(thread.pushNull());
    const char* source = preprocess(text, nullptr, 0, "exec");
    if (!source)
        return pushed(thread.pushNull());
    ScriptHost* host = hostOf(thread);
    if (!host)
        return pushed(thread.pushNull());
    const std::vector<uint8_t> bundle = host->compileScriptText(source, "exec", 1, false);
    Prototype* root = bundle.empty() ? nullptr : vm->loadBundle(bundle);
    if (!root)
        return pushed(thread.pushNull());
    // The loaded root prototype is wrapped as a closure over the root table. The caller gets a
    // function to call rather than an immediate run.
    return pushed(thread.pushValue(
        Value::makeObject(kClosure, FunctionClosure::makeClosure(root, nullptr, vm->rootTable()))));
}

} // namespace

// Same entry layout as the text half. The two numbers are the least and most argument counts
// passed on to each handler as n.
constexpr NativeEntry kThreadNatives[] = {
    {"trace", 1, 1, nativeTrace},
    {"startthread", 1, 99, nativeStartthread},
    {"startglobalthread", 1, 99, nativeStartglobalthread},
    {"stopthread", 1, 1, nativeStopthread},
    {"threadid", 0, 0, nativeThreadid},
    {"threadpause", 2, 2, nativeThreadpause},
    {"threadpauseglobal", 1, 1, nativeThreadpauseglobal},
    {"threadpauseable", 2, 2, nativeThreadpauseable},
    {"threadrunning", 1, 1, nativeThreadrunning},
    {"breakhere", 0, 1, nativeBreakhere},
    {"breaktime", 1, 2, nativeBreaktime},
    {"breakwhilerunning", 1, 1, nativeBreakwhilerunning},
    {"printlog", 1, 99, nativePrintlog},
    {"loglevel", 1, 1, nativeLoglevel},
    {"addconsolebutton", 3, 3, nativeAddconsolebutton},
    {"inputState", 0, 1, nativeInputState, "inputState(state) | state=inputState()  ??? wat"},
    {"watchvar", 1, 2, nativeWatchvar},
    {"compilestring", 1, 1, nativeCompilestring},
};

void registerThreadLibrary(MossyVM& vm) { vm.registerNatives(kThreadNatives); }

} // namespace Mossy
