// Writing the script world: a walk from the root table that numbers tables,
// arrays, strings and functions in the order it meets them, so one world
// gives the same snapshot every time. Members are written in the order the
// table keeps them. Natives and references live only on a thread's stack
// between two instructions and are written as null, as are functions the
// catalogue does not name.
#include "script/host/ScriptSnapshot.h"
#include "core/GGArray.h"
#include "core/GGDictionary.h"
#include "core/GGNumber.h"
#include "core/GGString.h"
#include "script/MossyHeap.h"
#include "script/MossyVM.h"
#include "script/host/SnapshotFormat.h"

#include <bit>
#include <span>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Mossy {

namespace {

using namespace SnapshotFormat;

// Walks the world from the root once, numbering every table, array, string and function it meets.
// Its lists and index maps carry that numbering from one record to the next, and write moves the
// bindings list out, so one writer yields one snapshot.
class SnapshotWriter {
  public:
    SnapshotWriter(const FunctionCatalogue& catalogue, const SnapshotBindings& bindings,
                   SnapshotProblems* problems)
        : m_catalogue(catalogue), m_bindings(bindings), m_problems(problems)
    {
    }

    // Numbering the root first gives it index 0, which the reader takes as the root and never
    // accepts as a binding. Writing a table can number further tables and arrays, so the loop
    // checks both sizes again on every turn.
    GGDictionary* write(Table* root)
    {
        indexOf(root, m_tables, m_tableIndices);
        // Tables first: they hold most of a world, and an array met on the
        // way waits until no table is left to write.
        for (size_t table = 0, array = 0; table < m_tables.size() || array < m_arrays.size();) {
            if (table < m_tables.size()) {
                writeTable(static_cast<uint32_t>(table));
                ++table;
            } else {
                // Writing an array can number new tables; the next turn then goes back to the
                // table branch and writes them before any further array.
                writeArray(m_arrays[array++]);
            }
        }
        // All table records come before all array records in the cell text, which is the order the
        // reader expects, however the two were interleaved while writing.
        m_tableCells += m_arrayCells;

        std::vector<GGDictionary::Entry> entries;
        // Keys are retained constant strings and values come from the factories and are adopted,
        // so each entry keeps one reference to each.
        const auto add = [&entries](const char* key, GGObject* value) {
            entries.push_back({GGRef<GGString>::retain(constantString(key)), GGRef<GGObject>::adopt(value)});
        };
        add(kVersionKey, GGNumber::makeInt(kVersion));
        add(kTableCountKey, GGNumber::makeInt(static_cast<int32_t>(m_tables.size())));
        add(kArrayCountKey, GGNumber::makeInt(static_cast<int32_t>(m_arrays.size())));
        add(kCellsKey, GGString::make(m_tableCells));
        add(kStringsKey, stringList());
        add(kFunctionsKey, functionList());
        // The bindings gathered by writeTable go into a dictionary of their own, from key to table
        // number.
        GGDictionary* bound = GGDictionary::make();
        bound->adoptEntries(std::move(m_bound));
        add(kBindingsKey, bound);
        GGDictionary* result = GGDictionary::make();
        result->adoptEntries(std::move(entries));
        return madeByFactory(result);
    }

  private:
    template <class T>
    static uint32_t indexOf(T* object, std::vector<T*>& list, std::unordered_map<T*, uint32_t>& indices)
    {
        // try_emplace offers the next free number and keeps an existing one, so numbers follow
        // first meeting: the root is 0, then come its parent, its delegate and the tables its
        // members hold.
        const auto [found, added] = indices.try_emplace(object, static_cast<uint32_t>(list.size()));
        if (added)
            list.push_back(object);
        return found->second;
    }

    void writeTable(uint32_t index)
    {
        Table* table = m_tables[index];
        // Index 0 is the root and is never written as a binding; any other table gets one only
        // when the bindings report a non-empty key for it.
        if (index != 0) {
            const std::string key = m_bindings.bindingOf(table);
            if (!key.empty())
                m_bound.push_back({GGRef<GGString>::adopt(GGString::make(key)),
                                   GGRef<GGObject>::adopt(GGNumber::makeInt(static_cast<int32_t>(index)))});
        }
        // Each table record is a parent cell, a delegate cell and a member count, then a string
        // number and a value cell for each member.
        putTable(m_tableCells, table->parent());
        putTable(m_tableCells, table->delegate());
        putNumber(m_tableCells, static_cast<uint32_t>(table->count()));
        // A negative result from nextOccupied ends the walk, so members go out in the order the
        // table keeps its nodes.
        for (int32_t i = table->nextOccupied(0); i >= 0; i = table->nextOccupied(i + 1)) {
            const TableNode& node = table->nodeAt(i);
            putNumber(m_tableCells, indexOf(node.key, m_strings, m_stringIndices));
            putValue(m_tableCells, node.value);
        }
    }

