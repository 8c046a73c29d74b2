// The GLSL 330 programs of the pipeline table, compiled and linked once the
// context exists.
#pragma once

#include "render/backend/gl/GGGLState.h"

// Builds every program into the state; false (after logging the compiler's
// text) when one fails.
[[nodiscard]] bool buildGLPrograms(GGGLState& state);
void deleteGLPrograms(GGGLState& state);
