// libFuzzer target for bitmap font control files (".fnt" text). Each input
// is read as the loader reads it; a control that reads becomes a font
// without a page, and a few texts are laid out with it, so glyph and
// kerning values from the file (negative sizes, huge offsets, duplicate
// ids) reach the layout arithmetic too.
#include "FuzzRuntime.h"

#include "core/GGString.h"
#include "render/GGBitmapFont.h"
#include "render/GGFontControl.h"
#include "render/GGTextLayout.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startQuietFuzzRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GGPoolScope pool;
    std::optional<GGFontControl> control =
        parseFontControl(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!control)
        return 0;
    const GGBitmapFont* font =
        GGBitmapFont::makeWithControl(stringWithText("Fuzz"), std::move(*control), nullptr);
    constexpr std::string_view kTexts[] = {"The quick brown fox, \xE2\x80\x9Cjumps\xE2\x80\x9D\n\tover",
                                           "#{ff8000}AVAV#{} wa ta", "\xF0\x9F\x98\x80?x"};
    const int32_t stops[] = {16, 64};
    for (const std::string_view text : kTexts) {
        for (const uint32_t flags : {0u, 40u | kTextCentred, 1u | kTextRightAligned})
            layoutText(*font, text, {.flags = flags, .tabStops = stops, .color = {1, 1, 1, 1}});
    }
    return 0;
}
