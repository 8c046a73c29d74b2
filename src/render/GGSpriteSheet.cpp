// Sheet loading, the sheet cache and the frame lookups. The PNG is loaded
// first, so a sheet without its picture is refused before its JSON is read.
#include "render/GGSpriteSheet.h"

#include "core/GGArchive.h"
#include "core/GGData.h"
#include "core/GGJson.h"
#include "core/GGLog.h"
#include "core/GGString.h"
#include "render/GGImage.h"
#include "render/GGRenderState.h"

#include <cmath>
#include <string>

namespace {

// Names beyond the base sheet: NAME0 to NAME9.
constexpr int kContinuationSheets = 10;

// Makes the cache on first use, so the lookups work before anything sets it up and again after
// resetRenderState has cleared the handle.
GGDictionary& sheetCache()
{
    if (!g_sheetCache)
        g_sheetCache = GGRef<GGDictionary>::adopt(GGDictionary::make());
    return *g_sheetCache;
}

// The parsed description file, or null when it is absent or unreadable.
// Absent content is not asked for, since with archives open a failed load
// is an error report.
GGObject* readDescriptionFile(const GGString* sheetName)
{
    const GGString* fileName = stringWithFormat("%@.json", sheetName);
    if (!contentExists(fileName->text()))
        return nullptr;
    const GGData* data = loadFile(fileName->text());
    // A file that exists but does not load or parse also gives null, which readSheetDescription
    // then reports as not found.
    return data ? parseData(data, nullptr) : nullptr;
}

// Copies the name's bytes and appends the suffix: "ui" and ".png" give "ui.png".
GGString* withSuffix(const GGString* name, std::string_view suffix)
{
    std::string text(name->view());
    text += suffix;
    return stringWithBytes(text.data(), static_cast<int32_t>(text.size()));
}

// The frame for a request: the current language's variant of an "_en"
// name, else the name, else the name with ".png".
GGSpriteSheetFrame* lookUpFrame(const GGSpriteSheet* sheet, const GGString* frameName)
{
    const std::string_view name = frameName->view();
    const GGString* language = currentLanguage();
    // For "title_en" with language "fr", dropping the last two bytes keeps "title_" and appending
    // the code gives "title_fr"; without such a frame the plain name is tried next.
    if (language && name.size() > 2 && name.ends_with("_en")) {
        std::string localised(name.substr(0, name.size() - 2));
        localised += language->view();
        if (GGSpriteSheetFrame* frame = sheet->frameNamed(localised))
            return frame;
    }
    if (GGSpriteSheetFrame* frame = sheet->frameNamed(name))
        return frame;
    // Last try: "hero" finds a frame keyed "hero.png".
    return sheet->frameNamed(std::string(name) + ".png");
}

void logMissingFrame(const GGString* frameName, const GGSpriteSheet* sheet)
{
    // Names the sheet by its image name (NAME.png), not by the bare sheet name.
    logError("Image %s does not exist in SpriteSheet %s.", frameName->text(), sheet->imageName()->text());
}

} // namespace

// Takes the description's frames by move, so the description passed in no longer holds them.
GGSpriteSheet::GGSpriteSheet(GGString* imageName, GGImage* sheetImage, GGSheetDescription&& description)
    : m_imageName(imageName), m_sheetImage(sheetImage), m_frames(std::move(description.frames)),
      m_layout(description.layout)
{
}

GGSpriteSheetFrame* GGSpriteSheet::frameNamed(std::string_view name) const
{
    // The frames dictionary comes from readSheetDescription, which stores only GGSpriteSheetFrame
    // values; an unknown name gives null.
    return static_cast<GGSpriteSheetFrame*>(m_frames->objectFor(name));
}

GGSpriteSheet* spriteSheetNamed(GGString* name, GGSheetMessages messages)
{
    if (!name)
        return nullptr;
    // A hit returns with no loading or message. A failed load is not cached, so each later request
    // tries the files again and logs again when Logged.
    if (GGObject* cached = sheetCache().objectFor(name))
        return static_cast<GGSpriteSheet*>(cached);
    const bool logged = messages == GGSheetMessages::Logged;
    GGString* imageName = withSuffix(name, ".png");
    // The PNG comes first, so a sheet without its picture is refused before the JSON is opened.
    GGImage* sheetImage = GGImage::imageNamed(imageName);
    if (!sheetImage) {
        if (logged)
            logError("SpriteSheet image %s can't be found.", imageName->text());
        return nullptr;
    }
    std::optional<GGSheetDescription> description =
        readSheetDescription(readDescriptionFile(name), name, messages);
    if (!description)
        return nullptr;
    auto* sheet = new GGSpriteSheet(imageName, sheetImage, std::move(*description));
    // The sheet made here goes to the cache, and the pointer returned is the cache's;
    // clearSpriteSheetCache can release it.
    sheetCache().setObjectOwned(name, sheet);
    return sheet;
}

