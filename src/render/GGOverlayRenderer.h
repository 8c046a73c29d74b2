// Draws the debug overlay's frame (Dear ImGui's draw lists) through the
// graphics interface: one interleaved mesh per list, one indexed draw per
// command with its own clip rectangle and texture, on the window target.
// The application shell owns the overlay context and feeds it events.
#pragma once

#include "core/GGRef.h"
#include "render/GGGraphicsDrawable.h"
#include "render/GGGraphicsTexture.h"

#include <cstdint>
#include <vector>

struct ImDrawData;

class GGOverlayRenderer {
  public:
    // The overlay's font atlas (one byte a pixel) as a texture the renderer
    // keeps; the caller hands it to the overlay as the atlas's texture id.
    // Null when the texture cannot be made.
    GGGraphicsTexture* createFontAtlas(const uint8_t* pixels, int32_t width, int32_t height);
    GGGraphicsTexture* fontAtlas() const { return m_fontAtlas.get(); }

    // One pass on the window without clearing; nothing when the display or
    // its size in framebuffer pixels is empty, or the pass is refused.
    void draw(const ImDrawData& data);

  private:
    // A list's meshes, kept from frame to frame so drawing allocates
    // nothing once the overlay has settled.
    struct ListMeshes {
        GGRef<GGGraphicsDrawable> textured;
        GGRef<GGGraphicsDrawable> colored;
    };

    GGRef<GGGraphicsTexture> m_fontAtlas;
    std::vector<ListMeshes> m_lists;
};
