// The per-thread stack of autorelease pools. Factories autorelease what they
// make; the application drains the top pool once per frame, and local work
// brackets itself with pushPool/popPool.
#pragma once

#include <cstddef>
#include <vector>

class GGObject;

constexpr int kMaxPools = 10;

// Objects in the order they were autoreleased; an object autoreleased twice
// sits in it twice and is released twice.
struct GGAutoreleasePool {
    std::vector<GGObject*> objects;
};

void ensurePoolStack();
// The pool on top; the base pool (depth 0) is created on first use.
GGAutoreleasePool* currentPool();
// False when the stack is full and nothing was pushed.
bool pushPool();
void popPool();
void drainPool();

// Index of the top pool, -1 before the base pool exists.
int poolDepth();

// RAII bracket for local work: pushes on entry, pops on exit. A scope whose
// push was refused pops nothing, so it cannot drain the pool of the scope
// around it while that scope's objects are still in use.
class GGPoolScope {
  public:
    GGPoolScope() : m_pushed(pushPool()) {}
    ~GGPoolScope()
    {
        if (m_pushed)
            popPool();
    }
    GGPoolScope(const GGPoolScope&) = delete;
    GGPoolScope& operator=(const GGPoolScope&) = delete;

  private:
    bool m_pushed;
};
