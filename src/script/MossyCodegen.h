// Code generation: walks one function's syntax tree and appends its
// instructions, with symbolic labels, to the function's code list, entering
// the constants they name into the function's constant table.
#pragma once

#include "script/MossyTree.h"

namespace Mossy {

class Compiler;

// Replaces code with the function's whole body and the closing OP_RETURN.
// Errors end the compile through the compiler's error routine.
void generateCode(Compiler& compiler, Function& function, OpcodeList& code);

} // namespace Mossy
