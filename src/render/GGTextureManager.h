// The texture cache: one GGTexture2D per file name, shared by every image
// that shows it. Each texture carries its use count; the last release
// removes it, and the next acquire loads the file again.
#pragma once

#include "core/GGDictionary.h"
#include "core/GGObject.h"
#include "core/GGRef.h"

#include <cstdint>

class GGData;
class GGString;
class GGTexture2D;

class GGTextureManager final : public GGObject {
  public:
    const char* className() const override { return "GGTextureManager"; }

    // The entry for the name with its count raised, or a texture decoded
    // from the file (its best scale variant, language variant and archive
    // entry) with a count of 1. Null when there is no such file or it does
    // not decode.
    GGTexture2D* acquireTexture(const GGString* name);
    // As acquireTexture, but a new entry is decoded from the given bytes at
    // content scale 1.
    GGTexture2D* acquireTextureWithData(const GGString* name, const GGData* data);
    // Lowers the count; below 1 the entry goes. Unknown names are ignored.
    void releaseTexture(const GGString* name);

    // The entry without touching its count, or null.
    GGTexture2D* textureNamed(const GGString* name) const;
    int32_t textureCount() const { return m_textures->count(); }

  private:
    friend GGTextureManager& textureManager();
    GGTextureManager() = default;

    GGTexture2D* existing(const GGString* name) const;
    // The entry with its count raised, or null.
    GGTexture2D* addUse(const GGString* name);
    // A new entry with a count of 1, or null when the bytes do not decode.
    GGTexture2D* decodeAndStore(const GGString* name, const GGData* data, float contentScale);

    GGRef<GGDictionary> m_textures = GGRef<GGDictionary>::adopt(GGDictionary::make());
};

// The process-wide cache, made on first use.
GGTextureManager& textureManager();
// Drops the cache and every texture it holds (shutdown and tests).
void destroyTextureManager();
