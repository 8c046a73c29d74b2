// Script values: a kind and an 8-byte payload, passed by copy, and the base
// of the heap objects they point to. Reference counting is a process-wide
// switch read once at start-up; while it is off, retaining and releasing are
// a single test of that switch and no script object is ever freed.
#pragma once

#include "core/GGNumberConvert.h"

#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>

namespace Mossy {

enum Kind : int32_t {
    kNull = 0,
    kNative = 8,
    kRef = 9,
    kPoint = 10,
    kInt = 258,
    kFloat = 259,
    kString = 516,
    kArray = 517,
    kTable = 518,
    kClosure = 519,
};

constexpr int32_t kNumberBit = 0x100;
constexpr int32_t kHeapBit = 0x200;

// The printed name of a kind; "unknown" for kinds outside the table.
const char* kindName(int32_t kind);

class RefCounted;
class String;
class Table;
class Array;
class FunctionClosure;

inline int32_t floatToInt(float f) { return truncateToInt(f); }

struct PointPayload {
    float x;
    float y;
};

struct Value {
    union {
        struct {
            int32_t kind;
            int32_t spare;
        };
        uint64_t head = 0;
    };
    union {
        uint64_t bits = 0;
        int32_t i;
        uint32_t u;
        float f;
        PointPayload point;
        RefCounted* object;
        String* string;
        Table* table;
        Array* array;
        FunctionClosure* closure;
        Value* ref;
    };

    Value() = default;
    // Copied as two 8-byte words: the instruction loop writes a result's
    // payload and reads it back at once, and a 16-byte read of a value whose
    // payload was just written by an 8-byte store would stall.
    Value(const Value& other) : head(other.head), bits(other.bits) {}
    Value& operator=(const Value& other)
    {
        head = other.head;
        bits = other.bits;
        return *this;
    }

    // Each maker writes both words whole (see the copy above).
    static Value make(int32_t kind, uint64_t bits)
    {
        Value v;
        v.head = static_cast<uint32_t>(kind);
        v.bits = bits;
        return v;
    }
    static Value makeInt(int32_t value) { return make(kInt, static_cast<uint32_t>(value)); }
    static Value makeFloat(float value) { return make(kFloat, std::bit_cast<uint32_t>(value)); }
    static Value makePoint(float x, float y)
    {
        return make(kPoint,
                    std::bit_cast<uint32_t>(x) | (static_cast<uint64_t>(std::bit_cast<uint32_t>(y)) << 32));
    }
    static Value makeNative(int32_t index) { return make(kNative, static_cast<uint32_t>(index)); }
    static Value makeRef(Value* slot) { return make(kRef, reinterpret_cast<uintptr_t>(slot)); }
    static Value makeObject(int32_t kind, RefCounted* object)
    {
        return make(kind, reinterpret_cast<uintptr_t>(object));
    }

    bool isNull() const { return kind == kNull; }
    bool isNumber() const { return (kind & kNumberBit) != 0; }
    bool isHeap() const { return (kind & kHeapBit) != 0; }
    // Numbers and null as the VM reads them: floats truncated, null 0.
    int32_t asInt() const { return kind == kInt ? i : kind == kFloat ? floatToInt(f) : 0; }
    float asFloat() const { return kind == kFloat ? f : kind == kInt ? static_cast<float>(i) : 0.0f; }
};

static_assert(sizeof(Value) == 16);

// Null is false; numbers are true when their 32-bit payload has any bit set
// (so -0.0 and 0.5 are true); heap objects and points are true.
inline bool isTrue(const Value& v)
{
    if (v.kind & kNumberBit)
        return v.u != 0;
    return (v.kind & kHeapBit) != 0 || v.kind == kPoint;
}

// The counting switch: bit 1 counting on, 2 trace, 4 keep dead objects, 8 keep strings.
enum RefCountBits : int {
    kCountingOn = 1,
    kCountingTrace = 2,
    kCountingKeepDead = 4,
    kCountingKeepStrings = 8,
};
extern int g_refCountBits;
inline bool countingOn() { return (g_refCountBits & kCountingOn) != 0; }

constexpr int kImmortal = -1000;
constexpr int kDeadCount = -99;

class RefCounted {
  public:
    virtual ~RefCounted() { untrack(); }
    virtual int32_t kind() const = 0;

    void addRef()
    {
        if (m_refCount > 0 && g_refCountBits == kCountingOn) {
            ++m_refCount;
            return;
        }
        addRefSlow();
    }
    void releaseRef()
    {
        if (m_refCount > 1 && g_refCountBits == kCountingOn) {
            --m_refCount;
            return;
        }
        releaseRefSlow();
    }
    int refCount() const { return m_refCount; }
    // The next object of the heap's list of tracked objects.
    const RefCounted* nextTracked() const { return m_nextObject; }
    void makeImmortal() { m_refCount = kImmortal; }
    // The text the counting trace names the object by.
    virtual void describe(char* out, size_t size) const;

  protected:
    // Frees what the object holds and the object itself.
    virtual void destroy() { delete this; }
    // Enters the object in the list of heap objects that the machine frees
    // when it goes away (with counting off nothing else ever frees them).
    void track();

  private:
    friend void destroyHeapObjects();
    void addRefSlow();
    void releaseRefSlow();
    void untrack();

    int m_refCount = 0;
    RefCounted* m_previousObject = nullptr;
    RefCounted* m_nextObject = nullptr;
};

// Tables, arrays and closures (frames too) alive now.
int heapObjectCount();

// What the script heap holds now, by kind: long unattended runs report it
// so a heap that only grows shows which kind of value grows it.
struct HeapCensus {
    int tables = 0;
    int arrays = 0;
    // Functions and call frames (recycled frames included).
    int closures = 0;
    int strings = 0;
    // The interned strings' text.
    size_t stringBytes = 0;
};
// Walks every tracked object: meant for reports, not for every frame.
HeapCensus heapCensus();

// Frees every tracked heap object at once, without counting (the machine's
// teardown).
void destroyHeapObjects();

inline void retain(const Value& v)
{
    if (countingOn() && (v.kind & kHeapBit))
        v.object->addRef();
}
inline void release(const Value& v)
{
    if (countingOn() && (v.kind & kHeapBit))
        v.object->releaseRef();
}
// Overwrites a held value: the new one is retained before the old one is
// released, so assigning a value to its own slot keeps it alive.
inline void assign(Value& slot, const Value& value)
{
    if (countingOn()) {
        retain(value);
        Value old = slot;
        slot = value;
        release(old);
    } else {
        slot = value;
    }
}

} // namespace Mossy
