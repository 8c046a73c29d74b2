// The scratch-buffer ring. Slots keep their memory between uses and shrink
// when a much smaller request comes, so steady use allocates little.
#include "core/GGScratchBuffer.h"

#include <array>
#include <cstdlib>

namespace {

// The ring holds this many slots, so a buffer from scratchBuffer is handed out again only after
// this many further requests.
constexpr int kSlotCount = 32;

struct Slot {
    char* buffer = nullptr;
    int64_t capacity = 0;
};

struct ScratchRing {
    std::array<Slot, kSlotCount> slots;
    int next = 0;
};

ScratchRing g_scratchRing;

// On failure realloc leaves the old block alive, so the slot keeps its buffer and capacity
// unchanged and the caller only sees false.
bool resizeSlot(Slot& slot, int64_t capacity)
{
    void* memory = std::realloc(slot.buffer, static_cast<size_t>(capacity));
    if (!memory)
        return false;
    slot.buffer = static_cast<char*>(memory);
    slot.capacity = capacity;
    return true;
}

void emptySlot(Slot& slot)
{
    std::free(slot.buffer);
    slot = Slot{};
}

} // namespace

char* scratchBuffer(int64_t size)
{
    // The upper bound keeps size + size / 2 and 4 * size from overflowing int64_t.
    if (size <= 0 || size > INT64_MAX / 8)
        return nullptr;
    Slot& slot = g_scratchRing.slots[static_cast<size_t>(g_scratchRing.next)];
    // A request is given half as much again as it asked for, and the slot shrinks by half when its
    // capacity is more than four times the request. Example: 100 on an empty slot gives 150; a
    // later 30 halves it to 75 (150 > 120); a later 40 reuses 75 unchanged.
    if (slot.capacity < size) {
        if (!resizeSlot(slot, size + size / 2))
            return nullptr;
    } else if (slot.capacity > 4 * size) {
        if (!resizeSlot(slot, slot.capacity / 2))
            return nullptr;
    }
    // The ring advances only on success, so a failed request is retried on the same slot.
    g_scratchRing.next = (g_scratchRing.next + 1) % kSlotCount;
    return slot.buffer;
}

char* growScratchBuffer(char* buffer, int64_t size)
{
    if (!buffer || size <= 0)
        return nullptr;
    for (int index = kSlotCount - 1; index >= 0; --index) {
        Slot& slot = g_scratchRing.slots[static_cast<size_t>(index)];
        if (slot.buffer == buffer)
            return resizeSlot(slot, size) ? slot.buffer : nullptr;
    }
    return nullptr;
}

void releaseScratchBuffer(char* buffer)
{
    if (!buffer)
        return;
    for (Slot& slot : g_scratchRing.slots) {
        if (slot.buffer == buffer) {
            emptySlot(slot);
            return;
        }
    }
    g_scratchRing.next = (g_scratchRing.next + kSlotCount - 1) % kSlotCount;
    emptySlot(g_scratchRing.slots[static_cast<size_t>(g_scratchRing.next)]);
}
