// Building animated sprites from JSON: the engine's own "animations" array
// (room-file objects and costume files) and the two layouts the Aseprite
// editor exports, plus the process-wide cache of costume sprites.
#pragma once

#include "render/GGAnimatedSprite.h"
#include "render/GGSpriteSheetFrame.h"

#include <cstdint>

class GGArray;
class GGObject;
class GGString;

// Longest Aseprite tag taken, in frames; a longer (or backwards) range is
// refused with a warning and the file's other tags still load.
constexpr int64_t kMaxTagFrames = 10000;

// One animation per element of the array, in the engine layout. Loud: a
// frame image that cannot be found is reported and fails the whole load, as
// do a missing sheet and a layer without "frames". Autoreleased, or null.
GGAnimatedSprite* loadAnimations(const GGArray* animations, GGString* sheet, float defaultFps);

// Reads the JSON file and builds its animations in whichever layout it has.
// The sheet is the one given, else the file's "sheet" member. Frame images
// are looked up quietly: a missing one is an empty frame. Autoreleased, or
// null when the file does not load.
GGAnimatedSprite* loadCostumeFile(const char* fileName, GGString* sheet, float defaultFps);
// As loadCostumeFile, on a value tree already parsed; the file name is for
// messages only.
GGAnimatedSprite* costumeFromTree(const GGObject* root, const char* fileName, GGString* sheet,
                                  float defaultFps);

// The costume sprite of an entity: "NAME.json" at the costume rate, loaded
// once and kept in the cache for the rest of the run; each request notes
// the total time as its last use. Borrowed from the cache, or null.
GGAnimatedSprite* costumeNamed(GGString* costume);
void clearCostumeCache();
int32_t costumeCacheCount();
