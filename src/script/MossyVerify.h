// The check a loaded function passes before the machine runs it: the range
// of stack depths at every instruction (never below what the instruction
// takes, the deepest one recorded as the function's stack need), and that
// every reference is used by the very next instruction. The interpreter
// relies on both instead of checking each push and pop; a call checks the
// need against the room left on the thread's stack.
#pragma once

#include <string>

namespace Mossy {

class Prototype;

// Fills in the prototype's deepest stack use and jump targets; false with a
// reason when the code is refused.
bool verifyPrototype(Prototype& proto, std::string& reason);

} // namespace Mossy
