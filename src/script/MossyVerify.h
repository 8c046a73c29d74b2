// The check a loaded function passes before the machine runs it: the range
// of stack depths at every instruction (never below what the instruction
// takes, the deepest one recorded as the function's stack need), and that
// every reference is used by the very next instruction. The interpreter
// relies on both instead of checking each push and pop; a call checks the
// need against the room left on the thread's stack.
#pragma once

#include <cstdint>
#include <string>

namespace Mossy {

class Prototype;

// Set on an OP_RETURN that may find values left below its result, so only
// those returns look up where their call's stack began.
constexpr uint32_t kReturnClearsFlag = 1u << 7;

// Fills in the prototype's deepest stack use and jump targets and marks the
// returns that clear the stack; false with a reason when the code is refused.
bool verifyPrototype(Prototype& proto, std::string& reason);

} // namespace Mossy
