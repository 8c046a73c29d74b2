// The thread records and the per-frame scheduler of one host.
#include "script/host/Scheduler.h"

#include "script/host/ScriptHost.h"

#include <climits>

namespace Mossy {

// Linear scan; null once update has removed the record or clear has dropped it.
ThreadRecord* Scheduler::find(int id) const
{
    for (const auto& record : m_records) {
        if (record->id == id)
            return record.get();
    }
    return nullptr;
}

ThreadRecord* Scheduler::find(const Thread* thread) const
{
    for (const auto& record : m_records) {
        if (record->thread.get() == thread)
            return record.get();
    }
    return nullptr;
}

int Scheduler::takeId()
{
    const int id = m_nextId;
    // Wraps from INT_MAX back to kFirstThreadId, so an id is never 0, the value that means no
    // record.
    m_nextId = m_nextId == INT_MAX ? kFirstThreadId : m_nextId + 1;
    return id;
}

// Each record has its own unique_ptr, so the returned reference survives growth of m_records.
ThreadRecord& Scheduler::add(std::unique_ptr<Thread> thread, RecordOptions options)
{
    auto record = std::make_unique<ThreadRecord>();
    record->thread = std::move(thread);
    record->global = options.global;
    record->pauseable = options.pauseable;
    record->id = takeId();
    m_records.push_back(std::move(record));
    return *m_records.back();
}

void Scheduler::clear()
{
    m_records.clear();
    m_currentId = 0;
    m_nextId = kFirstThreadId;
}

SchedulerResult Scheduler::update(float dt)
{
    for (auto& record : m_records)
        record->ran = false;
    // Records started during the update are appended; only the ones there
    // at the start are visited, by id since the list may move.
    m_visiting.clear();
    for (auto& record : m_records)
        m_visiting.push_back(record->id);
    for (size_t at = 0; at < m_visiting.size(); ++at) {
        const int id = m_visiting[at];
        // Checked before each record, so a stop leaves the rest of m_visiting for the next pass.
        if (m_hooks.debuggerStopped && m_hooks.debuggerStopped()) {
            m_currentId = 0;
            return SchedulerResult::DebuggerStopped;
        }
        // Found by id each time: an id whose record was dropped during an earlier run is passed
        // over.
        ThreadRecord* record = find(id);
        if (!record)
            continue;
        setCurrent(record);
        if (record->ran || record->finished || record->pauseCount)
            continue;
        // Counts down and stops at zero: time 0.05 with dt 0.02 goes to 0.03, then 0.01, then
        // -0.01 clamps to 0 and the record may run.
        if (record->time != 0) {
            record->time -= dt;
            if (record->time < 0)
                record->time = 0;
        }
        // A thread wait holds until an update removes the finished target record.
        if (record->waitType == kWaitThread && record->waitTarget != 0 && find(record->waitTarget))
            continue;
        if (m_hooks.wait && m_hooks.wait(*record))
            continue;
        if (record->time != 0)
            continue;
        // frames 3 becomes 2 and then 1 without running, and runs at 0 on the third visit; the
        // reset to 1 below makes an unwaited record run every pass.
        if (record->frames != 0 && --record->frames != 0)
            continue;
        record->waitType = kWaitNone;
        record->time = 0;
        record->frames = 1;
        record->ran = true;
        Thread* thread = record->thread.get();
        if (thread->vm()->errorCode())
            continue;
        // Found again since the run may have changed the record list.
        if (thread->run() == ThreadState::Finished) {
            if (ThreadRecord* again = find(id))
                again->finished = true;
        }
    }
    m_currentId = 0;
    for (size_t i = 0; i < m_records.size();) {
        if (!m_records[i]->finished) {
            ++i;
            continue;
        }
        // The hook is told after the record has left the list; i stays put because the next record
        // shifts into slot i.
        std::unique_ptr<ThreadRecord> record = std::move(m_records[i]);
        m_records.erase(m_records.begin() + static_cast<std::ptrdiff_t>(i));
        if (m_hooks.threadEnded)
            m_hooks.threadEnded(record->id);
    }
    return SchedulerResult::Ran;
}

void Scheduler::stopLocal()
{
    for (auto& record : m_records) {
        if (!record->global)
            record->finished = true;
    }
}

void Scheduler::stop(int id)
{
    if (ThreadRecord* record = find(id))
        record->finished = true;
}

int Scheduler::runOnNewRecord(MossyVM& vm, RecordOptions options,
                              const std::function<ThreadState(ThreadRecord&)>& begin)
{
    // Restored after begin, so a record started inside another thread's run gives current back to
    // that thread.
    const int previous = m_currentId;
    ThreadRecord& record = add(std::make_unique<Thread>(&vm), options);
    const int id = record.id;
    setCurrent(&record);
    const ThreadState result = begin(record);
    m_currentId = previous;
    if (result == ThreadState::Suspended)
        return id;
    if (ThreadRecord* again = find(id))
        again->finished = true;
    return 0;
}

} // namespace Mossy
