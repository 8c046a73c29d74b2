// The script heap: interned strings, tables, arrays and closures (which are
// also the frames of calls). Tables are keyed by interned strings only, so a
// key comparison is a pointer comparison.
#pragma once

#include "script/MossyValue.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Mossy {

class Prototype;

// The most payload a string or an array may hold: a script that grows one
// without end fails with an error before the process runs out of memory.
constexpr size_t kPayloadLimit = size_t{256} << 20;

// What growing a string or an array came to.
enum class Growth { Done, TooLarge, OutOfMemory };

class String final : public RefCounted {
  public:
    int32_t kind() const override { return kString; }
    void describe(char* out, size_t size) const override;

    const char* text() const { return m_text; }
    int32_t length() const { return m_length; }
    std::string_view view() const { return {m_text, static_cast<size_t>(m_length)}; }
    uint32_t hash() const { return m_hash; }

    // The interned string of the text: equal text gives the same object.
    static String* intern(std::string_view text);
    // Interned and never counted or freed (keys the engine itself uses).
    static String* immortal(std::string_view text);
    // The interned string of first followed by second, unless it would pass
    // the payload limit or the memory runs out.
    static Growth internJoined(std::string_view first, std::string_view second, String*& out);
    static uint32_t hashText(std::string_view text);

  protected:
    void destroy() override;

  private:
    friend class StringTable;
    String() = default;

    String* m_nextInBucket = nullptr;
    uint32_t m_hash = 0;
    int32_t m_length = 0;
    // The text follows the object in the same allocation.
    char* m_text = nullptr;
};

// The interned string of TEXT as a script value.
inline Value stringValue(std::string_view text) { return Value::makeObject(kString, String::intern(text)); }

// Number of strings interned now (tests and the trace use it).
int internedStringCount();

struct TableNode {
    Value value;
    String* key = nullptr;
    TableNode* next = nullptr;
};

class Table final : public RefCounted {
  public:
    static constexpr int kInlineNodes = 14;

    // A new table: 8 main nodes, 14 nodes in all, kept inside the table.
    static Table* make(Table* parent);
    // The same, or null when memory runs out, for the script's own table
    // literals, which report that as a runtime error.
    static Table* tryMake(Table* parent);
    ~Table() override;

    int32_t kind() const override { return kTable; }
    void describe(char* out, size_t size) const override;

    // This table only.
    TableNode* find(String* key)
    {
        if (m_lastLookup && m_lastLookup->key == key)
            return m_lastLookup;
        return findSlow(key);
    }
    Value* slot(String* key)
    {
        TableNode* node = find(key);
        return node ? &node->value : nullptr;
    }
    // Creates the slot when missing; the value is retained. A new key that
    // would grow the table's nodes past the payload limit (or when memory
    // runs out) is refused and the table is left as it was.
    Growth set(String* key, const Value& value);
    // An existing slot of this table gets the value; a missing one is created
    // when create is set, else the result is -1; -2 when creating it was
    // refused (see set).
    int replace(String* key, const Value& value, bool create);
    bool remove(String* key);
    void reserve(int32_t entries);

    // The first node at or after position that holds a key, or -1.
    int32_t nextOccupied(int32_t position) const;
    TableNode& nodeAt(int32_t index) { return m_nodes[index]; }
    int32_t nodeCount() const { return m_capacity; }
    int32_t mainSize() const { return m_size; }
    int32_t count() const { return m_count; }

    Table* parent() const { return m_parent; }
    Table* delegate() const { return m_delegate; }
    void setParent(Table* parent);
    void setDelegate(Table* delegate);

    // A slot searched in the table, each delegate of its delegate chain, then
    // the same for every parent table in turn.
    Value* lookup(String* key);
    // The table and its parents, no delegates (references and stores).
    Value* lookupWithoutDelegates(String* key);
    // The table and its delegate chain only (the safe forms and `in`).
    Value* lookupSafe(String* key);

  protected:
    void destroy() override;