    void writeArray(Array* array)
    {
        putNumber(m_arrayCells, static_cast<uint32_t>(array->count()));
        // An array record is its count followed by one value cell per element, in index order.
        for (const Value& value : std::span(array->data(), static_cast<size_t>(array->count())))
            putValue(m_arrayCells, value);
    }

    void putTable(std::string& out, Table* table)
    {
        if (table)
            putCell(out, kTableCell, indexOf(table, m_tables, m_tableIndices));
        else
            putCell(out, kNullCell, 0);
    }

    void putValue(std::string& out, const Value& value)
    {
        switch (value.kind) {
        // Ints go through zigzag, which restore reverses with unzigzag; floats are written as
        // their raw bits.
        case kInt: putCell(out, kIntCell, zigzag(value.i)); break;
        case kFloat: putCell(out, kFloatCell, value.u); break;
        // A point takes two numbers: the x bits inside the cell and the y bits as a bare number
        // right after it, which the reader takes as part of the same cell.
        case kPoint:
            putCell(out, kPointCell, std::bit_cast<uint32_t>(value.point.x));
            putNumber(out, std::bit_cast<uint32_t>(value.point.y));
            break;
        case kString: putCell(out, kStringCell, indexOf(value.string, m_strings, m_stringIndices)); break;
        case kTable: putCell(out, kTableCell, indexOf(value.table, m_tables, m_tableIndices)); break;
        case kArray: putCell(out, kArrayCell, indexOf(value.array, m_arrays, m_arrayIndices)); break;
        // Only the closure's prototype is used, and it is kept by the catalogue's name for that
        // prototype.
        case kClosure: putFunction(out, value.closure->proto); break;
        default: putCell(out, kNullCell, 0); break;
        }
    }

    void putFunction(std::string& out, const Prototype* proto)
    {
        // A null prototype, or one the catalogue gives no name, yields an empty name and is
        // written as a null cell.
        const std::string_view name = proto ? m_catalogue.nameOf(proto) : std::string_view();
        if (name.empty()) {
            // Each unnamed prototype is reported once, as its file name and function name joined
            // by a colon, with empty text for a missing part.
            if (proto && m_unnamed.insert(proto).second && m_problems)
                m_problems->unnamedFunctions.push_back(
                    std::string(proto->fileName ? proto->fileName->view() : "") + ":" +
                    std::string(proto->name ? proto->name->view() : ""));
            putCell(out, kNullCell, 0);
            return;
        }
        // Function numbers are given per prototype in first-met order and index the function list
        // written under kFunctionsKey.
        const auto [found, added] =
            m_functionIndices.try_emplace(proto, static_cast<uint32_t>(m_functions.size()));
        if (added)
            m_functions.push_back(name);
        putCell(out, kFunctionCell, found->second);
    }

    GGArray* stringList() const
    {
        GGArray* list = GGArray::make();
        list->reserve(static_cast<int32_t>(m_strings.size()));
        for (const String* string : m_strings) {
            const std::string_view text = string->view();
            // A string without NUL goes out as one string; the reader joins the pieces of any
            // other string back with NUL.
            if (text.find('\0') == std::string_view::npos) {
                list->appendOwned(GGString::make(text));
                continue;
            }
            GGArray* pieces = GGArray::make();
            // For "a\0b" the pieces are "a" and "b", and "a\0" gives "a" and "", so a split string
            // always has at least two pieces. When no NUL is left, substr takes the rest of the
            // text.
            for (size_t start = 0;;) {
                const size_t nul = text.find('\0', start);
                pieces->appendOwned(GGString::make(text.substr(start, nul - start)));
                if (nul == std::string_view::npos)
                    break;
                start = nul + 1;
            }
            list->appendOwned(pieces);
        }
        return list;
    }

    GGArray* functionList() const
    {
        GGArray* list = GGArray::make();
        for (const std::string_view name : m_functions)
            list->appendOwned(GGString::make(name));
        return list;
    }

    const FunctionCatalogue& m_catalogue;
    const SnapshotBindings& m_bindings;
    SnapshotProblems* m_problems;
    std::vector<Table*> m_tables;
    std::vector<Array*> m_arrays;
    std::vector<String*> m_strings;
    std::vector<std::string_view> m_functions;
    std::unordered_map<Table*, uint32_t> m_tableIndices;
    std::unordered_map<Array*, uint32_t> m_arrayIndices;
    std::unordered_map<String*, uint32_t> m_stringIndices;
    std::unordered_map<const Prototype*, uint32_t> m_functionIndices;
    std::unordered_set<const Prototype*> m_unnamed;
    std::vector<GGDictionary::Entry> m_bound;
    std::string m_tableCells;
    std::string m_arrayCells;
};

} // namespace

GGDictionary* snapshotScriptWorld(Table* root, const FunctionCatalogue& catalogue,
                                  const SnapshotBindings& bindings, SnapshotProblems* problems)
{
    if (!root)
        return nullptr;
    return SnapshotWriter(catalogue, bindings, problems).write(root);
}

} // namespace Mossy
