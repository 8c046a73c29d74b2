// The script-table edits the engine makes on the tables scripts see: a
// room's members (the objects it defines), an entity's fields ("_id",
// "_key", "point", ...). Every one takes a held value that may be anything:
// on a value that is not a table it does nothing and finds nothing.
#pragma once

#include "core/GGGeometry.h"
#include "core/GGString.h"
#include "script/MossyHeld.h"

#include <string_view>

// What a member of a script table turned out to be.
enum class WorldMember { Missing, NotTable, Table };

// What the member NAME of TABLE is; a table member is also held in *out.
// Null counts as missing.
WorldMember tableMember(const Mossy::Held& table, std::string_view name, Mossy::Held* out);
// A fresh empty table stored as TABLE's member NAME; an empty hold when
// TABLE is not a table.
Mossy::Held newTableMember(const Mossy::Held& table, std::string_view name);
void removeTableMember(const Mossy::Held& table, std::string_view name);

// Field setters. A number that is a whole 32-bit value is stored as an
// integer, anything else as a float.
void setTableNumber(const Mossy::Held& table, std::string_view key, double value);
void setTableInt(const Mossy::Held& table, std::string_view key, int32_t value);
void setTableText(const Mossy::Held& table, std::string_view key, std::string_view text);
void setTablePoint(const Mossy::Held& table, std::string_view key, GGPoint value);
// The text of a string field; empty when the field is missing or not text.
std::string_view tableText(const Mossy::Held& table, std::string_view key);

// The view of an engine string, empty for null.
inline std::string_view textOf(const GGString* text) { return text ? text->view() : std::string_view(); }
