// GGImage: creation over the texture manager, the quad geometry and its
// texture mapping, and drawing through the transform stack.
#include "render/GGImage.h"

#include "core/GGString.h"
#include "render/GGGraphicsContext.h"
#include "render/GGGraphicsDrawable.h"
#include "render/GGGraphicsTexture.h"
#include "render/GGRenderState.h"
#include "render/GGSpriteSheetFrame.h"
#include "render/GGTextureManager.h"
#include "render/ShaderParameterCell.h"
#include "render/TransformStack.h"

#include <cmath>

namespace {

// The drawable's own texture coordinates never change: the texture matrix
// maps them onto the shown region.
constexpr float kUnitTexcoords[8] = {0, 0, 1, 0, 0, 1, 1, 1};

// Takes a fresh image through initialisation; a half-built one is released.
GGImage* finishImage(GGImage* image, bool initialised)
{
    // A failed initialise releases the +1 from new; on success the image goes through
    // madeByFactory, whose result the public factories return.
    if (!initialised) {
        release(image);
        return nullptr;
    }
    return madeByFactory(image);
}

} // namespace

// Only later calls to setHalfSize see the change, that is initialise and showSheetFrame; half
// sizes already computed are not re-snapped.
void setPixelSnap(bool on) { g_render.pixelSnap = on; }

bool pixelSnap() { return g_render.pixelSnap; }

GGImage::GGImage() : GGRenderNode(kKindImage) {}

// Only textures acquired from the manager are released by name; one given to imageWithTexture is
// left to its owner.
GGImage::~GGImage()
{
    // An image that never got its texture took no count.
    if (m_texture && !m_sharesTexture)
        textureManager().releaseTexture(m_textureName.get());
}

// The texture is acquired later, by initialise, under m_textureName.
GGImage* GGImage::imageNamed(GGString* name)
{
    if (!name)
        return nullptr;
    auto* image = new GGImage();
    image->m_textureName = name;
    return finishImage(image, image->initialise());
}

GGImage* GGImage::imageWithData(const GGData* data, GGString* name)
{
    if (!name)
        return nullptr;
    auto* image = new GGImage();
    image->m_textureName = name;
    // Acquired here so initialise skips its own lookup; a null result fails without calling
    // initialise.
    image->m_texture = textureManager().acquireTextureWithData(name, data);
    return finishImage(image, image->m_texture && image->initialise());
}

GGImage* GGImage::imageWithTexture(GGGraphicsTexture* texture)
{
    if (!texture)
        return nullptr;
    auto* image = new GGImage();
    image->m_texture = texture;
    image->m_sharesTexture = true;
    const bool initialised = image->initialise();
    // initialise derives the half sizes from the image size, so they are zeroed afterwards; the
    // rebuild then puts the quad's lower-left corner at the offset, because anchor 1 with half
    // size 0 moves nothing.
    if (initialised) {
        image->m_halfWidth = 0;
        image->m_halfHeight = 0;
        image->rebuildGeometry();
    }
    return finishImage(image, initialised);
}

