// The fixed table of shader programs, selected by kind number, and the named
// parameters they read. Every backend builds its programs from this table, so
// both backends agree on inputs, parameters, defaults and blending.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

// Numeric type codes of declared parameters.
enum class GGParameterType : int32_t {
    Float = 1,
    Float4 = 2,
    Float2 = 3,
    Float4x4 = 4,
    Symbolic = 5,
    Texture = 6,
};

// Every parameter any program reads, in one fixed order. A drawable's table
// keeps one binding per slot, so binding by name is a short scan and a draw
// never looks names up.
enum class GGParameterSlot : int32_t {
    ModelViewProj,
    TextureMatrix,
    Color,
    VertexMin,
    VertexMax,
    ColorMap,
    Count,
};
constexpr int kParameterSlotCount = static_cast<int>(GGParameterSlot::Count);

struct GGParameterInfo {
    std::string_view name;
    GGParameterType type;
};

constexpr std::array<GGParameterInfo, kParameterSlotCount> kParameterInfo{{
    {"modelViewProj", GGParameterType::Float4x4},
    {"textureMatrix", GGParameterType::Float4x4},
    {"color", GGParameterType::Float4},
    {"vertex_min", GGParameterType::Float2},
    {"vertex_max", GGParameterType::Float2},
    {"colorMap", GGParameterType::Texture},
}};

// The slot of a parameter name, or Count when no program reads it.
GGParameterSlot parameterSlotForName(std::string_view name);

// Floats a slot's value occupies (16 for a matrix, 0 for a texture).
int parameterFloatCount(GGParameterSlot slot);

// Vertex streams by semantic; the values are the attribute locations the
// backends bind them to.
enum class GGVertexStream : int32_t {
    Position = 0,
    Texcoord = 1,
    Color = 2,
    VertexColor = 3,
};
constexpr int kVertexStreamCount = 4;
// Floats per vertex of each stream, in stream order.
constexpr std::array<int, kVertexStreamCount> kStreamWidth{2, 2, 4, 4};

constexpr uint32_t streamBit(GGVertexStream stream) { return 1u << static_cast<uint32_t>(stream); }
constexpr uint32_t slotBit(GGParameterSlot slot) { return 1u << static_cast<uint32_t>(slot); }

enum class GGBlendMode : int32_t {
    Opaque = 1,
    // colour = source × source alpha + destination × (1 − source alpha),
    // alpha alike.
    Alpha = 2,
};

// What a program computes; kinds without a meaning of their own share the
// textured program.
enum class GGProgram : int32_t {
    Textured,
    VertexColored,
    SolidRect,
    TexturedVertexColored,
    AlphaMaskVertexColored,
    Count,
};
constexpr int kProgramCount = static_cast<int>(GGProgram::Count);

struct GGPipelineInfo {
    int32_t kind;
    GGProgram program;
    GGBlendMode blend;
    uint32_t inputs;     // streamBit mask
    uint32_t parameters; // slotBit mask
};

// Kinds the engine creates at start-up run from 1 to kPipelineKindLimit - 1.
constexpr int32_t kPipelineKindLimit = 19;

enum PipelineKind : int32_t {
    kPipelineTextured = 1,
    kPipelineOverlayColored = 3,
    kPipelineOpaqueBlit = 4,
    kPipelineSolidRect = 8,
    kPipelineText = 17,
    kPipelineOverlayTextured = 18,
};

// The pipeline of a kind; unknown kinds answer kind 1's entry (with their own
// kind number).
GGPipelineInfo pipelineInfo(int32_t kind);

// The declared default of a slot (identity matrices, colour (1, 1, 1, 1),
// zeros elsewhere).
std::span<const float> parameterDefault(GGParameterSlot slot);
