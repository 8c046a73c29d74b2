// The PNG encoder, through libspng.
#include "app/GGSDLAppScreenshot.h"

#include <spng.h>

#include <cstdlib>
#include <memory>

namespace {

struct SpngContextDeleter {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};

struct FreeDeleter {
    void operator()(void* buffer) const { std::free(buffer); }
};

} // namespace

std::optional<std::vector<uint8_t>> encodePNG(std::span<const uint8_t> pixels, int32_t width, int32_t height)
{
    // Needs exactly 4 bytes per pixel. For example, 1280 x 720 needs 3,686,400 bytes. The product
    // is taken in size_t, so large sizes cannot overflow int32.
    if (width <= 0 || height <= 0 ||
        pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
        return std::nullopt;
    // The deleter frees the context on every return below, failed or not.
    const std::unique_ptr<spng_ctx, SpngContextDeleter> context(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!context)
        return std::nullopt;
    // The encoder writes into its own memory buffer, which is fetched after finalizing.
    spng_set_option(context.get(), SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr header{};
    header.width = static_cast<uint32_t>(width);
    header.height = static_cast<uint32_t>(height);
    header.bit_depth = 8;
    header.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    if (spng_set_ihdr(context.get(), &header) != 0 ||
        spng_encode_image(context.get(), pixels.data(), pixels.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) !=
            0)
        return std::nullopt;
    size_t length = 0;
    int error = 0;
    // The caller owns libspng's buffer and frees it with free. Its bytes are copied out before
    // that happens.
    const std::unique_ptr<void, FreeDeleter> buffer(spng_get_png_buffer(context.get(), &length, &error));
    if (!buffer || error != 0)
        return std::nullopt;
    const auto* bytes = static_cast<const uint8_t*>(buffer.get());
    return std::vector<uint8_t>(bytes, bytes + length);
}
