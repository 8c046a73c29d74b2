// Local variables of the function being compiled: the scope stack, slot
// numbers (never reused within a function) and the search that gives a name
// its slot and the number of functions out it was found.
#pragma once

#include "script/MossyTree.h"

#include <string_view>

namespace Mossy {

class Compiler;

// At most this many locals, "this" and the parameters included.
constexpr int kMostLocals = 254;

void openScope(Compiler& compiler);
void closeScope(Compiler& compiler);
// Opens a scope of the given function (its outermost one when it has none).
void openScope(Function& function);
// Declares name in the innermost scope of function with the next slot.
LocalVariable* declareLocal(Compiler& compiler, Function& function, std::string_view name);
// The local of that name in an open scope of the function, innermost first.
LocalVariable* findOpenLocal(const Function& function, std::string_view name);
// Sets the symbol's slot and level when a scope of the function or of an
// enclosing one holds its name; otherwise leaves the slot at -1.
void resolveSymbol(const Function& function, Symbol& symbol);

} // namespace Mossy
