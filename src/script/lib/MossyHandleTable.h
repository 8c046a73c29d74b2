// The handle table: integer handles that scripts hold for engine-side
// objects they cannot carry as values (compiled regular expressions). One
// process-wide ordered map; every lookup names the kind it expects, so a
// handle of another kind finds nothing.
#pragma once

#include <cstdint>

namespace Mossy {

enum class HandleKind : int32_t {
    CompiledRegex = 1,
};

enum class HandleOwnership { Borrowed, Owned };

using HandleDestructor = void (*)(void* object);

// Enters the object and answers its new handle. An owned object is freed with
// destroy when its record is removed, or when the process ends.
int32_t addHandle(HandleKind kind, void* object, HandleOwnership ownership, HandleDestructor destroy);
// The object of a live record of that kind, or null.
void* findHandle(int32_t handle, HandleKind kind);
// Removes a record of that kind, freeing an owned object; false when there
// was none.
bool removeHandle(int32_t handle, HandleKind kind);
// Where the handle counter goes on from; tests start it near its end to see
// it wrap.
void setNextHandle(int32_t handle);

} // namespace Mossy
