// libFuzzer target for the image decoders: each input is decoded as a PNG
// and as a JPEG. A decoded image must stay within the side limit and carry
// exactly four bytes per pixel; anything else is refused without a crash.
#include "render/GGImageDecoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>

namespace {

void checkImage(const std::optional<GGDecodedImage>& image, const char* decoder)
{
    if (!image)
        return;
    const bool sidesFit = image->width > 0 && image->height > 0 && image->width <= kMaxImageSide &&
                          image->height <= kMaxImageSide;
    if (!sidesFit || image->pixels.size() != static_cast<size_t>(image->width) * image->height * 4) {
        std::fprintf(stderr, "%s decoder: %d x %d image with %zu bytes\n", decoder, image->width,
                     image->height, image->pixels.size());
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> bytes(data, size);
    checkImage(decodePNG(bytes), "PNG");
    checkImage(decodeJPEG(bytes), "JPEG");
    return 0;
}
