// One frame of a sprite sheet and the reader of a sheet's JSON description:
// which of the four exporter layouts it uses and where each frame lies.
// Needs no texture, so the description can be checked on its own (the fuzz
// target and tools do); GGSpriteSheet.h adds the PNG and the lookups.
#pragma once

#include "core/GGDictionary.h"
#include "core/GGGeometry.h"
#include "core/GGObject.h"
#include "core/GGRef.h"

#include <cstdint>
#include <optional>

class GGString;

// Layout numbers of sheet descriptions. Anything else found in "format" (or
// 0, when nothing identifies the exporter) is refused once a frame is read.
enum GGSheetLayout : int32_t {
    kSheetLayoutUnknown = 0,
    kSheetLayoutTextRects = 2,
    kSheetLayoutCocos = 3,
    kSheetLayoutHash = 4,
    kSheetLayoutAseprite = 5,
};

// Pixel units. The texture rect's y0 is its top row; the offset is measured
// from the left and from the bottom of the untrimmed source.
struct GGSheetFrameGeometry {
    GGRect textureRect;
    GGPoint offset;
    GGPoint sourceSize;
    // As the file states it; all 0 for the cocos layout.
    GGRect trimmedRect;
};

class GGSpriteSheetFrame final : public GGObject {
  public:
    // A fresh +1 frame.
    static GGSpriteSheetFrame* make(const GGSheetFrameGeometry& geometry);

    const char* className() const override { return "GGSpriteSheetFrame"; }

    const GGSheetFrameGeometry& geometry() const { return m_geometry; }
    const GGRect& textureRect() const { return m_geometry.textureRect; }

  private:
    explicit GGSpriteSheetFrame(const GGSheetFrameGeometry& geometry) : m_geometry(geometry) {}

    GGSheetFrameGeometry m_geometry;
};

// The layout a sheet's meta object asks for: its "format", or, without one,
// 4 for "version" 1.0, 5 for an Aseprite export, else 0.
int32_t sheetLayoutFor(const GGDictionary* meta);

// The frame's fields as the layout places them; nothing for a layout other
// than 2 to 5. A frame value that is not an object reads as all zeros.
std::optional<GGSheetFrameGeometry> readSheetFrame(int32_t layout, const GGObject* frameValue);

enum class GGSheetMessages { Logged, Quiet };

struct GGSheetDescription {
    int32_t layout = kSheetLayoutUnknown;
    // Frame name to GGSpriteSheetFrame.
    GGRef<GGDictionary> frames;
};

// Reads the parsed JSON of sheet sheetName. A top level that is not an
// object, a missing meta or frames object, or a frame of an unknown layout
// is reported (the layout one even when quiet) and gives nothing.
std::optional<GGSheetDescription> readSheetDescription(const GGObject* root, const GGString* sheetName,
                                                       GGSheetMessages messages);
