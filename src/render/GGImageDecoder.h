// Decoding of PNG and JPEG file bytes into straight-alpha RGBA8 pixels, rows
// top-down. Both backends upload what these produce, so the null backend
// holds the same pixels the GPU would.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

struct GGDecodedImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;
};

// Each side is at most this many pixels, the largest texture the backends
// promise to hold.
constexpr int32_t kMaxImageSide = 16384;

using GGImageDecodeFunction = std::optional<GGDecodedImage> (*)(std::span<const uint8_t> bytes);

std::optional<GGDecodedImage> decodePNG(std::span<const uint8_t> bytes);
std::optional<GGDecodedImage> decodeJPEG(std::span<const uint8_t> bytes);

// The decoder for a file name, picked by its last four characters
// (case-sensitive), or null.
GGImageDecodeFunction decoderForName(std::string_view name);
