// Drawing into an RGBA8 buffer. Everything blends source-over with straight
// (not premultiplied) alpha, which is what the engine's decoder produces.
#include "Canvas.h"

#include <algorithm>
#include <cmath>

namespace gencontent {

namespace {

// Clamps, then adds 0.5 before the truncating cast, so values round to nearest: 254.6 gives 255
// and -3 gives 0.
uint8_t clampByte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f); }

} // namespace

Rgba mix(Rgba a, Rgba b, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    return {clampByte(a.r + (b.r - a.r) * t), clampByte(a.g + (b.g - a.g) * t),
            clampByte(a.b + (b.b - a.b) * t), clampByte(a.a + (b.a - a.a) * t)};
}

Rgba shade(Rgba c, float k) { return {clampByte(c.r * k), clampByte(c.g * k), clampByte(c.b * k), c.a}; }

Rgba withAlpha(Rgba c, uint8_t a) { return {c.r, c.g, c.b, a}; }

float hashNoise(int x, int y, uint32_t seed)
{
    // Unsigned arithmetic wraps, so the value depends only on x, y and seed. The low 24 bits
    // divided by their maximum give 0..1, with both ends possible.
    uint32_t h =
        static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return static_cast<float>(h & 0xFFFFFF) / static_cast<float>(0xFFFFFF);
}

// Negative sizes give an empty picture. Each pixel takes 4 bytes, r g b a, row after row.
Canvas::Canvas(int width, int height, Rgba fill)
    : m_width(std::max(width, 0)), m_height(std::max(height, 0)),
      m_pixels(static_cast<size_t>(m_width) * static_cast<size_t>(m_height) * 4)
{
    for (size_t i = 0; i < m_pixels.size(); i += 4) {
        m_pixels[i] = fill.r;
        m_pixels[i + 1] = fill.g;
        m_pixels[i + 2] = fill.b;
        m_pixels[i + 3] = fill.a;
    }
}

Rgba Canvas::pixel(int x, int y) const
{
    // Reads outside give clear black, which blend skips, and set drops writes outside, so every
    // drawing call may reach past the edges.
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return {0, 0, 0, 0};
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x)) * 4;
    return {m_pixels[i], m_pixels[i + 1], m_pixels[i + 2], m_pixels[i + 3]};
}

void Canvas::set(int x, int y, Rgba c)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x)) * 4;
    m_pixels[i] = c.r;
    m_pixels[i + 1] = c.g;
    m_pixels[i + 2] = c.b;
    m_pixels[i + 3] = c.a;
}

void Canvas::blend(int x, int y, Rgba c)
{
    // A clear colour changes nothing, and an opaque one replaces the pixel without float rounding.
    if (c.a == 0)
        return;
    if (c.a == 255) {
        set(x, y, c);
        return;
    }
    const Rgba d = pixel(x, y);
    const float sa = c.a / 255.0f;
    const float da = d.a / 255.0f;
    // Source-over with straight alpha: the output alpha is sa + da(1 - sa) and each channel is the
    // alpha-weighted mean divided by it. Example: red 200 at alpha 128 over opaque black gives
    // about 100 at alpha 255, while over a clear pixel it stays 200 at alpha 128.
    const float oa = sa + da * (1 - sa);
    if (oa <= 0)
        return;
    auto channel = [&](uint8_t s, uint8_t t) { return clampByte((s * sa + t * da * (1 - sa)) / oa); };
    set(x, y, {channel(c.r, d.r), channel(c.g, d.g), channel(c.b, d.b), clampByte(oa * 255)});
}

void Canvas::fillRect(int x0, int y0, int x1, int y1, Rgba c)
{
    for (int y = std::max(y0, 0); y < std::min(y1, m_height); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, m_width); ++x)
            blend(x, y, c);
}

void Canvas::fillEllipse(float cx, float cy, float rx, float ry, Rgba c)
{
    if (rx <= 0 || ry <= 0)
        return;
    const int y0 = static_cast<int>(std::floor(cy - ry));
    const int y1 = static_cast<int>(std::ceil(cy + ry));
    const int x0 = static_cast<int>(std::floor(cx - rx));
    const int x1 = static_cast<int>(std::ceil(cx + rx));
    // A pixel is drawn when its centre is inside. Centre (4, 4) with radius 1 covers pixels 3 and
    // 4 on each axis but not 5, whose centre is at 5.5.
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const float dx = (x + 0.5f - cx) / rx;
            const float dy = (y + 0.5f - cy) / ry;
            if (dx * dx + dy * dy <= 1.0f)
                blend(x, y, c);
        }
}

