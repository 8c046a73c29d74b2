// Texture creation, filtering and read-back over the current backend.
#include "render/GGGraphicsTexture.h"

#include "core/GGLog.h"
#include "render/GGGraphicsContext.h"
#include "render/GGImageDecoder.h"

#include <cstring>
#include <string_view>
#include <vector>

// The kind is kKindObject rather than kKindTexture2D, so isTexture2D is false for textures made
// here.
GGGraphicsTexture* GGGraphicsTexture::make() { return new GGGraphicsTexture(kKindObject); }

GGTexture2D* GGTexture2D::make() { return new GGTexture2D(); }

// Puts the texture into its empty state: with no backend texture the accessors report storage
// sizes 0, content scale 1 and format Other, and the image sizes are cleared here to match.
void GGGraphicsTexture::dropBackendTexture()
{
    m_texture.reset();
    m_imageWidth = 0;
    m_imageHeight = 0;
    m_contentScale = 1;
}

// Each creation path starts here, so a failed create never leaves old pixels showing under new
// sizes; the result is null when the backend gives no texture.
GGBackendTexture* GGGraphicsTexture::freshBackendTexture()
{
    dropBackendTexture();
    m_texture = graphicsContext().backend().createTexture();
    return m_texture.get();
}

// New textures take the engine's default filters through the overrides.
void GGGraphicsTexture::finishCreation(int32_t width, int32_t height)
{
    // Image sizes are set only after the backend create succeeded, so a failure leaves them at 0
    // from dropBackendTexture.
    m_imageWidth = width;
    m_imageHeight = height;
    const GGGraphicsContext& context = graphicsContext();
    // setFilter does nothing without m_texture, so this must come after the create.
    setFilter(context.defaultMinLinear(), context.defaultMagLinear());
}

bool GGGraphicsTexture::createPixels(GGPixelFormat format, const uint8_t* pixels, int32_t width,
                                     int32_t height)
{
    GGBackendTexture* texture = freshBackendTexture();
    // The backend texture is made before the size check, so bad sizes still drop any previous
    // texture: a failed call always leaves the texture empty.
    if (!texture || width <= 0 || height <= 0 || !texture->create(format, width, height, pixels)) {
        dropBackendTexture();
        return false;
    }
    finishCreation(width, height);
    return true;
}

bool GGGraphicsTexture::loadEncodedImage(const GGData* data, const char* name, float contentScale)
{
    // Dropped first so that every failure below, including a missing name or undecodable bytes,
    // leaves no previous image behind.
    dropBackendTexture();
    if (!data)
        return false;
    // A null name becomes an empty view, which decoderForName refuses because it is shorter than
    // four characters.
    const GGImageDecodeFunction decode = decoderForName(name ? std::string_view(name) : std::string_view());
    if (!decode) {
        logError("Unsupported image format: '%s'.", name ? name : "");
        return false;
    }
    const std::optional<GGDecodedImage> image = decode(data->span());
    if (!image) {
        logWarning("Image '%s' could not be decoded.", name);
        return false;
    }
    if (!createPixels(GGPixelFormat::RGBA8, image->pixels.data(), image->width, image->height))
        return false;
    // Set only after createPixels, whose fresh backend texture resets the content scale to 1.
    m_contentScale = contentScale;
    return true;
}

bool GGGraphicsTexture::createAlpha8(const uint8_t* pixels, int32_t width, int32_t height)
{
    return createPixels(GGPixelFormat::OneByte, pixels, width, height);
}

bool GGTexture2D::createRGBA8(const uint8_t* pixels, int32_t width, int32_t height)
{
    return createPixels(GGPixelFormat::RGBA8, pixels, width, height);
}

bool GGGraphicsTexture::createRenderTarget(GGPoint size, GGRenderTargetUse use, GGReadback readback)
{
    // Sizes are truncated toward zero, so 10.9 × 4.2 becomes 10 × 4.
    const auto width = static_cast<int32_t>(size.x);
    const auto height = static_cast<int32_t>(size.y);
    // This use makes an ordinary RGBA8 texture of width × height × 4 zero bytes (64 × 32 gives
    // 8192), not a backend render target, so resizeRenderTarget refuses it and requestReadback
    // ignores it.
    if (use == GGRenderTargetUse::Texture) {
        if (width <= 0 || height <= 0)
            return false;
        const std::vector<uint8_t> zeros(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
        return createPixels(GGPixelFormat::RGBA8, zeros.data(), width, height);
    }
    GGBackendTexture* texture = freshBackendTexture();
    if (!texture || width <= 0 || height <= 0 ||
        !texture->createRenderTarget(width, height, readback == GGReadback::Readable)) {
        dropBackendTexture();
        return false;
    }
    finishCreation(width, height);
    return true;
}

bool GGGraphicsTexture::resizeRenderTarget(GGPoint size)
{
    const auto width = static_cast<int32_t>(size.x);
    const auto height = static_cast<int32_t>(size.y);
    if (!m_texture || !m_texture->isRenderTarget() || width <= 0 || height <= 0)
        return false;
    // An equal size succeeds without calling the backend.
    if (width == m_texture->width() && height == m_texture->height())
        return true;
    // On backend failure the recorded image sizes keep their old values.
    if (!m_texture->resizeRenderTarget(width, height))
        return false;
    m_imageWidth = width;
    m_imageHeight = height;
    return true;
}

void GGGraphicsTexture::setFilter(bool minLinear, bool magLinear)
{
    if (!m_texture)
        return;
    const GGGraphicsSettings& settings = graphicsContext().settings();
    // Minification and magnification each pass through filterAfterOverride with their own debug
    // setting.
    m_texture->setFilter(GGGraphicsContext::filterAfterOverride(minLinear, settings.debugTextureMinFilter),
                         GGGraphicsContext::filterAfterOverride(magLinear, settings.debugTextureMagFilter));
}

void GGGraphicsTexture::requestReadback()
{
    // Only backend render targets take readback requests; any other texture ignores the call.
    if (m_texture && m_texture->isRenderTarget())
        m_texture->requestReadback();
}

GGData* GGGraphicsTexture::readPixels(int32_t level)
{
    // Each level halves both sides by shifting: 100 × 40 at level 3 is 12 × 5, and a side that
    // shifts to 0 (40 at level 6) returns null.
    if (!m_texture || m_texture->format() != GGPixelFormat::RGBA8 || level < 0 || level > 15)
        return nullptr;
    const int32_t width = m_texture->width() >> level;
    const int32_t height = m_texture->height() >> level;
    if (width <= 0 || height <= 0)
        return nullptr;
    GGData* data = dataWithLength(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    // Null when the allocation or the backend read fails; the buffer is width × height × 4 bytes.
    if (!data || !m_texture->readPixels(level, {data->mutableBytes(), static_cast<size_t>(data->length())}))
        return nullptr;
    return data;
}
