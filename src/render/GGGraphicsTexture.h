// Textures: decoded from PNG or JPEG bytes, built from pixels, or used as
// render targets and read back. GGTexture2D adds the use count and last-use
// time the texture manager keeps in it.
#pragma once

#include "core/GGData.h"
#include "core/GGGeometry.h"
#include "core/GGObject.h"
#include "render/GGGraphicsBackend.h"

#include <cstdint>
#include <memory>

enum class GGRenderTargetUse { Texture, RenderTarget };
enum class GGReadback { NotReadable, Readable };

class GGGraphicsTexture : public GGObject {
  public:
    // A fresh +1 texture without a backend texture.
    static GGGraphicsTexture* make();

    const char* className() const override { return "GGGraphicsTexture"; }

    // Decodes the file bytes by the name's last four characters (".png" or
    // ".jpg"); any other name logs "Unsupported image format: '%s'." and
    // leaves the texture empty. No data fails without a message.
    [[nodiscard]] bool loadEncodedImage(const GGData* data, const char* name, float contentScale);
    // One byte per pixel, pitch = width; pixels may be null.
    [[nodiscard]] bool createAlpha8(const uint8_t* pixels, int32_t width, int32_t height);
    // A render target of the size (readable when asked), or, for
    // GGRenderTargetUse::Texture, an RGBA8 texture of zero bytes.
    [[nodiscard]] bool createRenderTarget(GGPoint size, GGRenderTargetUse use, GGReadback readback);
    [[nodiscard]] bool resizeRenderTarget(GGPoint size);
    // The caller's choice, subject to the debug filter overrides.
    void setFilter(bool minLinear, bool magLinear);
    void requestReadback();
    // A new autoreleased GGData with the RGBA8 pixels of the level (rows in
    // storage order, see rowsBottomUp), or null when the texture is not
    // RGBA8, is empty or has no pixels.
    GGData* readPixels(int32_t level);

    int32_t imageWidth() const { return m_imageWidth; }
    int32_t imageHeight() const { return m_imageHeight; }
    int32_t storageWidth() const { return m_texture ? m_texture->width() : 0; }
    int32_t storageHeight() const { return m_texture ? m_texture->height() : 0; }
    float contentScale() const { return m_texture ? m_contentScale : 1.0f; }
    GGPixelFormat pixelFormat() const { return m_texture ? m_texture->format() : GGPixelFormat::Other; }
    int64_t pixelCount() const { return static_cast<int64_t>(storageWidth()) * storageHeight(); }
    // Decoded pixels carry straight alpha, so no texture asks for a
    // premultiplied tint.
    bool premultipliedTint() const { return false; }
    bool rowsBottomUp() const
    {
        return m_texture && m_texture->isRenderTarget() && m_texture->rowsBottomUp();
    }

    GGBackendTexture* backendTexture() const { return m_texture.get(); }

  protected:
    explicit GGGraphicsTexture(int32_t kind) : GGObject(kind) {}
    void dropBackendTexture();
    // Drops the previous backend texture and makes a new, empty one.
    GGBackendTexture* freshBackendTexture();
    bool createPixels(GGPixelFormat format, const uint8_t* pixels, int32_t width, int32_t height);

  private:
    void finishCreation(int32_t width, int32_t height);

    std::unique_ptr<GGBackendTexture> m_texture;
    int32_t m_imageWidth = 0;
    int32_t m_imageHeight = 0;
    float m_contentScale = 1;
};

class GGTexture2D final : public GGGraphicsTexture {
  public:
    static GGTexture2D* make();

    const char* className() const override { return "GGTexture2D"; }

    // Four bytes per pixel (r, g, b, a), pitch = width × 4.
    [[nodiscard]] bool createRGBA8(const uint8_t* pixels, int32_t width, int32_t height);

    int32_t useCount() const { return m_useCount; }
    void setUseCount(int32_t count) { m_useCount = count; }
    float lastUseTime() const { return m_lastUseTime; }
    void setLastUseTime(float seconds) { m_lastUseTime = seconds; }

  private:
    GGTexture2D() : GGGraphicsTexture(kKindTexture2D) {}

    int32_t m_useCount = 0;
    float m_lastUseTime = 0;
};

inline bool isTexture2D(const GGObject* obj) { return obj && obj->baseKind() == kKindTexture2D; }
