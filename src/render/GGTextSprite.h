// The text node: a string laid out with a font into textured quads, one
// colour per glyph from the markup, drawn with an optional outline (eight
// offset copies) and drop shadow beneath it. Every setter that changes what
// the layout reads lays the text out again.
#pragma once

#include "core/GGGeometry.h"
#include "core/GGRef.h"
#include "render/GGRenderNode.h"
#include "render/GGTextLayout.h"

#include <cstdint>
#include <span>
#include <vector>

class GGBitmapFont;
class GGGraphicsDrawable;
class GGString;
class ShaderParameterCell;

// One draw holds at most this many quads, as its indices are 16 bits.
constexpr int32_t kTextQuadsPerBatch = 16384;

class GGTextSprite final : public GGRenderNode {
  public:
    // A text sprite of the font; autoreleased, null without a font. A null
    // text shows nothing.
    static GGTextSprite* make(GGBitmapFont* font, GGString* text, uint32_t flags);

    ~GGTextSprite() override;
    const char* className() const override { return "GGTextSprite"; }

    void draw() override;
    void drawAt(GGPoint position) override;

    void setText(GGString* text);
    // Sets a copy of the text, for callers that hold it as constant or keep
    // changing it.
    void setTextCopy(const GGString* text);
    GGString* text() const { return m_text.get(); }
    void setColor(const GGColor& color) override;
    void setAlphaTree(float alpha) override;
    void setAlpha(float alpha);
    // The text's own scale, applied to the layout (not the node transform).
    void setScale(float scale) override;
    float textScale() const { return m_textScale; }
    void setFlags(uint32_t flags);
    uint32_t flags() const { return m_flags; }
    // x positions in pixels, ascending.
    void setTabStops(std::span<const int32_t> stops);
    // On while the colour's alpha is above 0.
    void setDropShadow(GGPoint offset, const GGColor& color);
    // On while the distance is above 0 and the colour's alpha is above 0.
    void setOutline(const GGColor& color, float distance);

    GGBitmapFont* font() const { return m_font.get(); }
    // Width of the widest line and the height of all lines, scaled.
    GGPoint size() const override { return m_size; }
    // Centred on the origin, or from x 0 with kTextLeftAnchored.
    GGRect bounds() const override;
    const GGTextLayout& layout() const { return m_layout; }
    // The quads of the last layout in node units: bottom-left, bottom-right,
    // top-left, top-right per glyph.
    std::span<const float> quadPositions() const { return m_positions; }
    int32_t quadCount() const { return static_cast<int32_t>(m_layout.glyphs.size()); }

  private:
    GGTextSprite();
    void relayout();
    void fillBatches();
    void drawBatches(const std::vector<GGRef<GGGraphicsDrawable>>& batches, const GGColor& tint,
                     GGPoint offset);
    bool outlineOn() const { return m_outlineDistance > 0 && m_outlineColor.a > 0; }
    bool shadowOn() const { return m_shadowColor.a > 0; }

    GGRef<GGBitmapFont> m_font;
    GGRef<GGString> m_text;
    float m_textScale = 1;
    uint32_t m_flags = 0;
    std::vector<int32_t> m_tabStops;
    GGPoint m_shadowOffset;
    GGColor m_shadowColor{0, 0, 0, 0};
    GGColor m_outlineColor{0, 0, 0, 0};
    float m_outlineDistance = 0;

    GGTextLayout m_layout;
    GGPoint m_size;
    std::vector<float> m_positions;
    std::vector<float> m_texcoords;
    std::vector<float> m_colors;
    // White with the text's alpha: outline and shadow copies take their
    // colour from the tint alone.
    std::vector<float> m_plainColors;
    // The text, and the copies for outline and shadow.
    std::vector<GGRef<GGGraphicsDrawable>> m_batches;
    std::vector<GGRef<GGGraphicsDrawable>> m_effectBatches;
    GGRef<ShaderParameterCell> m_modelViewProjCell;
    GGRef<ShaderParameterCell> m_colorCell;
};

inline bool isTextSprite(const GGObject* obj) { return obj && obj->baseKind() == kKindTextSprite; }
