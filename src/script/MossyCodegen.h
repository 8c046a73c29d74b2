// Code generation: walks one function's syntax tree and appends its
// instructions, with symbolic labels, to the function's code list, entering
// the constants they name into the function's constant table.
#pragma once

#include "script/MossyTree.h"

namespace Mossy {

class Compiler;

// Generates the function's whole body and the closing OP_RETURN. Errors
// end the compile through the compiler's error routine. The list is built in
// scratch, which keeps its room from one function to the next, so the
// function's own list (in the compiler's arena, which never reuses memory)
// is made once at its final size instead of growing step by step.
void generateCode(Compiler& compiler, Function& function, OpcodeList& scratch);

} // namespace Mossy