bool GGImage::initialise()
{
    if (!m_texture)
        m_texture = textureManager().acquireTexture(m_textureName.get());
    if (!m_texture)
        return false;
    GGGraphicsTexture& texture = *m_texture;
    // A content scale of 2 gives a unit scale of 0.5, so a 128-pixel-wide image is 64 game units
    // wide.
    m_unitScale = 1.0f / texture.contentScale();
    m_imageWidth = static_cast<float>(texture.imageWidth());
    m_imageHeight = static_cast<float>(texture.imageHeight());
    m_storageWidth = static_cast<float>(texture.storageWidth());
    m_storageHeight = static_cast<float>(texture.storageHeight());
    // These turn pixel coordinates into texture coordinates over the storage size; when storage is
    // wider than the image, for example 100 pixels in 128, the full image width maps to u 100/128.
    m_texelScaleU = 1.0 / m_storageWidth;
    m_texelScaleV = 1.0 / m_storageHeight;
    m_textureOrigin = {};
    m_rotation = 0;
    m_anchorX = 1;
    m_anchorY = 1;
    m_flipX = m_flipY = false;
    m_anchorTopEdge = m_anchorRightEdge = false;
    m_premultipliedTint = texture.premultipliedTint();
    setHalfSize(m_imageWidth, m_imageHeight);
    m_sourceWidth = m_imageWidth;
    m_sourceHeight = m_imageHeight;
    const GGGraphicsContext& context = graphicsContext();
    // The filter belongs to the texture, so this reset applies to every holder of it.
    texture.setFilter(context.defaultMinLinear(), context.defaultMagLinear());
    setColor({1, 1, 1, 1});

    // Every failure from here on leaves m_texture set, so the destructor still releases the
    // manager's count.
    m_drawable =
        GGRef<GGGraphicsDrawable>::adopt(GGGraphicsDrawable::make(kPipelineTextured, kDrawableTriangleStrip));
    if (!m_drawable)
        return false;
    m_modelViewProjCell =
        GGRef<ShaderParameterCell>::adopt(ShaderParameterCell::make(ShaderParameterCell::Type::Float4x4));
    m_textureMatrixCell =
        GGRef<ShaderParameterCell>::adopt(ShaderParameterCell::make(ShaderParameterCell::Type::Float4x4));
    m_colorCell =
        GGRef<ShaderParameterCell>::adopt(ShaderParameterCell::make(ShaderParameterCell::Type::Float4));
    // The cells are bound once; drawAt only writes new values into them, so the drawable never
    // needs rebinding.
    m_drawable->bindTexture("colorMap", m_texture.get());
    m_drawable->bindParameter(m_modelViewProjCell.get(), "modelViewProj");
    m_drawable->bindParameter(m_textureMatrixCell.get(), "textureMatrix");
    m_drawable->bindParameter(m_colorCell.get(), "color");
    rebuildGeometry();
    return true;
}

// Half sizes in game units from a size in pixels, snapped when asked.
void GGImage::setHalfSize(float width, float height)
{
    // With snapping, a 33-pixel width at unit scale 1 gives 16.5, truncated to 16.
    m_halfWidth = width * 0.5f * m_unitScale;
    m_halfHeight = height * 0.5f * m_unitScale;
    if (g_render.pixelSnap) {
        m_halfWidth = std::trunc(m_halfWidth);
        m_halfHeight = std::trunc(m_halfHeight);
    }
}

void GGImage::showSheetFrame(GGString* frameName, const GGSheetFrameGeometry& frame)
{
    m_frameName = frameName;
    const GGRect& rect = frame.textureRect;
    m_textureOrigin = {rect.x0, rect.y0};
    // fabs keeps the size positive when x1 < x0 or y1 < y0, while the origin stays at x0, y0.
    m_imageWidth = std::fabs(rect.x1 - rect.x0);
    m_imageHeight = std::fabs(rect.y1 - rect.y0);
    m_offset = {frame.offset.x * m_unitScale, frame.offset.y * m_unitScale};
    setHalfSize(frame.sourceSize.x, frame.sourceSize.y);
    m_sourceWidth = frame.sourceSize.x;
    m_sourceHeight = frame.sourceSize.y;
    // This also clears the edge flags and rebuilds, so the new region and size show at once.
    setAnchorBoth(1);
}

