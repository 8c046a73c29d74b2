// The process-wide dictionary of named constants.
#include "script/MossyConstants.h"

#include <memory>
#include <unordered_map>

namespace Mossy {

namespace {

// Expressions are held by pointer so the tree of any compile can point at
// them while the dictionary grows.
std::unordered_map<std::string, std::unique_ptr<ConstExpression>> g_constants;

} // namespace

ConstExpression* findConstant(const std::string& name)
{
    const auto found = g_constants.find(name);
    return found == g_constants.end() ? nullptr : found->second.get();
}

bool addConstant(const std::string& name, const ConstExpression& value)
{
    auto stored = std::make_unique<ConstExpression>(value);
    stored->line = -1;
    stored->named = true;
    return g_constants.try_emplace(name, std::move(stored)).second;
}

} // namespace Mossy
