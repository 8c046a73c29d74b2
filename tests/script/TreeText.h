// The syntax tree as one line of text, for tests to compare against the
// tree they expect: s-expressions, statements separated by "; ".
#pragma once

#include "script/MossyTree.h"

#include <string>

namespace Mossy {

// Constants: 5, 2.5f, "s", null, true. Symbols: name, name/slot for a local
// of the own function, name/slot^level further out, ::name at the root.
// Operations: (op left right), (op x) for prefix, (x op) for postfix.
std::string treeText(const Expression* expression);
std::string treeText(const Statement* statement);
// "name(params) { body }" with defaults as name=value.
std::string treeText(const Function& function);

} // namespace Mossy
