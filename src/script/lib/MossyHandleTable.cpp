// A machine's handle table. Handles come from a counter that starts at 1
// and wraps from the largest int back to 1; a handle still in use when the
// counter comes round again is passed over, so a long-lived record is never
// replaced by a new one.
#include "script/lib/MossyHandleTable.h"

namespace Mossy {

namespace {

int32_t following(int32_t handle) { return handle == INT32_MAX ? 1 : handle + 1; }

} // namespace

void HandleTable::freeObject(const Record& record)
{
    if (record.ownership == HandleOwnership::Owned && record.destroy)
        record.destroy(record.object);
}

HandleTable::~HandleTable()
{
    for (const auto& entry : m_records)
        freeObject(entry.second);
}

int32_t HandleTable::add(HandleKind kind, void* object, HandleOwnership ownership, HandleDestructor destroy)
{
    int32_t handle = m_next;
    while (m_records.contains(handle))
        handle = following(handle);
    m_next = following(handle);
    m_records.emplace(handle, Record{kind, object, ownership, destroy});
    return handle;
}

void* HandleTable::find(int32_t handle, HandleKind kind) const
{
    const auto found = m_records.find(handle);
    return found != m_records.end() && found->second.kind == kind ? found->second.object : nullptr;
}

bool HandleTable::remove(int32_t handle, HandleKind kind)
{
    const auto found = m_records.find(handle);
    if (found == m_records.end() || found->second.kind != kind)
        return false;
    const Record record = found->second;
    m_records.erase(found);
    freeObject(record);
    return true;
}

} // namespace Mossy
