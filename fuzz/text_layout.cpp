// libFuzzer target for text layout. A fixed monospaced font (printable
// ASCII, a few curly quotes missing on purpose, kerning on) lays out the
// input as UTF-8 text; the first four bytes pick the flags (wrap width and
// alignment), so markup, wrapping and replacement rules meet any text.
#include "FuzzRuntime.h"

#include "core/GGString.h"
#include "render/GGBitmapFont.h"
#include "render/GGFontControl.h"
#include "render/GGTextLayout.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

GGFontControl testControl()
{
    GGFontControl control{
        .size = 10, .lineHeight = 12, .base = 8, .glyphs = {}, .hasKerning = true, .kernings = {}};
    for (int32_t c = 32; c < 127; ++c) {
        control.glyphs.push_back({.codePoint = c,
                                  .x = (c % 16) * 8,
                                  .y = (c / 16) * 10,
                                  .width = c == 32 ? 0 : 7,
                                  .height = 10,
                                  .xoffset = c % 3 - 1,
                                  .yoffset = c % 4,
                                  .xadvance = 6 + c % 5,
                                  .imageData = {}});
    }
    control.kernings.push_back({.first = 'A', .second = 'V', .amount = -2});
    return control;
}

// Kept for the whole run: one font, made once.
GGBitmapFont* g_font = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startQuietFuzzRuntime();
    g_font = GGBitmapFont::makeWithControl(stringWithText("Fuzz"), testControl(), nullptr);
    retain(g_font);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint32_t flags = 0;
    if (size >= sizeof flags) {
        std::memcpy(&flags, data, sizeof flags);
        data += sizeof flags;
        size -= sizeof flags;
    }
    const int32_t stops[] = {20, 50, 90};
    const GGTextLayout layout =
        layoutText(*g_font, std::string_view(reinterpret_cast<const char*>(data), size),
                   {.flags = flags, .tabStops = stops, .color = {1, 1, 1, 1}});
    if (layout.lines.empty() || layout.height != static_cast<int32_t>(layout.lines.size()) * 12)
        __builtin_trap();
    for (const GGTextLine& line : layout.lines) {
        if (line.textBegin > line.textEnd || line.textEnd > size)
            __builtin_trap();
    }
    return 0;
}
