// Interned strings and the reference-counting slow paths. Every script
// string lives once in the process-wide string table, so equal text is the
// same object and tables compare keys by pointer.
#include "script/MossyHeap.h"

#include "core/GGLog.h"

#include <cstdio>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

namespace Mossy {

// Zero turns counting off: without kCountingOn set, addRefSlow and releaseRefSlow return at once,
// and the other bits (trace, keep dead, keep strings) only matter while counting is on.
int g_refCountBits = 0;

// Any kind code not listed here gives "unknown"; the default describe and the log lines use these
// names.
const char* kindName(int32_t kind)
{
    switch (kind) {
    case kNull: return "null";
    case kNative: return "native";
    case kRef: return "refvalue";
    case kPoint: return "point";
    case kInt: return "int";
    case kFloat: return "float";
    case kString: return "string";
    case kArray: return "array";
    case kTable: return "table";
    case kClosure: return "closure";
    default: return "unknown";
    }
}

namespace {

// Objects whose count went from 0 to 1 and that were not freed since.
std::unordered_set<const RefCounted*>& liveObjects()
{
    static std::unordered_set<const RefCounted*> objects;
    return objects;
}

} // namespace

HeapState g_heap;

// Pushes this at the head of the intrusive doubly linked list in g_heap, so heapCensus and
// destroyHeapObjects reach every tracked object from g_heap.objects.
void RefCounted::track()
{
    ++g_heap.objectCount;
    m_nextObject = g_heap.objects;
    if (g_heap.objects)
        g_heap.objects->m_previousObject = this;
    g_heap.objects = this;
}

void RefCounted::untrack()
{
    // An object with no previous link that is not the head is not in the list, so untracking twice
    // leaves objectCount unchanged.
    if (!m_previousObject && g_heap.objects != this)
        return;
    --g_heap.objectCount;
    if (m_previousObject)
        m_previousObject->m_nextObject = m_nextObject;
    else if (g_heap.objects == this)
        g_heap.objects = m_nextObject;
    if (m_nextObject)
        m_nextObject->m_previousObject = m_previousObject;
    // Clearing both links is what makes a repeated call take the early return above.
    m_previousObject = m_nextObject = nullptr;
}

int heapObjectCount() { return g_heap.objectCount; }

void destroyHeapObjects()
{
    // While the bits are zero the slow paths return at once, so references dropped by destructors
    // during the sweep free nothing themselves and every object is freed by this loop; the loop
    // ends only because deleting an object takes it out of g_heap.objects.
    const int bits = g_refCountBits;
    g_refCountBits = 0;
    while (g_heap.objects)
        delete g_heap.objects;
    g_refCountBits = bits;
    liveObjects().clear();
}

void RefCounted::describe(char* out, size_t size) const { std::snprintf(out, size, "%s", kindName(kind())); }

void RefCounted::addRefSlow()
{
    // Immortal objects are never counted, so they can never reach zero and be destroyed.
    if (!(g_refCountBits & kCountingOn) || m_refCount == kImmortal)
        return;
    char text[120];
    if (g_refCountBits & kCountingTrace) {
        describe(text, sizeof text);
        logInfo("[%p] addRef (%d->%d) %s", static_cast<void*>(this), m_refCount, m_refCount + 1, text);
    }
    // Going from 0 to 1 enters the live set; finding the object already there is logged, and the
    // count still goes up.
    if (m_refCount == 0 && !liveObjects().insert(this).second) {
        describe(text, sizeof text);
        logInfo("Object %s is already marked as live.", text);
    }
    ++m_refCount;
}

void RefCounted::releaseRefSlow()
{
    if (!(g_refCountBits & kCountingOn) || m_refCount == kImmortal)
        return;
    char text[120];
    // Described before the count changes, since destroy below may free the object.
    describe(text, sizeof text);
    // kDeadCount marks an object kept at zero under kCountingKeepDead; a further release is only
    // reported.
    if (m_refCount == kDeadCount) {
        logInfo("[%p] Deleting previously deleted %s", static_cast<void*>(this), text);
        return;
    }
    if (m_refCount <= 0) {
        logInfo("[%p] Invalid ref count (%d) for %s", static_cast<void*>(this), m_refCount, text);
        return;
    }
    if (g_refCountBits & kCountingTrace)
        logInfo("[%p] releaseRef (%d->%d) %s", static_cast<void*>(this), m_refCount, m_refCount - 1, text);
    if (--m_refCount > 0)
        return;
    liveObjects().erase(this);
    // With kCountingKeepDead the memory stays, marked dead, so a later release hits the check
    // above instead of freeing again.
    if (g_refCountBits & kCountingKeepDead) {
        m_refCount = kDeadCount;
        return;
    }
    if (g_refCountBits & kCountingTrace)
        logInfo("[%p] deleting %s", static_cast<void*>(this), text);
    destroy();
}

// The process-wide table of interned strings: chained buckets, doubled when
// the entries pass three quarters of the buckets.
class StringTable {
  public:
    // The bucket count is a power of two, so the mask picks the bucket: hash 0x1234 with 4096
    // buckets lands in 0x234. The hash is compared before the text to skip most string compares.
    String* find(std::string_view text, uint32_t hash) const
    {
        if (m_buckets.empty())
            return nullptr;
        for (String* s = m_buckets[hash & (m_buckets.size() - 1)]; s; s = s->m_nextInBucket) {
            if (s->m_hash == hash && s->view() == text)
                return s;
        }
        return nullptr;
    }

