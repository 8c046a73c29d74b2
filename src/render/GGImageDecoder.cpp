// PNG through libspng and JPEG through TurboJPEG. Every outside size is
// checked against the side limit before a buffer is allocated, and any
// decoder complaint, warnings included, refuses the whole image: a half
// decoded texture would show garbage the artist never sees in their tools.
#include "render/GGImageDecoder.h"

#include <spng.h>
#include <turbojpeg.h>

#include <array>
#include <memory>

namespace {

struct SpngFree {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
struct TurboFree {
    void operator()(void* handle) const { tjDestroy(handle); }
};

// Chunks beyond the image data (text, profiles) are capped so a hostile
// file cannot make the decoder cache gigabytes.
constexpr size_t kMaxChunkBytes = 16 * 1024 * 1024;

bool sizeAcceptable(int64_t width, int64_t height)
{
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide;
}

struct DecoderEntry {
    std::string_view suffix;
    GGImageDecodeFunction decode;
};

constexpr std::array kDecoders{
    DecoderEntry{".png", decodePNG},
    DecoderEntry{".jpg", decodeJPEG},
};

} // namespace

std::optional<GGDecodedImage> decodePNG(std::span<const uint8_t> bytes)
{
    const std::unique_ptr<spng_ctx, SpngFree> ctx(spng_ctx_new(0));
    if (!ctx || bytes.empty())
        return std::nullopt;
    spng_set_image_limits(ctx.get(), kMaxImageSide, kMaxImageSide);
    spng_set_chunk_limits(ctx.get(), kMaxChunkBytes, kMaxChunkBytes);
    if (spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size()) != 0)
        return std::nullopt;
    spng_ihdr header{};
    if (spng_get_ihdr(ctx.get(), &header) != 0 || !sizeAcceptable(header.width, header.height))
        return std::nullopt;
    size_t size = 0;
    if (spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size) != 0 ||
        size != static_cast<size_t>(header.width) * header.height * 4)
        return std::nullopt;
    GGDecodedImage image{static_cast<int32_t>(header.width), static_cast<int32_t>(header.height), {}};
    image.pixels.resize(size);
    if (spng_decode_image(ctx.get(), image.pixels.data(), size, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) != 0)
        return std::nullopt;
    return image;
}

std::optional<GGDecodedImage> decodeJPEG(std::span<const uint8_t> bytes)
{
    if (bytes.empty() || bytes.size() > static_cast<size_t>(UINT32_MAX >> 1))
        return std::nullopt;
    const std::unique_ptr<void, TurboFree> handle(tjInitDecompress());
    if (!handle)
        return std::nullopt;
    const auto length = static_cast<unsigned long>(bytes.size());
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colorspace = 0;
    if (tjDecompressHeader3(handle.get(), bytes.data(), length, &width, &height, &subsampling, &colorspace) !=
            0 ||
        !sizeAcceptable(width, height))
        return std::nullopt;
    GGDecodedImage image{width, height, {}};
    image.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    if (tjDecompress2(handle.get(), bytes.data(), length, image.pixels.data(), width, width * 4, height,
                      TJPF_RGBA, TJFLAG_STOPONWARNING) != 0)
        return std::nullopt;
    return image;
}

GGImageDecodeFunction decoderForName(std::string_view name)
{
    if (name.size() < 4)
        return nullptr;
    const std::string_view suffix = name.substr(name.size() - 4);
    for (const DecoderEntry& entry : kDecoders) {
        if (entry.suffix == suffix)
            return entry.decode;
    }
    return nullptr;
}