// Anchor 1 centres on the base, 2 puts the far edge there, 0 the near edge
// (or, with an edge flag, the far edge).
GGPoint GGImage::quadOrigin(GGPoint base) const
{
    // With half width 16 at base x 10, anchor 1 starts the quad at -6 and anchor 2 at -22; anchor
    // 0 starts it at 10, or at -22 with the right-edge flag.
    float x0 = m_anchorX != 0 ? base.x - static_cast<float>(m_anchorX) * m_halfWidth : base.x;
    if (m_anchorX == 0 && m_anchorRightEdge)
        x0 -= 2 * m_halfWidth;
    float y0 = base.y;
    if (m_anchorY != 0)
        y0 = base.y - static_cast<float>(m_anchorY) * m_halfHeight;
    else if (m_anchorTopEdge)
        y0 = base.y - 2 * m_halfHeight;
    if (m_flipX)
        x0 -= base.x;
    if (m_flipY)
        y0 -= base.y;
    return {x0, y0};
}

void GGImage::writeQuad(GGPoint origin, GGPoint size)
{
    // The same corners go to m_quadPositions for readers and to the drawable as one quad in strip
    // order, matching kUnitTexcoords corner by corner.
    const float x1 = origin.x + size.x;
    const float y1 = origin.y + size.y;
    m_quadPositions = {{{origin.x, origin.y}, {x1, origin.y}, {origin.x, y1}, {x1, y1}}};
    const float positions[8] = {origin.x, origin.y, x1, origin.y, origin.x, y1, x1, y1};
    if (m_drawable)
        m_drawable->setQuads(positions, kUnitTexcoords, 1);
}

// Texture rows run top-down while game y runs up, so the bottom corners take
// v1. Mirroring swaps the columns or rows of the table.
void GGImage::mapTextureRegion(double u0, double v0, double u1, double v1)
{
    const auto left = static_cast<float>(m_flipX ? u1 : u0);
    const auto right = static_cast<float>(m_flipX ? u0 : u1);
    const auto bottom = static_cast<float>(m_flipY ? v0 : v1);
    const auto top = static_cast<float>(m_flipY ? v1 : v0);
    m_quadTexcoords = {{{left, bottom}, {right, bottom}, {left, top}, {right, top}}};
    GGMatrix4 matrix = GGMatrix4::identity();
    // The matrix scales and offsets the unit coordinates: u0 0.25 and u1 0.75 give scale 0.5 and
    // offset 0.25, so unit u 1 becomes 0.75; the v scale is normally negative because bottom takes
    // v1.
    matrix.m[0][0] = right - left;
    matrix.m[1][1] = top - bottom;
    matrix.m[3][0] = left;
    matrix.m[3][1] = bottom;
    if (m_textureMatrixCell)
        m_textureMatrixCell->setMatrix(matrix);
}

void GGImage::rebuildGeometry()
{
    // Sizes are truncated to whole pixels, so a 99.6-pixel frame width becomes 99 for both the
    // quad and the texture region.
    const auto width = static_cast<float>(static_cast<int32_t>(m_imageWidth));
    const auto height = static_cast<float>(static_cast<int32_t>(m_imageHeight));
    writeQuad(quadOrigin(m_offset), {width * m_unitScale, height * m_unitScale});
    setTextureRegion(m_textureOrigin, {width, height});
}

void GGImage::setTextureRegion(GGPoint origin, GGPoint size)
{
    // The origin and size are in texture pixels and are scaled by the storage size, not by the
    // image size.
    const double u0 = origin.x * m_texelScaleU;
    const double v0 = origin.y * m_texelScaleV;
    mapTextureRegion(u0, v0, u0 + size.x * m_texelScaleU, v0 + size.y * m_texelScaleV);
}

void GGImage::setQuadGeometry(GGPoint position, GGPoint size) { writeQuad(quadOrigin(position), size); }

void GGImage::draw()
{
    if (m_texture && !m_hidden)
        drawAt(m_position);
}

