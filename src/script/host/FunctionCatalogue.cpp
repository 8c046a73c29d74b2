// The boot catalogue of a game's functions: each prototype named by the
// shortest key path from the root table at which the boot scripts left a
// closure of it. Arrays are not walked: an index is no name a game update
// keeps. Keys holding a dot or a NUL byte are passed over, since a path
// through them would read back as another path or end early as text.
#include "core/GGDictionary.h"
#include "script/MossyHeap.h"
#include "script/MossyVM.h"
#include "script/host/ScriptSnapshot.h"

#include <algorithm>
#include <deque>
#include <unordered_set>
#include <utility>

namespace Mossy {

namespace {

bool usableInPath(std::string_view key)
{
    return key.find('.') == std::string_view::npos && key.find('\0') == std::string_view::npos;
}

// The table's members in byte order of their keys, so the walk does not
// depend on the order the table happens to keep them in.
std::vector<TableNode*> membersInKeyOrder(Table* table)
{
    std::vector<TableNode*> members;
    members.reserve(static_cast<size_t>(table->count()));
    for (int32_t i = table->nextOccupied(0); i >= 0; i = table->nextOccupied(i + 1))
        members.push_back(&table->nodeAt(i));
    std::sort(members.begin(), members.end(), [](const TableNode* a, const TableNode* b) {
        return compareKeys(a->key->view(), b->key->view()) < 0;
    });
    return members;
}

} // namespace

void FunctionCatalogue::build(Table* root)
{
    clear();
    if (!root)
        return;
    std::deque<std::pair<Table*, std::string>> queue{{root, std::string()}};
    std::unordered_set<const Table*> visited{root};
    for (; !queue.empty(); queue.pop_front()) {
        Table* table = queue.front().first;
        const std::string prefix = queue.front().second.empty() ? std::string() : queue.front().second + ".";
        for (TableNode* member : membersInKeyOrder(table)) {
            const std::string_view key = member->key->view();
            if (!usableInPath(key))
                continue;
            const Value& value = member->value;
            if (value.kind == kClosure) {
                const Prototype* proto = value.closure->proto;
                if (proto && !m_names.contains(proto)) {
                    std::string name = prefix + std::string(key);
                    m_names.emplace(proto, name);
                    m_closures.emplace(std::move(name), Held(value));
                }
            } else if (value.kind == kTable && visited.insert(value.table).second) {
                queue.emplace_back(value.table, prefix + std::string(key));
            }
        }
    }
}

void FunctionCatalogue::clear()
{
    m_names.clear();
    m_closures.clear();
}

std::string_view FunctionCatalogue::nameOf(const Prototype* proto) const
{
    const auto found = m_names.find(proto);
    return found == m_names.end() ? std::string_view() : std::string_view(found->second);
}

FunctionClosure* FunctionCatalogue::closureNamed(std::string_view name) const
{
    const auto found = m_closures.find(std::string(name));
    return found == m_closures.end() ? nullptr : found->second->closure;
}

} // namespace Mossy
