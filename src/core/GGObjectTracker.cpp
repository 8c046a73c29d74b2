// The live-object tracker. Both flags are read without the lock, so the
// common case (nothing tracked) costs one atomic load per call.
#include "core/GGObjectTracker.h"

#include "core/GGClock.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {

struct Tracker {
    std::atomic<bool> on{false};
    // Read without the lock so that every final release pays one atomic load
    // while nothing is recorded.
    std::atomic<bool> hasRecords{false};
    std::mutex mutex;
    std::unordered_map<const GGObject*, GGTrackedObject> records;
    bool suspended = false;
};

Tracker g_tracker;

const char* baseName(const char* path)
{
    if (!path)
        return "";
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

} // namespace

void trackObject(GGObject* obj, int tag, const char* sourceFile, int line)
{
    if (!obj || !g_tracker.on.load(std::memory_order_relaxed))
        return;
    std::lock_guard lock(g_tracker.mutex);
    if (g_tracker.suspended || g_tracker.records.contains(obj))
        return;
    g_tracker.hasRecords.store(true, std::memory_order_relaxed);
    g_tracker.records.emplace(obj, GGTrackedObject{.object = obj,
                                                   .tag = tag,
                                                   .sourceFile = baseName(sourceFile),
                                                   .line = line,
                                                   .time = totalGameTime()});
}

// Records kept while tracking is off must still be forgotten when their
// object dies, or a later object at the same address would be taken for it.
void untrackObject(GGObject* obj)
{
    if (!g_tracker.hasRecords.load(std::memory_order_relaxed))
        return;
    std::lock_guard lock(g_tracker.mutex);
    g_tracker.records.erase(obj);
    g_tracker.hasRecords.store(!g_tracker.records.empty(), std::memory_order_relaxed);
}

void setObjectTracking(bool on, bool clear)
{
    std::lock_guard lock(g_tracker.mutex);
    g_tracker.on.store(on);
    if (clear) {
        g_tracker.records.clear();
        g_tracker.hasRecords.store(false, std::memory_order_relaxed);
    }
}

void resetObjectTracker()
{
    std::lock_guard lock(g_tracker.mutex);
    g_tracker.on.store(false);
    g_tracker.records.clear();
    g_tracker.hasRecords.store(false, std::memory_order_relaxed);
    g_tracker.suspended = false;
}

void setObjectTrackingSuspended(bool suspended)
{
    std::lock_guard lock(g_tracker.mutex);
    g_tracker.suspended = suspended;
}

bool isObjectTrackingOn() { return g_tracker.on.load(); }

size_t trackedObjectCount()
{
    std::lock_guard lock(g_tracker.mutex);
    return g_tracker.records.size();
}

void forEachTrackedObject(const std::function<void(const GGTrackedObject&)>& visit)
{
    std::lock_guard lock(g_tracker.mutex);
    for (const auto& [obj, record] : g_tracker.records)
        visit(record);
}
