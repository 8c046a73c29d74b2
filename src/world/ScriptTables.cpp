// Script-table edits over Mossy tables. Keys are interned, so a repeated
// key costs one lookup in the string table.
#include "world/ScriptTables.h"

#include "script/MossyHeap.h"

using Mossy::Held;
using Mossy::Value;

namespace {

// Every function below goes through this test, so a held value that is not a table turns each edit
// into a no-op and each lookup into a miss.
Mossy::Table* asTable(const Held& held) { return held->kind == Mossy::kTable ? held->table : nullptr; }
Mossy::String* key(std::string_view name) { return Mossy::String::intern(name); }

} // namespace

WorldMember tableMember(const Held& table, std::string_view name, Held* out)
{
    Mossy::Table* self = asTable(table);
    if (!self || name.empty())
        return WorldMember::Missing;
    // A key that is absent and a key holding null both report Missing, so a script clearing a
    // member with null reads the same as never having set it.
    const Value* value = self->lookupSafe(key(name));
    if (!value || value->isNull())
        return WorldMember::Missing;
    if (value->kind != Mossy::kTable)
        return WorldMember::NotTable;
    // Out may be null when the caller only needs the kind of the member.
    if (out)
        *out = Held(*value);
    return WorldMember::Table;
}

Held newTableMember(const Held& table, std::string_view name)
{
    Mossy::Table* self = asTable(table);
    if (!self || name.empty())
        return {};
    // The new table is held once for the caller and stored once in the member, so the caller can
    // fill it and the script sees the same table.
    const Held fresh = Held::adopt(Value::makeObject(Mossy::kTable, Mossy::Table::make(nullptr)));
    self->set(key(name), fresh.get());
    return fresh;
}

void removeTableMember(const Held& table, std::string_view name)
{
    if (Mossy::Table* self = asTable(table); self && !name.empty())
        self->remove(key(name));
}

void setTableNumber(const Held& table, std::string_view name, double value)
{
    Mossy::Table* self = asTable(table);
    if (!self)
        return;
    // The range test comes first so that the cast to int32_t is defined: 3.0 is stored as the
    // integer 3, 2.5 as a float, and 3e9 fails the range and becomes a float; NaN fails both
    // comparisons and is stored as a float.
    const bool whole =
        value >= INT32_MIN && value <= INT32_MAX && static_cast<double>(static_cast<int32_t>(value)) == value;
    self->set(key(name), whole ? Value::makeInt(static_cast<int32_t>(value))
                               : Value::makeFloat(static_cast<float>(value)));
}

void setTableInt(const Held& table, std::string_view name, int32_t value)
{
    if (Mossy::Table* self = asTable(table))
        self->set(key(name), Value::makeInt(value));
}

void setTableText(const Held& table, std::string_view name, std::string_view text)
{
    if (Mossy::Table* self = asTable(table))
        self->set(key(name), Mossy::stringValue(text));
}

void setTablePoint(const Held& table, std::string_view name, GGPoint value)
{
    if (Mossy::Table* self = asTable(table))
        self->set(key(name), Value::makePoint(value.x, value.y));
}

std::string_view tableText(const Held& table, std::string_view name)
{
    Mossy::Table* self = asTable(table);
    // A non-table, a missing key or a non-string value all give an empty view.
    const Value* value = self ? self->lookupSafe(key(name)) : nullptr;
    return value && value->kind == Mossy::kString ? value->string->view() : std::string_view();
}
