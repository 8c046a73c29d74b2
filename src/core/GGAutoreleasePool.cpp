// The per-thread pool stack: ten slots and a top index. Draining releases in
// the order objects were added; the per-frame drain swaps in a fresh pool
// first, so whatever destructors autorelease lands in the new pool.
#include "core/GGAutoreleasePool.h"

#include "core/GGLog.h"
#include "core/GGObject.h"

#include <array>
#include <memory>
#include <utility>

namespace {

struct PoolStack {
    std::array<std::unique_ptr<GGAutoreleasePool>, kMaxPools> pools;
    int top = -1;
};

// Held through a plain pointer so the stack outlives every thread-exit
// destructor that might still autorelease.
thread_local PoolStack* t_stack = nullptr;

PoolStack& stack()
{
    ensurePoolStack();
    return *t_stack;
}

void drain(std::unique_ptr<GGAutoreleasePool> pool)
{
    // Releasing may destroy objects whose destructors autorelease into the
    // pool now on top; this pool is already off the stack and stays stable.
    for (GGObject* obj : pool->objects) {
        noteAutoreleased(obj, -1);
        release(obj);
    }
}

} // namespace

void ensurePoolStack()
{
    if (!t_stack)
        t_stack = new PoolStack;
}

GGAutoreleasePool* currentPool()
{
    PoolStack& s = stack();
    if (s.top < 0) {
        s.pools[0] = std::make_unique<GGAutoreleasePool>();
        s.top = 0;
    }
    return s.pools[static_cast<size_t>(s.top)].get();
}

bool pushPool()
{
    currentPool();
    PoolStack& s = stack();
    if (s.top + 1 >= kMaxPools) {
        logError("GGAutoreleasePool push overflow");
        return false;
    }
    ++s.top;
    s.pools[static_cast<size_t>(s.top)] = std::make_unique<GGAutoreleasePool>();
    return true;
}

void popPool()
{
    PoolStack& s = stack();
    if (s.top <= 0) {
        logError("GGAutoreleasePool pop underflow");
        return;
    }
    std::unique_ptr<GGAutoreleasePool> pool = std::move(s.pools[static_cast<size_t>(s.top)]);
    --s.top;
    drain(std::move(pool));
}

void drainPool()
{
    currentPool();
    PoolStack& s = stack();
    auto& slot = s.pools[static_cast<size_t>(s.top)];
    std::unique_ptr<GGAutoreleasePool> old = std::exchange(slot, std::make_unique<GGAutoreleasePool>());
    drain(std::move(old));
}

int poolDepth() { return t_stack ? t_stack->top : -1; }
