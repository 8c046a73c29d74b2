// Reading the script world back: the snapshot is decoded and checked whole,
// the engine's tables are looked up by key, and only then is anything built,
// so a refused snapshot leaves the machine as it was. The root and the bound
// tables take the saved members over their own; every other table and array
// is new. New tables take their saved parent, which is how a function in a
// nested table finds the names of the tables around it.
#include "core/GGDictionary.h"
#include "script/MossyHeap.h"
#include "script/MossyVM.h"
#include "script/host/ScriptSnapshot.h"
#include "script/host/SnapshotDecode.h"
#include "script/host/SnapshotFormat.h"

#include <bit>
#include <unordered_set>

namespace Mossy {

namespace {

using namespace SnapshotFormat;

constexpr uint32_t kInlineMembers = 4;

class WorldBuilder {
  public:
    WorldBuilder(const DecodedSnapshot& decoded, SnapshotProblems* problems)
        : m_decoded(decoded), m_problems(problems)
    {
    }

    // The engine's table for each binding, or false when the running game
    // hands one table out for two keys (or for the root).
    bool bindTables(Table* root, const SnapshotBindings& bindings, std::string* reason)
    {
        m_tables.assign(m_decoded.tables.size(), nullptr);
        m_tables[0] = root;
        m_existing.assign(m_decoded.tables.size(), false);
        m_existing[0] = true;
        std::unordered_set<Table*> taken{root};
        for (const SnapshotBinding& binding : m_decoded.bindings) {
            Table* table = bindings.tableFor(binding.key);
            if (!table) {
                m_missingBindings.emplace_back(binding.key);
                continue;
            }
            if (!taken.insert(table).second) {
                if (reason)
                    *reason = "the game gives one table for two bindings";
                return false;
            }
            m_tables[binding.table] = table;
            m_existing[binding.table] = true;
        }
        return true;
    }

    void build(const FunctionCatalogue& catalogue)
    {
        makeObjects(catalogue);
        for (size_t index = 0; index < m_decoded.tables.size(); ++index)
            fillTable(index);
        for (size_t index = 0; index < m_decoded.arrays.size(); ++index) {
            const SnapshotArray& record = m_decoded.arrays[index];
            Array* array = m_arrays[index]->array;
            for (uint32_t i = 0; i < record.count; ++i)
                array->set(static_cast<int32_t>(i), valueOf(m_decoded.elements[record.firstElement + i]));
        }
        if (m_problems) {
            m_problems->missingBindings.insert(m_problems->missingBindings.end(), m_missingBindings.begin(),
                                               m_missingBindings.end());
            m_problems->missingFunctions.insert(m_problems->missingFunctions.end(),
                                                m_missingFunctions.begin(), m_missingFunctions.end());
        }
    }

  private:
    // Everything new is held here until the world holds it; a table or
    // array nothing refers to goes when the builder does.
    void makeObjects(const FunctionCatalogue& catalogue)
    {
        m_strings.reserve(m_decoded.strings.size());
        for (const std::string_view text : m_decoded.strings)
            m_strings.emplace_back(stringValue(text));
        for (size_t index = 0; index < m_tables.size(); ++index) {
            if (!m_tables[index]) {
                m_tables[index] = Table::make(nullptr);
                m_made.emplace_back(Value::makeObject(kTable, m_tables[index]));
            }
        }
        m_arrays.reserve(m_decoded.arrays.size());
        for (const SnapshotArray& record : m_decoded.arrays)
            m_arrays.emplace_back(Value::makeObject(kArray, Array::make(static_cast<int32_t>(record.count))));
        std::unordered_set<std::string_view> reported;
        m_functions.reserve(m_decoded.functions.size());
        for (const std::string_view name : m_decoded.functions) {
            FunctionClosure* closure = catalogue.closureNamed(name);
            if (!closure && reported.insert(name).second)
                m_missingFunctions.emplace_back(name);
            m_functions.push_back(closure ? Value::makeObject(kClosure, closure) : Value());
        }
    }

    void fillTable(size_t index)
    {
        const SnapshotTable& record = m_decoded.tables[index];
        Table* table = m_tables[index];
        if (!m_existing[index]) {
            // A table grows once it is half full; its own nodes hold four.
            if (record.memberCount > kInlineMembers)
                table->reserve(static_cast<int32_t>(2 * record.memberCount));
            table->setParent(tableOf(record.parent));
        }
        table->setDelegate(tableOf(record.delegate));
        for (uint32_t i = 0; i < record.memberCount; ++i) {
            const SnapshotMember& member = m_decoded.members[record.firstMember + i];
            table->set(m_strings[member.key]->string, valueOf(member.value));
        }
    }

    Table* tableOf(const SnapshotCell& cell) const
    {
        return cell.tag == kTableCell ? m_tables[cell.payload] : nullptr;
    }

    Value valueOf(const SnapshotCell& cell) const
    {
        switch (cell.tag) {
        case kIntCell: return Value::makeInt(unzigzag(cell.payload));
        case kFloatCell: return Value::makeFloat(std::bit_cast<float>(cell.payload));
        case kPointCell:
            return Value::makePoint(std::bit_cast<float>(cell.payload), std::bit_cast<float>(cell.extra));
        case kStringCell: return *m_strings[cell.payload];
        case kTableCell: return Value::makeObject(kTable, m_tables[cell.payload]);
        case kArrayCell: return *m_arrays[cell.payload];
        case kFunctionCell: return m_functions[cell.payload];
        default: return Value();
        }
    }

    const DecodedSnapshot& m_decoded;
    SnapshotProblems* m_problems;
    std::vector<Table*> m_tables;
    // The root and the engine's tables, which keep their own parent.
    std::vector<bool> m_existing;
    std::vector<Held> m_made;
    std::vector<Held> m_strings;
    std::vector<Held> m_arrays;
    // The catalogue holds these.
    std::vector<Value> m_functions;
    std::vector<std::string> m_missingBindings;
    std::vector<std::string> m_missingFunctions;
};

} // namespace

bool restoreScriptWorld(const GGDictionary* snapshot, Table* root, const FunctionCatalogue& catalogue,
                        const SnapshotBindings& bindings, SnapshotProblems* problems, std::string* reason)
{
    if (!root) {
        if (reason)
            *reason = "no root table";
        return false;
    }
    DecodedSnapshot decoded;
    if (!decodeSnapshot(snapshot, &decoded, reason))
        return false;
    WorldBuilder builder(decoded, problems);
    if (!builder.bindTables(root, bindings, reason))
        return false;
    builder.build(catalogue);
    return true;
}

} // namespace Mossy