void Canvas::fillPolygon(std::span<const Pt> corners, Rgba c)
{
    if (corners.size() < 3)
        return;
    float top = corners[0].y, bottom = corners[0].y;
    for (const Pt& p : corners) {
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    std::vector<float> crossings;
    for (int y = std::max(static_cast<int>(std::floor(top)), 0);
         y <= std::min(static_cast<int>(std::ceil(bottom)), m_height - 1); ++y) {
        const float sy = y + 0.5f;
        crossings.clear();
        for (size_t i = 0; i < corners.size(); ++i) {
            const Pt a = corners[i];
            const Pt b = corners[(i + 1) % corners.size()];
            // The half-open test counts a corner lying on the scan line once and skips horizontal
            // edges, so b.y never equals a.y in the division.
            if ((a.y <= sy) != (b.y <= sy))
                crossings.push_back(a.x + (sy - a.y) * (b.x - a.x) / (b.y - a.y));
        }
        std::sort(crossings.begin(), crossings.end());
        // Sorted crossings pair into inside spans, and pixels whose centres fall between a pair
        // are filled: crossings 2.0 and 5.0 fill x = 2, 3 and 4.
        for (size_t i = 0; i + 1 < crossings.size(); i += 2)
            for (int x = static_cast<int>(std::ceil(crossings[i] - 0.5f));
                 x <= static_cast<int>(std::floor(crossings[i + 1] - 0.5f)); ++x)
                blend(x, y, c);
    }
}

void Canvas::verticalGradient(int x0, int y0, int x1, int y1, Rgba top, Rgba bottom)
{
    // Dividing by the height minus one lets the last row reach t = 1: rows 0..4 get 0, 0.25, 0.5,
    // 0.75 and 1, and a single row gets the top colour.
    const int span = std::max(y1 - y0 - 1, 1);
    for (int y = y0; y < y1; ++y)
        fillRect(x0, y, x1, y + 1, mix(top, bottom, static_cast<float>(y - y0) / span));
}

void Canvas::line(float x0, float y0, float x1, float y1, float thickness, Rgba c)
{
    const float length = std::hypot(x1 - x0, y1 - y0);
    const float r = thickness * 0.5f;
    // Each pixel once, so a translucent line does not darken where the
    // stamps overlap.
    const int bx0 = static_cast<int>(std::floor(std::min(x0, x1) - r));
    const int by0 = static_cast<int>(std::floor(std::min(y0, y1) - r));
    const int bx1 = static_cast<int>(std::ceil(std::max(x0, x1) + r));
    const int by1 = static_cast<int>(std::ceil(std::max(y0, y1) + r));
    for (int y = by0; y <= by1; ++y)
        for (int x = bx0; x <= bx1; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            // Projecting the pixel centre onto the segment, clamped to its ends, makes a capsule
            // with round caps, and a zero length gives a disc.
            float t = 0;
            if (length > 0)
                t = std::clamp(((px - x0) * (x1 - x0) + (py - y0) * (y1 - y0)) / (length * length), 0.0f,
                               1.0f);
            const float dx = px - (x0 + t * (x1 - x0));
            const float dy = py - (y0 + t * (y1 - y0));
            // The extra 0.25 keeps hairlines visible: at thickness 0, pixels whose centre is
            // within half a pixel of the segment are still drawn.
            if (dx * dx + dy * dy <= r * r + 0.25f)
                blend(x, y, c);
        }
}

void Canvas::grain(int x0, int y0, int x1, int y1, float amount, uint32_t seed)
{
    // The factor runs from 1 - amount to 1 + amount, so 0.1 scales colours by 0.9..1.1. Clear
    // pixels are skipped, and set leaves alpha as it was.
    for (int y = std::max(y0, 0); y < std::min(y1, m_height); ++y)
        for (int x = std::max(x0, 0); x < std::min(x1, m_width); ++x) {
            const Rgba p = pixel(x, y);
            if (p.a == 0)
                continue;
            set(x, y, shade(p, 1.0f + (hashNoise(x, y, seed) - 0.5f) * 2 * amount));
        }
}

void Canvas::paste(const Canvas& source, int x, int y)
{
    // Because each pixel is blended, clear source pixels leave this picture unchanged.
    for (int sy = 0; sy < source.height(); ++sy)
        for (int sx = 0; sx < source.width(); ++sx)
            blend(x + sx, y + sy, source.pixel(sx, sy));
}

Canvas Canvas::mirrored() const
{
    Canvas out(m_width, m_height);
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x)
            out.set(m_width - 1 - x, y, pixel(x, y));
    return out;
}

Canvas::Box Canvas::opaqueBox() const
{
    // The box starts inverted so that the first non-clear pixel sets all four sides. If there is
    // none, x1 stays at or below x0 and the empty box is returned.
    Box box{m_width, m_height, 0, 0};
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x)
            if (pixel(x, y).a != 0) {
                box.x0 = std::min(box.x0, x);
                box.y0 = std::min(box.y0, y);
                box.x1 = std::max(box.x1, x + 1);
                box.y1 = std::max(box.y1, y + 1);
            }
    if (box.x1 <= box.x0)
        return {};
    return box;
}

Canvas Canvas::crop(Box box) const
{
    // Parts of the box outside this picture come out clear.
    Canvas out(box.x1 - box.x0, box.y1 - box.y0);
    for (int y = box.y0; y < box.y1; ++y)
        for (int x = box.x0; x < box.x1; ++x)
            out.set(x - box.x0, y - box.y0, pixel(x, y));
    return out;
}

} // namespace gencontent
