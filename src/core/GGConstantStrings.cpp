// The per-thread table of interned strings: open addressing over a
// power-of-two array of (hash, string) slots, probed linearly. Readers intern
// every key and string value, so this lookup sits on the data-file hot path;
// the stored hash lets almost every mismatch be rejected without touching
// the text. Entries are never removed.
#include "core/GGString.h"

#include <cstring>
#include <string_view>
#include <vector>

namespace {

uint64_t hashText(std::string_view text)
{
    uint64_t hash = 0x9E3779B97F4A7C15ull ^ text.size();
    const char* p = text.data();
    size_t left = text.size();
    while (left >= 8) {
        uint64_t chunk;
        std::memcpy(&chunk, p, 8);
        hash = (hash ^ chunk) * 0xFF51AFD7ED558CCDull;
        hash ^= hash >> 32;
        p += 8;
        left -= 8;
    }
    if (left > 0) {
        uint64_t chunk = 0;
        std::memcpy(&chunk, p, left);
        hash = (hash ^ chunk) * 0xC4CEB9FE1A85EC53ull;
        hash ^= hash >> 29;
    }
    hash *= 0x9E3779B97F4A7C15ull;
    return hash ^ (hash >> 32);
}

class ConstantTable {
  public:
    ConstantTable() : m_slots(1024) {}

    GGString* intern(std::string_view text)
    {
        const uint64_t hash = hashText(text);
        size_t index = hash & (m_slots.size() - 1);
        for (;; index = (index + 1) & (m_slots.size() - 1)) {
            Slot& slot = m_slots[index];
            if (!slot.string)
                break;
            if (slot.hash == hash && slot.length == text.size() &&
                (text.empty() || std::memcmp(slot.text, text.data(), text.size()) == 0))
                return slot.string;
        }
        GGString* string = GGString::make(text);
        m_slots[index] = {hash, string->text(), text.size(), string};
        // Kept at most half full so probe runs stay short.
        if (++m_count * 2 > m_slots.size())
            grow();
        return string;
    }

  private:
    // The text and length sit in the slot so a lookup compares without
    // visiting the string object.
    struct Slot {
        uint64_t hash = 0;
        const char* text = nullptr;
        size_t length = 0;
        GGString* string = nullptr;
    };

    void grow()
    {
        std::vector<Slot> old(m_slots.size() * 2);
        old.swap(m_slots);
        const size_t mask = m_slots.size() - 1;
        for (const Slot& slot : old) {
            if (!slot.string)
                continue;
            size_t index = slot.hash & mask;
            while (m_slots[index].string)
                index = (index + 1) & mask;
            m_slots[index] = slot;
        }
    }

    std::vector<Slot> m_slots;
    size_t m_count = 0;
};

// A plain pointer: the table and its strings live as long as the thread.
thread_local ConstantTable* t_constants = nullptr;

} // namespace

void ensureConstantStrings()
{
    if (!t_constants)
        t_constants = new ConstantTable;
}

GGString* constantString(std::string_view text)
{
    ensureConstantStrings();
    // Like every string, the text ends at its first NUL.
    return t_constants->intern(text.substr(0, text.find('\0')));
}

GGString* constantString(const char* text) { return constantString(std::string_view(text ? text : "")); }
