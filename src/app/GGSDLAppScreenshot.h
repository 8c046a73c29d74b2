// The encoder behind screenshots: runs without a display write the last
// frame's window picture as a PNG file to show what the game drew.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The PNG file bytes of straight-alpha RGBA8 pixels, rows top-down; nothing
// when the size does not match the pixels or the encoder refuses them.
std::optional<std::vector<uint8_t>> encodePNG(std::span<const uint8_t> pixels, int32_t width, int32_t height);
