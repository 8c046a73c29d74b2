// The pipeline table and the parameter defaults both backends build from.
#include "render/GGPipeline.h"

#include <algorithm>

namespace {

// Each set bit is the attribute location of a stream the program reads.
constexpr uint32_t kTexturedInputs =
    streamBit(GGVertexStream::Position) | streamBit(GGVertexStream::Texcoord);
constexpr uint32_t kColoredInputs =
    streamBit(GGVertexStream::Position) | streamBit(GGVertexStream::VertexColor);
// Text and overlay-textured programs read positions, texcoords and vertex colour together.
constexpr uint32_t kTextInputs = kTexturedInputs | streamBit(GGVertexStream::VertexColor);
constexpr uint32_t kTexturedParameters = slotBit(GGParameterSlot::ModelViewProj) |
                                         slotBit(GGParameterSlot::TextureMatrix) |
                                         slotBit(GGParameterSlot::Color) | slotBit(GGParameterSlot::ColorMap);
constexpr uint32_t kColoredParameters =
    slotBit(GGParameterSlot::ModelViewProj) | slotBit(GGParameterSlot::Color);
// The solid rectangle reads only positions but adds the vertex_min and vertex_max corners to the
// coloured parameters.
constexpr uint32_t kSolidRectParameters =
    kColoredParameters | slotBit(GGParameterSlot::VertexMin) | slotBit(GGParameterSlot::VertexMax);

// Named on its own because pipelineInfo falls back to it for every kind missing from the table.
constexpr GGPipelineInfo kTexturedPipeline{1, GGProgram::Textured, GGBlendMode::Alpha, kTexturedInputs,
                                           kTexturedParameters};

// Kinds 1 and 4 run the same program and differ only in blending; pipelineInfo finds entries by a
// linear search on kind.
constexpr std::array kPipelines{
    kTexturedPipeline,
    GGPipelineInfo{3, GGProgram::VertexColored, GGBlendMode::Alpha, kColoredInputs, kColoredParameters},
    GGPipelineInfo{4, GGProgram::Textured, GGBlendMode::Opaque, kTexturedInputs, kTexturedParameters},
    GGPipelineInfo{8, GGProgram::SolidRect, GGBlendMode::Alpha, streamBit(GGVertexStream::Position),
                   kSolidRectParameters},
    GGPipelineInfo{17, GGProgram::TexturedVertexColored, GGBlendMode::Alpha, kTextInputs,
                   kTexturedParameters},
    GGPipelineInfo{18, GGProgram::AlphaMaskVertexColored, GGBlendMode::Alpha, kTextInputs,
                   kTexturedParameters},
};

constexpr std::array<float, 16> kIdentity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// Only the first four floats are 1, which is all a Float4 colour slot reads.
constexpr std::array<float, 16> kWhite{1, 1, 1, 1};
constexpr std::array<float, 16> kZeros{};

} // namespace

GGParameterSlot parameterSlotForName(std::string_view name)
{
    // Exact, case-sensitive match against the six names in slot order.
    for (int slot = 0; slot < kParameterSlotCount; ++slot) {
        if (kParameterInfo[slot].name == name)
            return static_cast<GGParameterSlot>(slot);
    }
    return GGParameterSlot::Count;
}

int parameterFloatCount(GGParameterSlot slot)
{
    // Symbolic and texture slots hold no floats, so they fall through to 0.
    switch (kParameterInfo[static_cast<int>(slot)].type) {
    case GGParameterType::Float: return 1;
    case GGParameterType::Float2: return 2;
    case GGParameterType::Float4: return 4;
    case GGParameterType::Float4x4: return 16;
    case GGParameterType::Symbolic:
    case GGParameterType::Texture: break;
    }
    return 0;
}

GGPipelineInfo pipelineInfo(int32_t kind)
{
    const auto found = std::find_if(kPipelines.begin(), kPipelines.end(),
                                    [kind](const GGPipelineInfo& info) { return info.kind == kind; });
    // The entry is copied and its kind overwritten, so kind 5 answers the textured, alpha-blended
    // entry with kind 5.
    GGPipelineInfo info = found != kPipelines.end() ? *found : kTexturedPipeline;
    info.kind = kind;
    return info;
}

std::span<const float> parameterDefault(GGParameterSlot slot)
{
    // Every span returned is 16 floats long, the size of the largest slot.
    switch (slot) {
    case GGParameterSlot::ModelViewProj:
    case GGParameterSlot::TextureMatrix: return kIdentity;
    case GGParameterSlot::Color: return kWhite;
    default: return kZeros;
    }
}