void GGImage::drawAt(GGPoint position)
{
    if (!m_texture || m_hidden)
        return;
    TransformStack& stack = transformStack();
    stack.pushMatrix();
    stack.translate(position.x, position.y);
    if (m_rotation != 0)
        stack.rotate(m_rotation);
    // Only (0, 0) skips the call; a scale with just one zero component is applied and flattens the
    // image.
    if (m_scaleX != 0 || m_scaleY != 0)
        stack.scale(m_scaleX, m_scaleY);
    // Both cells are written just before drawing, and the children draw inside the same pushed
    // matrix, so they inherit this image's translation, rotation and scale.
    m_modelViewProjCell->setMatrix(stack.modelViewProj());
    m_colorCell->setColor(m_premultipliedTint ? m_premultipliedColor : m_color);
    m_drawable->draw();
    drawChildren();
    stack.popMatrix();
}

void GGImage::setColor(const GGColor& color)
{
    m_color = color;
    // For example, (1, 0.5, 0, 0.5) premultiplies to (0.5, 0.25, 0, 0.5).
    m_premultipliedColor = {color.a * color.r, color.a * color.g, color.a * color.b, color.a};
}

void GGImage::setAlphaTree(float alpha)
{
    // The colour keeps its RGB and takes the new alpha; the base class is called only when there
    // are children to pass it on to.
    setColor({m_color.r, m_color.g, m_color.b, alpha});
    if (!m_children.empty())
        GGRenderNode::setAlphaTree(alpha);
}

void GGImage::setAnchor(int32_t ax, int32_t ay)
{
    m_anchorX = ax;
    m_anchorY = ay;
    rebuildGeometry();
}

void GGImage::setAnchorBoth(int32_t anchor)
{
    m_anchorX = m_anchorY = anchor;
    m_anchorTopEdge = m_anchorRightEdge = false;
    rebuildGeometry();
}

void GGImage::setFilterTree(bool linear)
{
    // The same choice applies in both directions on the texture and then goes down to every child.
    if (m_texture)
        m_texture->setFilter(linear, linear);
    for (const GGRef<GGRenderNode>& child : m_children)
        child->setFilterTree(linear);
}

void GGImage::setAlignment(uint32_t bits)
{
    // Bits are applied in the order top, right, centre, so centre given with the others wins,
    // resetting both anchors to 1 and clearing both edge flags; an axis whose bit is absent keeps
    // its previous anchor.
    if (bits & kAlignTop) {
        m_anchorY = 0;
        m_anchorTopEdge = true;
    }
    if (bits & kAlignRight) {
        m_anchorX = 0;
        m_anchorRightEdge = true;
    }
    if (bits & kAlignCentre) {
        m_anchorX = m_anchorY = 1;
        m_anchorTopEdge = m_anchorRightEdge = false;
    }
    rebuildGeometry();
}

void GGImage::setFlipY(bool flip)
{
    // The rebuild both swaps the texture coordinates and moves the quad origin by the base
    // position.
    m_flipY = flip;
    rebuildGeometry();
}

void GGImage::setFlipX(bool flip)
{
    m_flipX = flip;
    rebuildGeometry();
}

// Unlike the quad, an unanchored direction starts at minus the offset, and
// mirroring plays no part.
GGRect GGImage::bounds() const
{
    // With half width 16 and offset x 4, anchor 1 gives x0 -12, while anchor 0 gives -4.
    float x0 = m_anchorX != 0 ? m_offset.x - static_cast<float>(m_anchorX) * m_halfWidth : -m_offset.x;
    if (m_anchorX == 0 && m_anchorRightEdge)
        x0 -= 2 * m_halfWidth;
    float y0 = m_anchorY != 0 ? m_offset.y - static_cast<float>(m_anchorY) * m_halfHeight : -m_offset.y;
    if (m_anchorY == 0 && m_anchorTopEdge)
        y0 -= 2 * m_halfHeight;
    const GGPoint extent = size();
    return {x0, y0, x0 + extent.x, y0 + extent.y};
}

// Unlike the quad in rebuildGeometry, the size is not truncated to whole pixels, and it does not
// depend on the snapped half sizes.
GGPoint GGImage::size() const { return {m_imageWidth * m_unitScale, m_imageHeight * m_unitScale}; }
