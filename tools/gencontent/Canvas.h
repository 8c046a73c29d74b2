// An RGBA8 picture in memory with the few drawing operations the content
// generator paints with: rectangles, ellipses, polygons, gradients, lines and
// pasting one picture onto another, all blended source-over. Rows run top
// to bottom, as in the PNG files it becomes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace gencontent {

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

struct Pt {
    float x = 0, y = 0;
};

// Mixes two colours, t = 0 gives a, t = 1 gives b.
Rgba mix(Rgba a, Rgba b, float t);
// Scales the colour channels by k (alpha unchanged), clamped to 0..255.
Rgba shade(Rgba c, float k);
Rgba withAlpha(Rgba c, uint8_t a);
// A repeatable pseudo-random number in 0..1 for a grid cell and a seed, so
// the same content is drawn on every run and every machine.
float hashNoise(int x, int y, uint32_t seed);

class Canvas {
  public:
    Canvas() = default;
    Canvas(int width, int height, Rgba fill = {0, 0, 0, 0});

    int width() const { return m_width; }
    int height() const { return m_height; }
    Rgba pixel(int x, int y) const;
    std::span<const uint8_t> bytes() const { return m_pixels; }

    void set(int x, int y, Rgba c);
    void blend(int x, int y, Rgba c);
    // Half-open on the right and bottom: [x0, x1) x [y0, y1).
    void fillRect(int x0, int y0, int x1, int y1, Rgba c);
    void fillEllipse(float cx, float cy, float rx, float ry, Rgba c);
    // Even-odd fill, sampled at pixel centres.
    void fillPolygon(std::span<const Pt> corners, Rgba c);
    void verticalGradient(int x0, int y0, int x1, int y1, Rgba top, Rgba bottom);
    void line(float x0, float y0, float x1, float y1, float thickness, Rgba c);
    // Darkens or lightens each pixel of the rectangle a little by noise, for
    // texture (stone, wood, water) without a pattern.
    void grain(int x0, int y0, int x1, int y1, float amount, uint32_t seed);
    void paste(const Canvas& source, int x, int y);
    Canvas mirrored() const;
    // The smallest rectangle holding every pixel that is not fully clear;
    // {0, 0, 0, 0} for an empty picture.
    struct Box {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    };
    Box opaqueBox() const;
    Canvas crop(Box box) const;

  private:
    int m_width = 0;
    int m_height = 0;
    std::vector<uint8_t> m_pixels;
};

} // namespace gencontent
