// Code generation: walks one function's syntax tree and appends its
// instructions, with symbolic labels, to the function's code list. Also the
// constant table rules every instruction that names a constant goes through.
#pragma once

#include "script/MossyTree.h"

namespace Mossy {

class Compiler;

// Generates the function's whole body and the closing OP_RETURN. Errors
// end the compile through the compiler's error routine.
void generateCode(Compiler& compiler, Function& function);

// The index of an equal constant in the function's table, entering it when
// there is none. A null constant is never entered (it has its own
// instruction); asking for one is a caller's fault and gives -1.
int constantIndex(Compiler& compiler, Function& function, const ConstExpression& value);

} // namespace Mossy
