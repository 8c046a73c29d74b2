// Script threads across frames: the thread list with its records, the
// per-frame scheduler, and the host's ways to call into scripts (by name,
// closures and text). Everything here runs on the main thread inside the
// game's per-frame update; script threads interleave only at their waits.
#pragma once

#include "core/GGObject.h"
#include "core/GGRef.h"
#include "script/MossyVM.h"

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Mossy {

enum WaitType : int {
    kWaitNone = 0,
    kWaitFrames = 1,
    kWaitTime = 2,
    kWaitThread = 3,
};

struct ThreadRecord {
    std::unique_ptr<Thread> thread;
    int frames = 0;
    float time = 0;
    GGRef<GGObject> waitObject;
    int waitTarget = 0;
    int waitType = kWaitNone;
    int id = 0;
    bool finished = false;
    bool global = false;
    int pauseCount = 0;
    bool pauseable = true;
    bool ran = false;
};

// An engine object holding one script value, retained while it lives.
class GGMossyRef final : public GGObject {
  public:
    static GGMossyRef* make(const Value& value);
    ~GGMossyRef() override;

    const char* className() const override { return "GGMossyRef"; }
    int32_t intValue() const override { return m_value.isNumber() ? m_value.asInt() : 0; }
    float floatValue() const override { return m_value.isNumber() ? m_value.asFloat() : 0; }
    const Value& value() const { return m_value; }

  private:
    explicit GGMossyRef(const Value& value);
    Value m_value;
};

// The records in start order.
std::vector<std::unique_ptr<ThreadRecord>>& threadList();
ThreadRecord* currentThreadRecord();
void setCurrentThreadRecord(ThreadRecord* record);
ThreadRecord* findThreadRecord(int id);
ThreadRecord* findThreadRecord(const Thread* thread);
// Appends a record for the thread with the next id.
ThreadRecord& addThreadRecord(std::unique_ptr<Thread> thread, bool global, bool pauseable);
// Drops every record without running anything (a machine that goes away).
void clearThreadList();

// Hooks of the game: the wait types 100-105 (non-zero while the record's
// wait holds), whether the script debugger stopped execution, and the end
// of a thread.
using WaitHook = int (*)(ThreadRecord& record);
using DebuggerStoppedHook = bool (*)();
using ThreadEndedHook = void (*)(int id);
void setWaitHook(WaitHook hook);
void setDebuggerStoppedHook(DebuggerStoppedHook hook);
void setThreadEndedHook(ThreadEndedHook hook);
// What `addfolder` in a compiled script does; the host installs it (nothing
// happens without one).
using AddFolderHook = void (*)(const char* folder);
void setAddFolderHook(AddFolderHook hook);

// The per-frame scheduler: 0, or -1 when the script debugger stopped it.
int updateThreads(float dt);
void stopLocalThreads();
void stopThread(int id);

// Starts a thread on a new record (current while begin runs, the previous
// one restored after). begin's result decides: a suspended thread keeps its
// record and its id is returned; otherwise the record is marked finished for
// the next update to remove, and the result is 0.
int runOnNewRecord(bool global, bool pauseable, const std::function<int(ThreadRecord&)>& begin);

// Host calls into scripts (at most five values each).
GGMossyRef* callScript(Table* table, const char* name, std::span<const Value> values);
int startScript(const char* name, std::span<const Value> values);
int startClosure(const Value& closure);
GGMossyRef* execText(const char* text, bool quiet, bool preprocess, const char* name, int startLine);
int execTextThread(const char* text, bool quiet, bool preprocess, const char* name, int startLine);

// Reads a script file from the content (archives or search paths), enters
// its lines in the source cache and preprocesses it. Null when it is
// missing (status -101) or the preprocessor failed (status -1).
std::unique_ptr<std::string> loadScriptSource(const std::string& name, int* status);
// The cached text of a source line, or null.
const std::string* cachedSourceLine(const std::string& file, int line);
// Compiles text into a bundle with the machine's compile-error handler
// (none when quiet); empty when it did not compile.
std::vector<uint8_t> compileScriptText(const std::string& text, const std::string& name, int startLine,
                                       bool quiet);

// The boot steps that do not need the game: loads "Defines.mossy" when it
// exists, then the main script (a bundle when bundleName is given, else
// the source "Boot.mossy"), prints "Code size: %s", loads it and runs its
// root on a thread that gets a record when it waits. 0, -101 when the main
// script is missing, -1 when it failed.
int bootScripts(const char* bundleName);
// "1,234,567".
std::string groupThousands(uint64_t value);

} // namespace Mossy
