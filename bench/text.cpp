// Text costs: layout per glyph with a bitmap font and with a TrueType font,
// building a TrueType atlas (code points 32 to 255 at 20 pixels, as a font
// is made), and submitting a laid-out text sprite's draw on the recording
// backend, per glyph.
#include "core/GGAutoreleasePool.h"
#include "core/GGRef.h"
#include "core/GGString.h"
#include "render/GGBitmapFont.h"
#include "render/GGFontCache.h"
#include "render/GGGraphicsContext.h"
#include "render/GGRenderState.h"
#include "render/GGTextLayout.h"
#include "render/GGTextSprite.h"
#include "render/TransformStack.h"
#include "render/backend/null/GGNullBackend.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

// Benchmarks that need this file check that it exists first and skip with an error when it is
// absent.
constexpr const char* kTrueTypeFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// About 1,000 characters of prose with a little markup and curly quotes,
// as a spoken line or a menu page would have.
std::string paragraph()
{
    std::string text;
    // Whole sentences are appended until the string holds at least 1000 bytes, so it always ends
    // on a complete sentence. The curly quotes are multi-byte sequences, so it holds fewer than
    // 1000 characters.
    while (text.size() < 1000) {
        text += "The lantern\xE2\x80\x99s light fell on the #{ffcc00}old map#{} and the keeper said, "
                "\xE2\x80\x9CWe leave at dawn.\xE2\x80\x9D ";
    }
    return text;
}

GGFontControl monoControl()
{
    // Glyphs for code points 32 to 255 sit in a 16-column grid of 16 by 19 cells: 'A' (65) is at x
    // = (65 % 16) * 16 = 16 and y = (65 / 16) * 19 = 76. Every glyph advances 10, and the space
    // has width 0.
    GGFontControl control{
        .size = 16, .lineHeight = 19, .base = 15, .glyphs = {}, .hasKerning = true, .kernings = {}};
    for (int32_t c = 32; c < 256; ++c) {
        control.glyphs.push_back({.codePoint = c,
                                  .x = (c % 16) * 16,
                                  .y = (c / 16) * 19,
                                  .width = c == 32 ? 0 : 9,
                                  .height = 14,
                                  .xoffset = 0,
                                  .yoffset = 2,
                                  .xadvance = 10,
                                  .imageData = {}});
    }
    // The one kerning pair, A then V by -1, gives layout with hasKerning set a pair to find.
    control.kernings.push_back({.first = 'A', .second = 'V', .amount = -1});
    return control;
}

void layoutWith(benchmark::State& state, const GGBitmapFont& font)
{
    const std::string text = paragraph();
    size_t glyphs = 0;
    for (auto _ : state) {
        const GGTextLayout layout =
            layoutText(font, text, {.flags = 400, .tabStops = {}, .color = {1, 1, 1, 1}});
        glyphs = layout.glyphs.size();
        benchmark::DoNotOptimize(layout.glyphs.data());
    }
    // The count is the last layout's glyph count times the iterations. kIsRate divides by the run
    // time and kInvert flips the result, so the counter reads as time per glyph.
    state.counters["glyph"] =
        benchmark::Counter(static_cast<double>(glyphs) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void layoutBitmap(benchmark::State& state)
{
    // The font pointer is used only while this scope is open.
    const GGPoolScope pool;
    GGBitmapFont* font = GGBitmapFont::makeWithControl(stringWithText("Mono"), monoControl(), nullptr);
    layoutWith(state, *font);
}
BENCHMARK(layoutBitmap)->Unit(benchmark::kMicrosecond);

void layoutTrueType(benchmark::State& state)
{
    // The check comes before createGraphicsContext, so a skipped run makes no context to reset.
    if (!std::filesystem::exists(kTrueTypeFile)) {
        state.SkipWithError("no TrueType file");
        return;
    }
    createGraphicsContext(GGBackendKind::Null);
    {
        // The inner braces end this scope before resetRenderState runs.
        const GGPoolScope pool;
        GGBitmapFont* font = trueTypeFontNamed(stringWithText(kTrueTypeFile), 20, 0);
        // prepareText is given the same paragraph before any timing. A false result skips the run
        // just as a null font does.
        if (font && font->prepareText(paragraph()))
            layoutWith(state, *font);
        else
            state.SkipWithError("the font did not build");
    }
    resetRenderState();
}
BENCHMARK(layoutTrueType)->Unit(benchmark::kMicrosecond);

void trueTypeAtlas20(benchmark::State& state)
{
    if (!std::filesystem::exists(kTrueTypeFile)) {
        state.SkipWithError("no TrueType file");
        return;
    }
    createGraphicsContext(GGBackendKind::Null);
    // The name is made once, outside the timed loop, and dropped before resetRenderState.
    GGRef<GGString> file = GGRef<GGString>::retain(stringWithText(kTrueTypeFile));
    for (auto _ : state) {
        // A scope per iteration means what each load puts in the pool goes at the end of that
        // iteration instead of piling up over the run.
        const GGPoolScope pool;
        GGBitmapFont* font = GGBitmapFont::loadTrueTypeFont(file.get(), 20, 0);
        if (!font) {
            state.SkipWithError("the font did not build");
            // No further iteration may run after SkipWithError, so the loop is left at once.
            break;
        }
        benchmark::DoNotOptimize(font);
    }
    file = nullptr;
    resetRenderState();
}
BENCHMARK(trueTypeAtlas20)->Unit(benchmark::kMillisecond);

void drawTextNull(benchmark::State& state)
{
    GGGraphicsContext& context = createGraphicsContext(GGBackendKind::Null);
    // The cast holds only because the context was created with the Null kind.
    auto& backend = static_cast<GGNullBackend&>(context.backend());
    {
        const GGPoolScope pool;
        GGBitmapFont* font = GGBitmapFont::makeWithControl(stringWithText("Mono"), monoControl(), nullptr);
        GGRef<GGTextSprite> sprite =
            GGRef<GGTextSprite>::retain(GGTextSprite::make(font, stringWithText(paragraph().c_str()), 400));
        for (auto _ : state) {
            // Each draw starts from a reset stack and the same 1280 by 720 projection, whatever
            // the last draw left.
            transformStack().reset();
            transformStack().setProjection(0, 0, 1280, 720);
            sprite->draw();
            // Clearing the recording is kept out of the timing, and it stops the recording from
            // growing across iterations.
            state.PauseTiming();
            backend.clearRecording();
            state.ResumeTiming();
        }
        // quadCount is used as the glyph count, so the counter reads as time per glyph, as in
        // layoutWith.
        state.counters["glyph"] = benchmark::Counter(
            static_cast<double>(sprite->quadCount()) * static_cast<double>(state.iterations()),
            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }
    resetRenderState();
}
BENCHMARK(drawTextNull)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
