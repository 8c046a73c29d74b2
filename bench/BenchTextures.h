// Textures the drawing benchmarks share: a flat grey image to draw, or a
// render target to draw into, made on whichever backend is current.
#pragma once

#include "core/GGRef.h"
#include "render/GGGraphicsTexture.h"

#include <cstdint>
#include <vector>

inline GGRef<GGTexture2D> makeBenchTexture(int32_t width, int32_t height, GGRenderTargetUse use)
{
    GGRef<GGTexture2D> texture = GGRef<GGTexture2D>::adopt(GGTexture2D::make());
    if (use == GGRenderTargetUse::RenderTarget) {
        if (!texture->createRenderTarget({static_cast<float>(width), static_cast<float>(height)}, use,
                                         GGReadback::NotReadable))
            return nullptr;
        return texture;
    }
    std::vector<uint8_t> pixels(static_cast<size_t>(width * height * 4), 200);
    return texture->createRGBA8(pixels.data(), width, height) ? texture : nullptr;
}
