// The thread library the host registers right after the core library, and
// the script debugger's tracing and watch state that it keeps.
#pragma once

namespace Mossy {

class MossyVM;
struct Value;

// Registers the natives and installs the debug console's script hooks, so
// console "print", "exec", "watch", "!" and "@" commands run script text.
void registerThreadLibrary(MossyVM& vm);

bool tracingOn();
// Prints "file(line) - text" with the line's cached source text, or
// "file(line)" when the text is not cached.
void traceLine(const char* file, int line);
// The value of watch slot 0-4 (null when unset).
const Value& watchedValue(int slot);

} // namespace Mossy
