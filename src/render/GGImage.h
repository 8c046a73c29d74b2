// The textured image node: a quad showing a whole texture or a region of it
// (a sprite-sheet frame, a font page), placed by its anchors and edge flags
// and mirrored by swapping texture coordinates. Vertex data changes only
// when the geometry does; per-frame state goes through shared cells.
#pragma once

#include "core/GGGeometry.h"
#include "core/GGRef.h"
#include "render/GGRenderNode.h"

#include <array>
#include <cstdint>

class GGData;
class GGGraphicsTexture;
class GGString;
class ShaderParameterCell;
struct GGSheetFrameGeometry;

// Whole-pixel snapping of half sizes, which keeps centred sprites on the
// pixel grid. The application turns it on at start-up; on until then.
void setPixelSnap(bool on);
bool pixelSnap();

class GGImage final : public GGRenderNode {
  public:
    // The texture of that file name from the texture manager (loaded on first
    // use); autoreleased, or null when there is none.
    static GGImage* imageNamed(GGString* name);
    // The bytes registered under the name in the texture manager, or its
    // existing entry; autoreleased, or null.
    static GGImage* imageWithData(const GGData* data, GGString* name);
    // Shows a texture the caller owns; the texture manager is not involved
    // and the half sizes are 0. Autoreleased, or null.
    static GGImage* imageWithTexture(GGGraphicsTexture* texture);

    ~GGImage() override;
    const char* className() const override { return "GGImage"; }

    void draw() override;
    // Scales before it rotates, and a scale of (0, 0) is not applied at all.
    void drawAt(GGPoint position) override;
    void setColor(const GGColor& color) override;
    void setAlphaTree(float alpha) override;
    void setAnchor(int32_t ax, int32_t ay) override;
    void setAnchorBoth(int32_t anchor) override;
    bool isAnchored() const override { return m_anchorX != 0 && m_anchorY != 0; }
    void setFilterTree(bool linear) override;
    void setAlignment(uint32_t bits) override;
    // The image's own flags only; children are not mirrored.
    void setFlipY(bool flip) override;
    bool getFlipY() const override { return m_flipY; }
    void setFlipX(bool flip) override;
    bool getFlipX() const override { return m_flipX; }
    GGRect bounds() const override;
    GGPoint size() const override;
    GGPoint sourceSize() const override { return {m_sourceWidth, m_sourceHeight}; }

    // Shows one frame of the sheet whose texture the image holds: the
    // region, trimmed offset and untrimmed size, centred by anchor 1.
    void showSheetFrame(GGString* frameName, const GGSheetFrameGeometry& frame);

    // Places the quad from the offsets, anchors, edge flags and mirroring,
    // and maps the shown texture region onto it.
    void rebuildGeometry();
    // Maps a texture region given in pixels (origin, size) onto the quad,
    // with the same mirroring.
    void setTextureRegion(GGPoint origin, GGPoint size);
    // Writes the quad at an explicit position and size (game units) by the
    // anchor and mirroring rules.
    void setQuadGeometry(GGPoint position, GGPoint size);

    GGGraphicsTexture* texture() const { return m_texture.get(); }
    GGString* textureName() const { return m_textureName.get(); }
    GGString* frameName() const { return m_frameName.get(); }
    bool sharesTexture() const { return m_sharesTexture; }
    GGPoint halfSize() const { return {m_halfWidth, m_halfHeight}; }
    const GGColor& premultipliedColor() const { return m_premultipliedColor; }
    // Bottom-left, bottom-right, top-left, top-right.
    const std::array<GGPoint, 4>& quadPositions() const { return m_quadPositions; }
    const std::array<GGPoint, 4>& quadTexcoords() const { return m_quadTexcoords; }

  private:
    GGImage();
    // Fills every field from the texture (taken from the texture manager by
    // name when none is set yet) and builds the drawable.
    bool initialise();
    // The lower-left corner of the quad for a base position (the offsets, or
    // an explicit position).
    GGPoint quadOrigin(GGPoint base) const;
    void writeQuad(GGPoint origin, GGPoint size);
    void mapTextureRegion(double u0, double v0, double u1, double v1);
    void setHalfSize(float width, float height);

    GGColor m_premultipliedColor{1, 1, 1, 1};
    double m_texelScaleU = 0;
    double m_texelScaleV = 0;
    GGRef<GGGraphicsTexture> m_texture;
    bool m_sharesTexture = false;
    float m_unitScale = 1;
    bool m_flipY = false;
    bool m_flipX = false;
    int32_t m_anchorX = 1;
    int32_t m_anchorY = 1;
    bool m_anchorTopEdge = false;
    bool m_anchorRightEdge = false;
    float m_imageWidth = 0;
    float m_imageHeight = 0;
    GGRef<ShaderParameterCell> m_modelViewProjCell;
    GGRef<ShaderParameterCell> m_textureMatrixCell;
    GGRef<ShaderParameterCell> m_colorCell;
    GGRef<GGString> m_textureName;
    GGRef<GGString> m_frameName;
    GGPoint m_textureOrigin;
    float m_storageWidth = 0;
    float m_storageHeight = 0;
    float m_sourceWidth = 0;
    float m_sourceHeight = 0;
    GGPoint m_offset;
    float m_halfWidth = 0;
    float m_halfHeight = 0;
    bool m_premultipliedTint = false;
    std::array<GGPoint, 4> m_quadPositions{};
    std::array<GGPoint, 4> m_quadTexcoords{};
};

inline bool isImage(const GGObject* obj) { return obj && obj->baseKind() == kKindImage; }