void clearSpriteSheetCache()
{
    // Does not create the cache just to empty it.
    if (g_sheetCache)
        g_sheetCache->removeAll();
}

// 0 when the cache was never made.
int32_t spriteSheetCacheCount() { return g_sheetCache ? g_sheetCache->count() : 0; }

GGImage* imageForFrame(GGSpriteSheet* sheet, GGString* frameName, GGSheetMessages messages)
{
    // A null sheet or frame name gives null with no message.
    if (!sheet || !frameName)
        return nullptr;
    const GGSpriteSheetFrame* frame = lookUpFrame(sheet, frameName);
    if (!frame) {
        GGString* fileName = withSuffix(frameName, ".png");
        if (contentExists(fileName->text())) {
            GGImage* image = GGImage::imageNamed(fileName);
            // The standalone PNG gets anchor 1; if the file exists but fails to load, null comes
            // back without the missing-frame message.
            if (image)
                image->setAnchorBoth(1);
            return image;
        }
        // The message comes only when neither a frame nor a file was found.
        if (messages == GGSheetMessages::Logged)
            logMissingFrame(frameName, sheet);
        return nullptr;
    }
    // A new image of the sheet's texture per call, narrowed to this frame's geometry, so callers
    // never share one.
    GGImage* image = GGImage::imageNamed(sheet->sheetImage()->textureName());
    if (image)
        image->showSheetFrame(frameName, frame->geometry());
    return image;
}

std::optional<GGFrameArea> frameRect(const GGSpriteSheet* sheet, const GGString* frameName)
{
    // Unlike imageForFrame there is no language or ".png" fallback here, and the miss is always
    // logged; sheet and frameName must not be null.
    const GGSpriteSheetFrame* frame = sheet->frameNamed(frameName->view());
    if (!frame) {
        logMissingFrame(frameName, sheet);
        return std::nullopt;
    }
    const GGRect& rect = frame->textureRect();
    // A textureRect of {10, 20, 42, 68} gives origin (10, 20) and size (32, 48); fabs keeps the
    // size positive if the corners are reversed.
    return GGFrameArea{.origin = {rect.x0, rect.y0},
                       .size = {std::fabs(rect.x1 - rect.x0), std::fabs(rect.y1 - rect.y0)}};
}

bool sheetHasFrame(const char* sheetName, const char* frameName)
{
    if (!sheetName || !frameName)
        return false;
    // Quiet, so asking about a missing sheet logs nothing, but a sheet that loads stays in the
    // cache afterwards.
    const GGSpriteSheet* sheet = spriteSheetNamed(stringWithText(sheetName), GGSheetMessages::Quiet);
    return sheet && sheet->frameNamed(frameName);
}

GGImage* findSheetImage(GGString* sheetName, GGString* frameName, GGSheetMessages messages)
{
    if (!sheetName || !frameName)
        return nullptr;
    const std::string_view request = frameName->view();
    // "ui:button" gives sheet "ui" and frame "button"; in "ui:button:big" everything after the
    // second colon is dropped. The caller's sheetName is replaced.
    if (const size_t colon = request.find(':'); colon != std::string_view::npos) {
        const std::string_view rest = request.substr(colon + 1);
        const std::string_view frame = rest.substr(0, rest.find(':'));
        sheetName = stringWithBytes(request.data(), static_cast<int32_t>(colon));
        frameName = stringWithBytes(frame.data(), static_cast<int32_t>(frame.size()));
    }
    // Once the base sheet loads, its continuation sheets are never searched, even when the frame
    // is missing from it.
    if (GGSpriteSheet* sheet = spriteSheetNamed(sheetName, GGSheetMessages::Quiet))
        return imageForFrame(sheet, frameName, messages);
    // For a missing "items", items0, items1 and so on are tried; the first that fails to load ends
    // the search with a logged message. Frames are looked up quietly here, so a frame absent from
    // every sheet gives null without a missing-frame message.
    for (int i = 0; i < kContinuationSheets; ++i) {
        GGSpriteSheet* sheet =
            spriteSheetNamed(stringWithFormat("%@%i", sheetName, i), GGSheetMessages::Logged);
        if (!sheet)
            break;
        if (GGImage* image = imageForFrame(sheet, frameName, GGSheetMessages::Quiet))
            return image;
    }
    return nullptr;
}
