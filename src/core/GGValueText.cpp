// Scalar text forms. Points and rectangles are scanned by hand with the
// C library's float conversion because the binary reader converts one per
// value; the rules match scanf's: a "%g" skips leading blanks, a literal
// character must match exactly, and success counts the numbers read.
#include "core/GGValueText.h"

#include "core/GGFormat.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

float scanFloat(const char* text, const char** end)
{
    const char* p = text;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    const char* digits = p;
    int32_t value = 0;
    while (*p >= '0' && *p <= '9' && p - digits < 9)
        value = value * 10 + (*p++ - '0');
    // Anything that could continue a longer number (fraction, exponent, hex
    // prefix, more digits) goes to the full conversion.
    const bool continues = *p != 0 && std::strchr(".eExX0123456789", *p) != nullptr;
    if (p > digits && !continues) {
        *end = p;
        return negative ? -static_cast<float>(value) : static_cast<float>(value);
    }
    char* stop = nullptr;
    const float result = std::strtof(text, &stop);
    *end = stop;
    return result;
}

namespace {

// Walks a pattern in which 'g' stands for one float; returns how many floats
// were read before the first mismatch.
int scanFloats(const char* text, const char* pattern, float* values)
{
    int read = 0;
    for (const char* p = pattern; *p; ++p) {
        if (*p == 'g') {
            const char* end = nullptr;
            const float value = scanFloat(text, &end);
            if (end == text)
                return read;
            values[read++] = value;
            text = end;
        } else if (*text == *p) {
            ++text;
        } else {
            return read;
        }
    }
    return read;
}

} // namespace

bool scanPoint(const char* text, GGPoint* out)
{
    if (!text)
        return false;
    float values[2];
    if (scanFloats(text, text[0] == '(' ? "(g,g)" : "{g,g}", values) < 2)
        return false;
    *out = {values[0], values[1]};
    return true;
}

bool scanRect(const char* text, GGRect* out)
{
    if (!text)
        return false;
    float values[4];
    if (scanFloats(text, text[0] == '(' ? "((g,g),(g,g))" : "{{g,g},{g,g}}", values) < 4)
        return false;
    *out = {values[0], values[1], values[2], values[3]};
    return true;
}

bool scanColor(const char* text, GGColor* out)
{
    if (!text)
        return false;
    unsigned rgb = 0;
    if (std::sscanf(text, "#%06x", &rgb) == 1) {
        *out = {static_cast<float>((rgb >> 16) & 0xFF) / 255.0f,
                static_cast<float>((rgb >> 8) & 0xFF) / 255.0f, static_cast<float>(rgb & 0xFF) / 255.0f,
                1.0f};
        return true;
    }
    float values[4];
    if (scanFloats(text, "{g,g,g,g}", values) < 4)
        return false;
    *out = {values[0], values[1], values[2], values[3]};
    return true;
}

GGColor colorFromInt(uint32_t argb)
{
    return {static_cast<float>((argb >> 16) & 0xFF) / 255.0f, static_cast<float>((argb >> 8) & 0xFF) / 255.0f,
            static_cast<float>(argb & 0xFF) / 255.0f, static_cast<float>((argb >> 24) & 0xFF) / 255.0f};
}

void appendPointText(std::string& out, GGPoint point)
{
    formatAppend(out, "(%g,%g)", static_cast<double>(point.x), static_cast<double>(point.y));
}

void appendRectText(std::string& out, GGRect rect)
{
    formatAppend(out, "((%g,%g),(%g,%g))", static_cast<double>(rect.x0), static_cast<double>(rect.y0),
                 static_cast<double>(rect.x1), static_cast<double>(rect.y1));
}
