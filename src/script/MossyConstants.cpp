// The process-wide dictionary of named constants.
#include "script/MossyConstants.h"

#include <functional>
#include <memory>
#include <unordered_map>

namespace Mossy {

namespace {

// Names are looked up as the parser hands them over, without making a string.
struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

// Expressions are held by pointer so the tree of any compile can point at
// them while the dictionary grows.
std::unordered_map<std::string, std::unique_ptr<ConstExpression>, NameHash, std::equal_to<>> g_constants;

} // namespace

ConstExpression* findConstant(std::string_view name)
{
    // Every name in the source comes here; most programs define no constant.
    if (g_constants.empty())
        return nullptr;
    const auto found = g_constants.find(name);
    return found == g_constants.end() ? nullptr : found->second.get();
}

bool addConstant(std::string_view name, const ConstExpression& value)
{
    if (g_constants.contains(name))
        return false;
    auto stored = std::make_unique<ConstExpression>(value);
    stored->line = -1;
    stored->named = true;
    g_constants.emplace(std::string(name), std::move(stored));
    return true;
}

} // namespace Mossy
