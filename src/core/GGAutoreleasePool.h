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
void pushPool();
void popPool();
void drainPool();

// Index of the top pool, -1 before the base pool exists.
int poolDepth();

// RAII bracket for local work: pushes on entry, pops on exit.
class GGPoolScope {
public:
    GGPoolScope() { pushPool(); }
    ~GGPoolScope() { popPool(); }
    GGPoolScope(const GGPoolScope&) = delete;
    GGPoolScope& operator=(const GGPoolScope&) = delete;
};
