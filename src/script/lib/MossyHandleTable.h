// The handle table: integer handles that scripts hold for engine-side
// objects they cannot carry as values (compiled regular expressions). Each
// machine keeps one (MossyVM::handles()); every lookup names the kind it
// expects, so a handle of another kind finds nothing.
#pragma once

#include <cstdint>
#include <map>

namespace Mossy {

enum class HandleKind : int32_t {
    CompiledRegex = 1,
};

enum class HandleOwnership { Borrowed, Owned };

using HandleDestructor = void (*)(void* object);

class HandleTable {
  public:
    HandleTable() = default;
    HandleTable(const HandleTable&) = delete;
    HandleTable& operator=(const HandleTable&) = delete;
    // Owned objects still entered are freed with the table, as their owner
    // would have done.
    ~HandleTable();

    // Enters the object and answers its new handle. An owned object is freed
    // with destroy when its record is removed, or with the table.
    int32_t add(HandleKind kind, void* object, HandleOwnership ownership, HandleDestructor destroy);
    // The object of a live record of that kind, or null.
    void* find(int32_t handle, HandleKind kind) const;
    // Removes a record of that kind, freeing an owned object; false when
    // there was none.
    bool remove(int32_t handle, HandleKind kind);
    // Where the handle counter goes on from; tests start it near its end to
    // see it wrap.
    void setNext(int32_t handle) { m_next = handle < 1 ? 1 : handle; }

  private:
    struct Record {
        HandleKind kind;
        void* object;
        HandleOwnership ownership;
        HandleDestructor destroy;
    };
    static void freeObject(const Record& record);

    std::map<int32_t, Record> m_records;
    int32_t m_next = 1;
};

} // namespace Mossy
