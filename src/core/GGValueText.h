// Scalar values as text: points, rectangles and colours, read with the same
// rules the C library's "%g" scanning uses, and written with "%g".
#pragma once

#include "core/GGGeometry.h"

#include <cstdint>
#include <string>

// The C library's text-to-float conversion (leading blanks skipped, *end set
// past what was read, or to text when nothing was), with a quick path for
// plain integers, the common case in data files.
float scanFloat(const char* text, const char** end);

// "(%g,%g)" when the text starts with "(", otherwise "{%g,%g}"; true only
// when both numbers were read.
bool scanPoint(const char* text, GGPoint* out);
// "((%g,%g),(%g,%g))" when the text starts with "(", otherwise
// "{{%g,%g},{%g,%g}}"; true only when all four numbers were read.
bool scanRect(const char* text, GGRect* out);
// "#%06x" gives (r, g, b, 1); "{%g,%g,%g,%g}" gives (r, g, b, a).
bool scanColor(const char* text, GGColor* out);
// 0xAARRGGBB, each channel divided by 255.
GGColor colorFromInt(uint32_t argb);

void appendPointText(std::string& out, GGPoint point);
void appendRectText(std::string& out, GGRect rect);
