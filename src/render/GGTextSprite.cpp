// GGTextSprite: layout into quad streams, split into batches of 16-bit
// indices, and the outline, shadow and text passes.
#include "render/GGTextSprite.h"

#include "core/GGString.h"
#include "render/GGBitmapFont.h"
#include "render/GGGraphicsDrawable.h"
#include "render/GGGraphicsTexture.h"
#include "render/GGPipeline.h"
#include "render/ShaderParameterCell.h"
#include "render/TransformStack.h"

#include <algorithm>
#include <array>

namespace {

// Indices of one full batch; every batch starts its vertices at 0, so all
// share this table.
const std::vector<uint16_t>& batchIndices()
{
    // Built once, on the first call, as a function-local static. The table holds
    // kTextQuadsPerBatch × 6 indices, and each draw takes its first 6 × count of them.
    static const std::vector<uint16_t> indices = [] {
        std::vector<uint16_t> table(static_cast<size_t>(kTextQuadsPerBatch) * 6);
        for (size_t k = 0; k < static_cast<size_t>(kTextQuadsPerBatch); ++k) {
            const auto base = static_cast<uint16_t>(4 * k);
            // The corners of a quad come in the order bottom-left, bottom-right, top-left,
            // top-right, as relayout writes them, so the triangles (0,1,2) and (3,2,1) cover it.
            // For k = 2 the base is 8, which gives 8,9,10,11,10,9. The highest index is 4 × 16384
            // − 1 = 65535, which still fits in 16 bits.
            const std::array<uint16_t, 6> quad{base,
                                               static_cast<uint16_t>(base + 1),
                                               static_cast<uint16_t>(base + 2),
                                               static_cast<uint16_t>(base + 3),
                                               static_cast<uint16_t>(base + 2),
                                               static_cast<uint16_t>(base + 1)};
            std::copy(quad.begin(), quad.end(), table.begin() + static_cast<ptrdiff_t>(6 * k));
        }
        return table;
    }();
    return indices;
}

// The outline's eight copies, in drawing order, as multiples of the
// distance.
constexpr std::array<GGPoint, 8> kOutlineOffsets{
    {{-1, -1}, {-1, 0}, {-1, 1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {0, -1}}};

} // namespace

GGTextSprite::GGTextSprite() : GGRenderNode(kKindTextSprite) {}

GGTextSprite::~GGTextSprite() = default;

GGTextSprite* GGTextSprite::make(GGBitmapFont* font, GGString* text, uint32_t flags)
{
    // relayout dereferences m_font, so a sprite without a font is never made.
    if (!font)
        return nullptr;
    auto* sprite = new GGTextSprite();
    sprite->m_font = GGRef<GGBitmapFont>::retain(font);
    sprite->m_text = GGRef<GGString>::retain(text);
    sprite->m_flags = flags;
    // Every batch drawable of this sprite binds these two cells, and drawBatches writes them
    // before each pass.
    sprite->m_modelViewProjCell =
        GGRef<ShaderParameterCell>::adopt(ShaderParameterCell::make(ShaderParameterCell::Type::Float4x4));
    sprite->m_colorCell =
        GGRef<ShaderParameterCell>::adopt(ShaderParameterCell::make(ShaderParameterCell::Type::Float4));
    // The layout runs before the sprite is handed out, so size(), bounds() and the batches are
    // valid from the start.
    sprite->relayout();
    return madeByFactory(sprite);
}

void GGTextSprite::setText(GGString* text)
{
    m_text = GGRef<GGString>::retain(text);
    relayout();
}

void GGTextSprite::setTextCopy(const GGString* text)
{
    // A null text leaves an empty ref, which relayout lays out as an empty string.
    m_text = text ? GGRef<GGString>::adopt(GGString::make(text->view())) : GGRef<GGString>{};
    relayout();
}

void GGTextSprite::setColor(const GGColor& color)
{
    // The colour reaches the glyphs only through the layout style, so the quads have to be
    // rebuilt.
    m_color = color;
    relayout();
}

void GGTextSprite::setAlphaTree(float alpha)
{
    setAlpha(alpha);
    if (!m_children.empty())
        GGRenderNode::setAlphaTree(alpha);
}

void GGTextSprite::setAlpha(float alpha)
{
    // Only the alpha changes, and the rest of the colour is kept. A relayout is needed because the
    // glyph colours and m_plainColors carry this alpha.
    m_color.a = alpha;
    relayout();
}

void GGTextSprite::setScale(float scale)
{
    // This scale is multiplied into the vertex positions, so it also changes size() and bounds().
    m_textScale = scale;
    relayout();
}

void GGTextSprite::setFlags(uint32_t flags)
{
    m_flags = flags;
    relayout();
}

void GGTextSprite::setTabStops(std::span<const int32_t> stops)
{
    m_tabStops.assign(stops.begin(), stops.end());
    // Sorted because the layout style expects tab stops in ascending order.
    std::sort(m_tabStops.begin(), m_tabStops.end());
    relayout();
}

void GGTextSprite::setDropShadow(GGPoint offset, const GGColor& color)
{
    // No relayout here: the shadow and the outline are read only at draw time, from the effect
    // batches.
    m_shadowOffset = offset;
    m_shadowColor = color;
}

void GGTextSprite::setOutline(const GGColor& color, float distance)
{
    m_outlineColor = color;
    m_outlineDistance = distance;
}

GGRect GGTextSprite::bounds() const
{
    const float halfHeight = m_size.y / 2;
    if (m_flags & kTextLeftAnchored)
        return {0, -halfHeight, m_size.x, halfHeight};
    return {-m_size.x / 2, -halfHeight, m_size.x / 2, halfHeight};
}

// Lays out in font pixels, then moves the block so its bounds sit where
// bounds() says: the first line's top at half the height, and the lines'
// common reference (left edge, centre or right edge, by alignment) at the
// block's left edge, centre or right edge.
void GGTextSprite::relayout()
{
    const GGBitmapFont& font = *m_font;
    const std::string_view text = m_text ? m_text->view() : std::string_view{};
    // For a TrueType font this may add new code points and rebuild the atlas, which replaces the
    // glyphs and the texture. So it has to run before layoutText and before font.texture() is
    // read.
    m_font->prepareText(text);
    // Wrap widths and tab stops are given in game pixels.
    const float unit = font.unitScale();
    const uint32_t wrap = m_flags & kTextWrapMask;
    // Converts the wrap width to font pixels: a wrap of 200 with unit 0.5 becomes 400. The next
    // line clamps it to the mask so the value cannot spill into the flag bits.
    const auto fontWrap = static_cast<uint32_t>(static_cast<float>(wrap) / unit);
    std::vector<int32_t> stops(m_tabStops.size());
    std::transform(m_tabStops.begin(), m_tabStops.end(), stops.begin(),
                   [unit](int32_t stop) { return static_cast<int32_t>(static_cast<float>(stop) / unit); });
    const GGTextStyle style{.flags = (m_flags & ~kTextWrapMask) | std::min(fontWrap, kTextWrapMask),
                            .tabStops = stops,
                            .color = m_color};
    m_layout = layoutText(font, text, style);

    const float scale = m_textScale * unit;
    // Counting at least one line gives empty text the height of one line.
    const int32_t lines = std::max<int32_t>(1, static_cast<int32_t>(m_layout.lines.size()));
    m_size = {static_cast<float>(m_layout.widestLine) * scale,
              static_cast<float>(lines * font.lineHeight()) * scale};
    // The shift below, for widestLine 100: left alignment gives 0 when left-anchored and −50
    // otherwise, centred text gives 50 or 0, and right-aligned text gives 100 or 50. In each case
    // the block spans what bounds() reports.
    const float width = static_cast<float>(m_layout.widestLine);
    float shiftX = 0;
    const bool leftAnchored = m_flags & kTextLeftAnchored;
    if (m_flags & kTextCentred)
        shiftX = leftAnchored ? width / 2 : 0;
    else if (m_flags & kTextRightAligned)
        shiftX = leftAnchored ? width : width / 2;
    else
        shiftX = leftAnchored ? 0 : -width / 2;
    // The block's top is the first line's top by the font's own base; a
    // base a script set moves the glyphs, not the block.
    const float shiftY =
        static_cast<float>(lines * font.lineHeight()) / 2 - static_cast<float>(font.ownBase());

    const GGGraphicsTexture* texture = font.texture();
    // The texel size falls back to 0 when there is no texture or its side is 0, which avoids a
    // division by zero; all texture coordinates are then 0.
    const float texelU =
        texture && texture->storageWidth() > 0 ? 1.0f / static_cast<float>(texture->storageWidth()) : 0;
    const float texelV =
        texture && texture->storageHeight() > 0 ? 1.0f / static_cast<float>(texture->storageHeight()) : 0;
    const size_t quads = m_layout.glyphs.size();
    // Each quad takes 8 position floats and 8 texture-coordinate floats (4 corners × 2), and 16
    // colour floats (4 corners × RGBA).
    m_positions.resize(quads * 8);
    m_texcoords.resize(quads * 8);
    m_colors.resize(quads * 16);
    m_plainColors.resize(quads * 16);
    for (size_t k = 0; k < quads; ++k) {
        const GGPlacedGlyph& placed = m_layout.glyphs[k];
        const GGGlyph& glyph = *placed.glyph;
        const float x0 = (static_cast<float>(placed.x) + shiftX) * scale;
        // shiftY places the first line's top at half the block height. For example, with 2 lines
        // of height 20 and an own base of 16, shiftY = 20 − 16 = 4, so the baseline sits at 4 and
        // the top at 4 + 16 = 20.
        const float y0 = (static_cast<float>(placed.y) + shiftY) * scale;
        const float x1 = x0 + static_cast<float>(glyph.width) * scale;
        const float y1 = y0 + static_cast<float>(glyph.height) * scale;
        const std::array<float, 8> position{x0, y0, x1, y0, x0, y1, x1, y1};
        std::copy(position.begin(), position.end(), m_positions.begin() + static_cast<ptrdiff_t>(8 * k));
        const float u0 = static_cast<float>(glyph.x) * texelU;
        const float u1 = static_cast<float>(glyph.x + glyph.width) * texelU;
        const float v0 = static_cast<float>(glyph.y) * texelV;
        const float v1 = static_cast<float>(glyph.y + glyph.height) * texelV;
        // glyph.y counts atlas rows from the top while positions go y up. That is why the bottom
        // corners take v1 and the top corners take v0.
        const std::array<float, 8> texcoord{u0, v1, u1, v1, u0, v0, u1, v0};
        std::copy(texcoord.begin(), texcoord.end(), m_texcoords.begin() + static_cast<ptrdiff_t>(8 * k));
        for (size_t corner = 0; corner < 4; ++corner) {
            float* color = m_colors.data() + 16 * k + 4 * corner;
            color[0] = placed.color.r;
            color[1] = placed.color.g;
            color[2] = placed.color.b;
            color[3] = placed.color.a;
            float* plain = m_plainColors.data() + 16 * k + 4 * corner;
            // White keeps the outline and shadow colour purely from the tint, and the text's alpha
            // makes those copies fade with the text.
            plain[0] = plain[1] = plain[2] = 1;
            plain[3] = m_color.a;
        }
    }
    // The buffers change size with every layout, so the batches are refilled each time.
    fillBatches();
}

void GGTextSprite::fillBatches()
{
    const auto quads = static_cast<int32_t>(m_layout.glyphs.size());
    // This is a ceiling division. For example, 20000 quads give 2 batches of 16384 and 3616 quads;
    // 0 quads give 0 batches, and the resize below then drops every drawable.
    const int32_t batches = (quads + kTextQuadsPerBatch - 1) / kTextQuadsPerBatch;
    const auto fill = [&](std::vector<GGRef<GGGraphicsDrawable>>& drawables,
                          const std::vector<float>& colors) {
        drawables.resize(static_cast<size_t>(batches));
        for (int32_t b = 0; b < batches; ++b) {
            GGRef<GGGraphicsDrawable>& drawable = drawables[static_cast<size_t>(b)];
            // Drawables are reused across layouts. Only new batch slots are created here, and the
            // parameter cells are bound to them once.
            if (!drawable) {
                drawable = GGRef<GGGraphicsDrawable>::adopt(
                    GGGraphicsDrawable::make(kPipelineText, kDrawableIndexed));
                drawable->bindParameter(m_modelViewProjCell.get(), "modelViewProj");
                drawable->bindParameter(m_colorCell.get(), "color");
            }
            // The texture is bound again every time because an atlas rebuild replaces the font's
            // texture.
            drawable->bindTexture("colorMap", m_font->texture());
            const int32_t first = b * kTextQuadsPerBatch;
            const int32_t count = std::min(kTextQuadsPerBatch, quads - first);
            const auto from = static_cast<size_t>(first);
            const auto n = static_cast<size_t>(count);
            const GGQuadBatch batch{.quadCount = count,
                                    .positions = std::span(m_positions).subspan(from * 8, n * 8),
                                    .texcoords = std::span(m_texcoords).subspan(from * 8, n * 8),
                                    .colors = std::span(colors).subspan(from * 16, n * 16),
                                    .indices = std::span(batchIndices()).first(n * 6)};
            drawable->setQuadBatch(batch, count);
        }
    };
    fill(m_batches, m_colors);
    // Both sets share the geometry and differ only in their colour stream.
    fill(m_effectBatches, m_plainColors);
}

void GGTextSprite::draw()
{
    if (!m_hidden)
        drawAt(m_position);
}

void GGTextSprite::drawAt(GGPoint position)
{
    if (m_hidden)
        return;
    TransformStack& stack = transformStack();
    stack.pushMatrix();
    stack.translate(position.x, position.y);
    // The rotate and scale steps are skipped when they would change nothing.
    if (m_rotation != 0)
        stack.rotate(m_rotation);
    if (m_scaleX != 1 || m_scaleY != 1)
        stack.scale(m_scaleX, m_scaleY);
    // With no visible glyphs all three passes are skipped, but the children are still drawn.
    if (!m_batches.empty()) {
        // The drawing order is outline, then shadow, then text, so the text lands on top of both.
        if (outlineOn()) {
            // The offsets are applied inside the node's rotation and scale, so they turn and grow
            // with it. A distance of 2 gives eight copies, from (−2,−2) to (0,−2).
            for (const GGPoint direction : kOutlineOffsets) {
                drawBatches(m_effectBatches, m_outlineColor,
                            {direction.x * m_outlineDistance, direction.y * m_outlineDistance});
            }
        }
        if (shadowOn())
            drawBatches(m_effectBatches, m_shadowColor, m_shadowOffset);
        // A white tint shows each glyph's markup colour unchanged.
        drawBatches(m_batches, {1, 1, 1, 1}, {0, 0});
    }
    drawChildren();
    stack.popMatrix();
}

void GGTextSprite::drawBatches(const std::vector<GGRef<GGGraphicsDrawable>>& batches, const GGColor& tint,
                               GGPoint offset)
{
    TransformStack& stack = transformStack();
    stack.pushMatrix();
    stack.translate(offset.x, offset.y);
    // The matrix is taken after the offset is translated in. Because the cells are shared, each
    // pass must set them before its draws.
    m_modelViewProjCell->setMatrix(stack.modelViewProj());
    m_colorCell->setColor(tint);
    for (const GGRef<GGGraphicsDrawable>& drawable : batches)
        drawable->draw();
    stack.popMatrix();
}
