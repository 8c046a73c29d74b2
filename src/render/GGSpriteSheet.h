// Sprite sheets: a PNG of many frames with a JSON description, loaded once
// per scene into the sheet cache, and the lookups that turn a (sheet, frame)
// pair into a GGImage sharing the sheet's texture.
#pragma once

#include "core/GGDictionary.h"
#include "core/GGGeometry.h"
#include "core/GGObject.h"
#include "core/GGRef.h"
#include "render/GGSpriteSheetFrame.h"

#include <cstdint>
#include <optional>
#include <string_view>

class GGImage;
class GGString;

class GGSpriteSheet final : public GGObject {
  public:
    const char* className() const override { return "GGSpriteSheet"; }

    // The sheet name followed by ".png".
    GGString* imageName() const { return m_imageName.get(); }
    // An image of the whole PNG; it holds the texture the frames share.
    GGImage* sheetImage() const { return m_sheetImage.get(); }
    // Frame name to GGSpriteSheetFrame.
    GGDictionary* frames() const { return m_frames.get(); }
    int32_t layout() const { return m_layout; }
    GGSpriteSheetFrame* frameNamed(std::string_view name) const;

  private:
    friend GGSpriteSheet* spriteSheetNamed(GGString* name, GGSheetMessages messages);
    GGSpriteSheet(GGString* imageName, GGImage* sheetImage, GGSheetDescription&& description);

    GGRef<GGString> m_imageName;
    GGRef<GGImage> m_sheetImage;
    GGRef<GGDictionary> m_frames;
    int32_t m_layout;
};

// The cached sheet, or the sheet loaded from NAME.png and NAME.json and
// cached; null (and not cached) when it cannot be loaded. Quiet leaves out
// every message but the one for an unknown layout.
GGSpriteSheet* spriteSheetNamed(GGString* name, GGSheetMessages messages);
// Empties the sheet cache; the scene does it when it stops.
void clearSpriteSheetCache();
int32_t spriteSheetCacheCount();

// A new autoreleased image of the frame, or null. A name ending in "_en"
// is first tried with the current language's code, a missing name with
// ".png" added, and last a PNG file of that name on its own.
GGImage* imageForFrame(GGSpriteSheet* sheet, GGString* frameName, GGSheetMessages messages);

// Where a frame lies in the sheet's PNG (y down).
struct GGFrameArea {
    GGPoint origin;
    GGPoint size;
};
// Nothing, after a message, when the sheet has no such frame.
std::optional<GGFrameArea> frameRect(const GGSpriteSheet* sheet, const GGString* frameName);

// Whether the sheet loads (quietly) and has the frame. A plain function so
// the script library's asset check can be pointed at it.
bool sheetHasFrame(const char* sheetName, const char* frameName);

// The image most callers ask for: "sheet:frame" in the frame name names
// another sheet; a sheet that does not exist is looked for in its numbered
// continuation sheets NAME0 to NAME9, up to the first one missing.
GGImage* findSheetImage(GGString* sheetName, GGString* frameName, GGSheetMessages messages);
