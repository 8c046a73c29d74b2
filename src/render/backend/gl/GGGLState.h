// State the OpenGL backend shares with its textures and meshes: the
// context's liveness, the programs, and a cache of bound state so
// consecutive draws skip redundant changes. Textures and meshes hold it
// shared, so one released after the backend deletes nothing through a dead
// context.
#pragma once

#include "render/GGPipeline.h"

#include <epoxy/gl.h>

#include <array>
#include <cstdint>

struct GGGLProgram {
    GLuint program = 0;
    std::array<GLint, kParameterSlotCount> locations{};
};

struct GGGLState {
    bool alive = false;
    std::array<GGGLProgram, kProgramCount> programs{};

    // What is bound now; 0 / -1 mean "unknown", forcing the next bind.
    GLuint boundProgram = 0;
    GLuint boundTexture = 0;
    GLuint boundVertexArray = 0;
    int32_t blend = -1;

    // OpenGL calls issued by passes and draws, for the benchmark's
    // calls-per-image figure.
    uint64_t calls = 0;

    template <class Function, class... Args> auto call(Function function, Args... args)
    {
        ++calls;
        return function(args...);
    }

    // Drops the cache, for when something outside the backend touched GL.
    void forgetBindings()
    {
        boundProgram = 0;
        boundTexture = 0;
        boundVertexArray = 0;
        blend = -1;
    }
};