  private:
    explicit Table(Table* parent);
    TableNode* findSlow(String* key);
    Growth insertNew(String* key, const Value& value);
    Growth rebuild(int32_t size);

    Table* m_parent = nullptr;
    Table* m_delegate = nullptr;
    TableNode* m_nodes;
    TableNode* m_lastLookup = nullptr;
    int32_t m_size = 8;
    int32_t m_capacity = kInlineNodes;
    int32_t m_count = 0;
    int32_t m_freeCursor = kInlineNodes - 1;
    bool m_rehashing = false;
    TableNode m_inlineNodes[kInlineNodes];
};

class Array final : public RefCounted {
  public:
    static Array* make(int32_t count);
    // The same, or null when memory runs out (array literals).
    static Array* tryMake(int32_t count);
    ~Array() override;

    int32_t kind() const override { return kArray; }
    int32_t count() const { return m_count; }
    Value* data() { return m_buffer + m_front; }
    const Value* data() const { return m_buffer + m_front; }
    Value* at(int32_t index) { return index >= 0 && index < m_count ? data() + index : nullptr; }

    bool set(int32_t index, const Value& value);
    // The growing operations leave the array as it was when they fail.
    Growth append(const Value& value);
    Growth prepend(const Value& value);
    Growth insertBefore(int32_t index, const Value& value);
    Growth insertAfter(int32_t index, const Value& value);
    bool removeAt(int32_t index);
    int32_t find(const Value& value) const;
    Growth resize(int32_t count, const Value& fill);
    Array* clone() const;

  protected:
    void destroy() override;

  private:
    Array() = default;
    Growth regrow(int32_t front, int32_t back);

    Value* m_buffer = nullptr;
    int32_t m_count = 0;
    int32_t m_front = 0;
    int32_t m_back = 0;
};

// A closure value and the frame of a call are the same record: a frame's
// locals outlive its call while a closure made in it refers to it.
class FunctionClosure final : public RefCounted {
  public:
    // A closure of the prototype made while parentFrame ran.
    static FunctionClosure* makeClosure(Prototype* proto, FunctionClosure* parentFrame, Table* thisTable);
    ~FunctionClosure() override;

    int32_t kind() const override { return kClosure; }
    void describe(char* out, size_t size) const override;

    FunctionClosure* parentFrame = nullptr;
    Value* locals = nullptr;
    int32_t localCount = 0;
    int32_t localCapacity = 0;
    Table* thisTable = nullptr;
    Table* savedThis = nullptr;
    bool hasSavedThis = false;
    bool resultWanted = false;
    // A closure made while this frame ran refers to it, so it cannot be reused.
    bool captured = false;
    // Made by takeFrame: goes back to the pool instead of being freed.
    bool isFrame = false;
    const uint32_t* ip = nullptr;
    Prototype* proto = nullptr;
    // The thread's stack depth when the call began (arguments taken): a
    // return puts the stack back there, whatever the function left on it.
    int32_t stackBase = 0;

    // Frames come from a free list; a frame that no closure captured goes
    // back to it when its call returns.
    static FunctionClosure* takeFrame(Prototype* proto, int32_t localCount);
    // The call of this frame returned.
    void finishCall();
    // Releases the locals and the links of a frame that is done with.
    void clearFrame();

  protected:
    void destroy() override;

  private:
    FunctionClosure() = default;
    void returnToPool();
};

// Empties the pool of recycled frames; they are tracked heap objects, so
// the machine's teardown frees them.
void forgetFramePool();

// The heap is process-wide: every live object is in one list, whichever
// machine made it, and the last machine to go away frees what is left.
struct HeapState {
    RefCounted* objects = nullptr;
    int objectCount = 0;
    // Recycled frames, linked through their parent-frame field.
    FunctionClosure* freeFrames = nullptr;
    // The machines alive.
    int machines = 0;
};
extern HeapState g_heap;

// The key strings the VM and the libraries look up by identity.
struct Keys {
    String* toString;
    String* sortKey;
    String* x;
    String* y;
    String* root;
};
const Keys& keys();

} // namespace Mossy
