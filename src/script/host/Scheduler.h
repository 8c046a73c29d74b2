// The thread records of one host and the per-frame scheduler that resumes
// them. Everything here runs on the main thread inside the game's per-frame
// update; script threads interleave only at their waits.
#pragma once

#include "core/GGObject.h"
#include "core/GGRef.h"
#include "script/MossyVM.h"

#include <functional>
#include <memory>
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

// How a new record behaves: global records survive stopLocalThreads,
// pauseable ones follow threadpause(-1) and threadpauseglobal.
struct RecordOptions {
    bool global = false;
    bool pauseable = true;
};

// What one scheduler pass did.
enum class SchedulerResult : int {
    Ran = 0,
    // The script debugger stopped execution; the records after the one
    // that was visited last wait for the next pass.
    DebuggerStopped = -1,
};

struct HostHooks;

class Scheduler {
  public:
    static constexpr int kFirstThreadId = 10000;

    explicit Scheduler(const HostHooks& hooks) : m_hooks(hooks) {}
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // The records in start order.
    const std::vector<std::unique_ptr<ThreadRecord>>& records() const { return m_records; }
    ThreadRecord* current() const { return m_currentId ? find(m_currentId) : nullptr; }
    void setCurrent(ThreadRecord* record) { m_currentId = record ? record->id : 0; }
    ThreadRecord* find(int id) const;
    ThreadRecord* find(const Thread* thread) const;
    // Appends a record for the thread with the next id.
    ThreadRecord& add(std::unique_ptr<Thread> thread, RecordOptions options);
    // Drops every record without running anything and starts the ids again.
    void clear();

    // Resumes every record whose wait is over, then removes the finished
    // ones (telling the thread-ended hook).
    SchedulerResult update(float dt);
    void stopLocal();
    void stop(int id);

    // Starts a thread on a new record (current while begin runs, the
    // previous one restored after). begin's result decides: a suspended
    // thread keeps its record and its id is returned; otherwise the record is
    // marked finished for the next update to remove, and the result is 0.
    int runOnNewRecord(MossyVM& vm, RecordOptions options,
                       const std::function<ThreadState(ThreadRecord&)>& begin);

  private:
    int takeId();

    const HostHooks& m_hooks;
    std::vector<std::unique_ptr<ThreadRecord>> m_records;
    int m_currentId = 0;
    int m_nextId = kFirstThreadId;
    // The ids visited by one update, kept between frames so an update
    // allocates nothing.
    std::vector<int> m_visiting;
};

} // namespace Mossy
