// Plain geometry records shared by the whole engine: points (also sizes),
// rectangles (four floats in text order) and colours (0..1 per channel).
#pragma once

struct GGPoint {
    float x = 0;
    float y = 0;
    bool operator==(const GGPoint&) const = default;
};

struct GGRect {
    float x0 = 0;
    float y0 = 0;
    float x1 = 0;
    float y1 = 0;
    bool operator==(const GGRect&) const = default;
};

struct GGColor {
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 1;
    bool operator==(const GGColor&) const = default;
};
