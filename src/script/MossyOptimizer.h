// The compile-time instruction list after generation: the optimizer passes,
// label resolution, and encoding into instruction words with the line table.
#pragma once

#include "script/MossyFunctionProto.h"
#include "script/MossyOpcodes.h"

#include <string_view>
#include <vector>

namespace Mossy {

class Compiler;

enum OptimizationFlag : int {
    kJumpThreading = 1,
    kSetLocal = 2,
    kAddLocal = 4,
    kNotJump = 8,
    kConstantKeys = 16,
    kAllOptimizations = 31,
};

// The flags a "mossyOptimize" value selects, each character applied in
// order starting from none. Without a value all flags are set.
int optimizationFlags(std::string_view letters);

// Runs the selected passes in their fixed order; nothing with no flag set.
void optimize(OpcodeList& code, int flags);

// Numbers the list and fills every jump field; an unknown label ends the
// compile with "Can't find label ...".
void resolveLabels(Compiler& compiler, OpcodeList& code);

struct EncodedCode {
    std::vector<uint32_t> words;
    std::vector<LineEntry> lines;
};

// The instruction words and line table of a resolved list; an instruction
// that cannot be written ends the compile.
EncodedCode encode(Compiler& compiler, const OpcodeList& code);

} // namespace Mossy
