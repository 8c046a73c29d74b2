// Writing what the generator makes: PNG pictures, JSON and text files, WAV
// sounds. Each returns false after printing why on standard error.
#pragma once

#include "Canvas.h"

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

namespace gencontent {

bool writePng(const std::filesystem::path& path, const Canvas& canvas);
bool writeText(const std::filesystem::path& path, std::string_view text);
// 16-bit mono PCM; samples are clamped to -1..1.
bool writeWav(const std::filesystem::path& path, std::span<const float> samples, int sampleRate);

} // namespace gencontent
