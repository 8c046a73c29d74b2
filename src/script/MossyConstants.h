// Named constants: one dictionary for the whole process, so a constant that
// one compile defines (the game's shared definitions file) is seen by every
// later compile. Entries are never removed, also not when a compile fails.
#pragma once

#include "script/MossyTree.h"

#include <string>
#include <string_view>

namespace Mossy {

// The stored expression of a constant, or null.
ConstExpression* findConstant(std::string_view name);
// Stores a copy of value under name with line -1; false when the name is taken.
[[nodiscard]] bool addConstant(std::string_view name, const ConstExpression& value);

} // namespace Mossy
