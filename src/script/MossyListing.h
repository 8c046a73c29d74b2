// The instruction listing printed for PRAGMA("dumpFunction") and by
// `mossy dump`: a function's locals, constants and instructions, one line
// each, as the engine log shows them.
#pragma once

#include "script/MossyFunctionProto.h"
#include "script/MossyTree.h"

#include <string>
#include <vector>

namespace Mossy {

// The comment an OP_PUSH_CONST of the constant carries: "(int)5", "\"text\"".
std::string constantComment(const ConstExpression& value);

// The listing of a compiled function, after label resolution.
std::vector<std::string> listingLines(const Function& function);
// Only the ".const" lines.
std::vector<std::string> constantLines(const Function& function);
// The listing of a loaded function: no labels, locals or comments are kept
// in a bundle, so instructions show their decoded operands.
std::vector<std::string> listingLines(const FunctionProto& function);

// Each line to the engine log.
void printListing(const Function& function);
void printConstants(const Function& function);

} // namespace Mossy
