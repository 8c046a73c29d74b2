// The check a loaded function passes before the machine runs it: the stack
// depth at every instruction (the same on every path, never below zero,
// within a thread's stack), and that every reference is used by the very
// next instruction. The interpreter relies on both instead of checking each
// push and pop.
#pragma once

#include <string>

namespace Mossy {

class Prototype;

// Fills in the prototype's deepest stack use and jump targets; false with a
// reason when the code is refused.
bool verifyPrototype(Prototype& proto, std::string& reason);

} // namespace Mossy