    String* add(std::string_view text, uint32_t hash)
    {
        if (m_buckets.empty())
            m_buckets.assign(4096, nullptr);
        // Object and text share one allocation: the text starts right after the String and has
        // room for the terminating zero; String::destroy frees it with the matching operator
        // delete.
        void* memory = ::operator new(sizeof(String) + text.size() + 1);
        String* s = new (memory) String();
        s->m_text = reinterpret_cast<char*>(s + 1);
        if (!text.empty())
            std::memcpy(s->m_text, text.data(), text.size());
        s->m_text[text.size()] = 0;
        s->m_length = static_cast<int32_t>(text.size());
        s->m_hash = hash;
        String*& head = m_buckets[hash & (m_buckets.size() - 1)];
        if (head)
            ++m_collisions;
        s->m_nextInBucket = head;
        head = s;
        m_bytes += text.size();
        // With 4096 buckets, the 3073rd string makes the table double to 8192.
        if (++m_count > m_buckets.size() * 3 / 4)
            grow();
        return s;
    }

    void unlink(String* s)
    {
        if (m_buckets.empty())
            return;
        // Walking the link pointers lets the head and an inner node be removed the same way; a
        // string not in its bucket changes nothing.
        for (String** link = &m_buckets[s->m_hash & (m_buckets.size() - 1)]; *link;
             link = &(*link)->m_nextInBucket) {
            if (*link == s) {
                *link = s->m_nextInBucket;
                --m_count;
                m_bytes -= static_cast<size_t>(s->m_length);
                return;
            }
        }
    }

    int count() const { return static_cast<int>(m_count); }
    size_t bytes() const { return m_bytes; }

  private:
    void grow()
    {
        // Nodes are relinked by their stored hash, so no text is rehashed and no string is
        // allocated.
        std::vector<String*> buckets(m_buckets.size() * 2, nullptr);
        logInfo("Resize StringTable to %d", static_cast<int>(buckets.size()));
        for (String* head : m_buckets) {
            while (head) {
                String* next = head->m_nextInBucket;
                String*& bucket = buckets[head->m_hash & (buckets.size() - 1)];
                head->m_nextInBucket = bucket;
                bucket = head;
                head = next;
            }
        }
        m_buckets.swap(buckets);
    }

    std::vector<String*> m_buckets;
    size_t m_count = 0;
    size_t m_collisions = 0;
    // The text of every interned string, without the objects around it.
    size_t m_bytes = 0;
};

namespace {

// Never destroyed: strings outlive every machine and the exit of the process.
StringTable& stringTable()
{
    // Allocated and never deleted, so there is no destructor at exit and strings released late
    // still find their table.
    static StringTable& table = *new StringTable;
    return table;
}

} // namespace

uint32_t String::hashText(std::string_view text)
{
    const size_t n = text.size();
    uint64_t h = n + 0x6C53A24A53B2CB79ull;
    const size_t step = (n >> 5) | 1;
    size_t next = 0;
    // Reads consecutive characters from the start, about n/step of them: n = 10 gives step 1 and
    // all ten, n = 100 gives step 3 and the first 33, so longer texts that share a length and a
    // beginning share a hash, and find then tells them apart by text.
    for (size_t b = n; b >= step; b -= step) {
        // Each byte is sign-extended first, so bytes of 0x80 and above add values from 0xFF80 up.
        const uint16_t c = static_cast<uint16_t>(static_cast<int8_t>(text[next++]));
        h ^= (h << 5) + (h >> 2) + c;
    }
    const uint32_t low = static_cast<uint32_t>(h);
    // The result is never zero.
    return low == 0 ? 1 : low;
}

String* String::intern(std::string_view text)
{
    const uint32_t hash = hashText(text);
    if (String* s = stringTable().find(text, hash))
        return s;
    return stringTable().add(text, hash);
}

String* String::immortal(std::string_view text)
{
    String* s = intern(text);
    // Immortal strings are skipped by both counting slow paths.
    s->makeImmortal();
    return s;
}

Growth String::internJoined(std::string_view first, std::string_view second, String*& out)
{
    const size_t length = first.size() + second.size();
    // The length is checked before anything is allocated; on any failure out is left untouched.
    if (length > kPayloadLimit)
        return Growth::TooLarge;
    try {
        std::string text;
        text.reserve(length);
        text.append(first).append(second);
        out = intern(text);
    } catch (const std::bad_alloc&) {
        return Growth::OutOfMemory;
    }
    return Growth::Done;
}

// %.80s keeps the description inside the 120-byte buffers of the slow paths.
void String::describe(char* out, size_t size) const { std::snprintf(out, size, "string \"%.80s\"", m_text); }

void String::destroy()
{
    if (g_refCountBits & kCountingKeepStrings) {
        // Kept in the table so its text can still be found; never reused.
        makeImmortal();
        return;
    }
    // Leaving the table first means it never points at freed memory.
    stringTable().unlink(this);
    this->~String();
    ::operator delete(this);
}

int internedStringCount() { return stringTable().count(); }

HeapCensus heapCensus()
{
    HeapCensus census;
    for (const RefCounted* object = g_heap.objects; object; object = object->nextTracked()) {
        switch (object->kind()) {
        case kTable: ++census.tables; break;
        case kArray: ++census.arrays; break;
        case kClosure: ++census.closures; break;
        default: break;
        }
    }
    // Strings come from the string table, not from the tracked-object list walked above.
    census.strings = stringTable().count();
    census.stringBytes = stringTable().bytes();
    return census;
}

const Keys& keys()
{
    // Built once on first use; immortal, so counting never frees these keys.
    static const Keys k{String::immortal("_tostring"), String::immortal("_sortkey"), String::immortal("x"),
                        String::immortal("y"), String::immortal("$root$")};
    return k;
}

} // namespace Mossy
