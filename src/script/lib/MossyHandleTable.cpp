// The process-wide handle table. Handles come from a counter that starts at
// 1 and wraps from the largest int back to 1; a handle still in use when the
// counter comes round again is passed over, so a long-lived record is never
// replaced by a new one.
#include "script/lib/MossyHandleTable.h"

#include <map>

namespace Mossy {

namespace {

struct HandleRecord {
    HandleKind kind;
    void* object;
    HandleOwnership ownership;
    HandleDestructor destroy;
};

void freeObject(const HandleRecord& record)
{
    if (record.ownership == HandleOwnership::Owned && record.destroy)
        record.destroy(record.object);
}

// Owned objects still entered when the process ends are freed with the
// table, as their owner would have done.
class HandleTable {
  public:
    HandleTable() = default;
    HandleTable(const HandleTable&) = delete;
    HandleTable& operator=(const HandleTable&) = delete;
    ~HandleTable()
    {
        for (const auto& entry : records)
            freeObject(entry.second);
    }

    std::map<int32_t, HandleRecord> records;
    int32_t next = 1;
};

HandleTable& handleTable()
{
    static HandleTable table;
    return table;
}

int32_t following(int32_t handle) { return handle == INT32_MAX ? 1 : handle + 1; }

} // namespace

int32_t addHandle(HandleKind kind, void* object, HandleOwnership ownership, HandleDestructor destroy)
{
    HandleTable& table = handleTable();
    int32_t handle = table.next;
    while (table.records.contains(handle))
        handle = following(handle);
    table.next = following(handle);
    table.records.emplace(handle, HandleRecord{kind, object, ownership, destroy});
    return handle;
}

void* findHandle(int32_t handle, HandleKind kind)
{
    HandleTable& table = handleTable();
    const auto found = table.records.find(handle);
    return found != table.records.end() && found->second.kind == kind ? found->second.object : nullptr;
}

bool removeHandle(int32_t handle, HandleKind kind)
{
    HandleTable& table = handleTable();
    const auto found = table.records.find(handle);
    if (found == table.records.end() || found->second.kind != kind)
        return false;
    const HandleRecord record = found->second;
    table.records.erase(found);
    freeObject(record);
    return true;
}

void setNextHandle(int32_t handle) { handleTable().next = handle < 1 ? 1 : handle; }

} // namespace Mossy
