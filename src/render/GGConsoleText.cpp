// The console's fonts and sprites as render objects, and its drawing. A
// console sprite holds a left-anchored text sprite; the console keeps lines
// white, and drawing tints a line's sprite by its level, laying it out again
// only when that colour changes.
#include "render/GGConsoleText.h"

#include "core/GGDebugConsole.h"
#include "core/GGLog.h"
#include "core/GGString.h"
#include "render/GGBitmapFont.h"
#include "render/GGFontCache.h"
#include "render/GGGraphicsContext.h"
#include "render/GGGraphicsRenderer.h"
#include "render/GGTextSprite.h"

#include <algorithm>

namespace {

// Black at three-quarters opacity, behind the lines.
constexpr GGColor kPanelColour{0, 0, 0, 0.75f};
constexpr GGColor kPlainColour{1, 1, 1, 1};
constexpr float kMargin = 4;

// Every sprite the console holds is one of these, which is what lets drawConsole cast its line and
// input sprites to this type.
class ConsoleSprite final : public GGConsoleTextSprite {
  public:
    explicit ConsoleSprite(GGTextSprite* sprite) : m_sprite(GGRef<GGTextSprite>::retain(sprite)) {}
    const char* className() const override { return "GGConsoleTextSprite"; }

    void setText(const GGString* text) override { m_sprite->setTextCopy(text); }

    void drawAt(GGPoint position, const GGColor& colour)
    {
        const GGColor current = m_sprite->getColor();
        // An exact comparison of each channel; an unchanged colour skips setColor.
        if (current.r != colour.r || current.g != colour.g || current.b != colour.b || current.a != colour.a)
            m_sprite->setColor(colour);
        m_sprite->drawAt(position);
    }

  private:
    GGRef<GGTextSprite> m_sprite;
};

class ConsoleFont final : public GGConsoleFont {
  public:
    explicit ConsoleFont(GGBitmapFont* font) : m_font(GGRef<GGBitmapFont>::retain(font)) {}
    const char* className() const override { return "GGConsoleFont"; }

    GGConsoleTextSprite* makeTextSprite(const GGString* text, GGColor colour) override
    {
        // Made centred and then marked left-anchored, so drawAt's x gives the line's left edge at
        // the margin.
        GGTextSprite* sprite = GGTextSprite::make(m_font.get(), nullptr, kTextCentred);
        sprite->setFlags(kTextLeftAnchored);
        sprite->setTextCopy(text);
        sprite->setColor(colour);
        return autorelease(new ConsoleSprite(sprite));
    }

  private:
    GGRef<GGBitmapFont> m_font;
};

GGConsoleFont* loadConsoleFont(const char* name, int size)
{
    // Fetched through the font cache with style 0, so the "Can't open" warnings are not silenced;
    // null when the font does not load.
    GGBitmapFont* font = trueTypeFontNamed(stringWithText(name), size, 0);
    return font ? autorelease(new ConsoleFont(font)) : nullptr;
}

GGColor levelColour(const GGDebugConsole& console, int level)
{
    switch (level) {
    case kConsoleError: return console.errorColour();
    case kConsoleWarning: return console.warningColour();
    // Any level other than error and warning is drawn white.
    default: return kPlainColour;
    }
}

} // namespace

void installConsoleFontHooks() { setConsoleFontHooks({.loadFont = loadConsoleFont}); }

void drawConsole(const GGDebugConsole& console, float screenWidth, float screenHeight)
{
    // Nothing at all, not even the panel, without a font or with a size of zero or less.
    if (!console.font() || console.fontSize() <= 0)
        return;
    const auto lineHeight = static_cast<float>(console.fontSize());
    const int32_t lineCount = console.lines()->count();
    const int32_t spriteCount = console.lineSprites()->count();
    // The sprites belong to the newest lines: sprite k shows line
    // lineCount - spriteCount + k.
    const int32_t firstWithSprite = lineCount - spriteCount;
    // Visible lines run from the scroll position, but never before the first line that has a
    // sprite, up to maxLines lines, and no further than the last line. With 50 lines, 20 sprites,
    // scroll 25 and maxLines 10: first = max(25, 30) = 30 and last = min(50, 35) = 35.
    const int32_t first = std::max(console.scrollPosition(), firstWithSprite);
    const int32_t last = std::min(lineCount, console.scrollPosition() + console.maxLines());
    // One row more than the visible lines, for the command line. In the example that is 6 rows,
    // and an empty range still gets the 1 row.
    const int32_t rows = std::max(0, last - first) + 1;
    if (hasGraphicsContext()) {
        // The panel's lower edge lies (rows + 0.5) line heights below the top: 6 rows at 16 units
        // reach 104 below it.
        graphicsContext().renderer().fillSolidRect(
            {0, screenHeight - (static_cast<float>(rows) + 0.5f) * lineHeight, screenWidth, screenHeight},
            kPanelColour);
    }
    // The first row's centre is half a line below the top; y is up, so each later row subtracts a
    // line height.
    float y = screenHeight - lineHeight / 2;
    int32_t index = firstWithSprite;
    // The ++index sits in the loop header, so skipped nodes still advance it and index always
    // stays equal to the line that node shows.
    for (const GGListNode* node = console.lineSprites()->first(); node; node = node->next, ++index) {
        // Nodes without an element are skipped and take no row.
        if (index < first || index >= last || !node->element)
            continue;
        const auto* line = static_cast<const ConsoleLine*>(console.lines()->objectAt(index));
        static_cast<ConsoleSprite*>(node->element.get())
            ->drawAt({kMargin, y}, levelColour(console, line->level()));
        y -= lineHeight;
    }
    if (auto* input = static_cast<ConsoleSprite*>(console.inputSprite()))
        input->drawAt({kMargin, y}, {1, 0, 0, 1});
}
