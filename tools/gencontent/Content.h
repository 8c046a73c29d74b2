// Everything the sample game's content build generates, written below one
// folder: SpriteSheets/ (sheets and costume files), Sounds/ (WAV files and
// bank.json) and Fonts/ (the bitmap font).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace gencontent {

struct WrittenFile {
    std::filesystem::path path; // relative to the output folder
    uintmax_t bytes = 0;
};

// Writes every file; false (with the reason on standard error) when one
// cannot be written. `written` receives the files in the order written.
bool generateContent(const std::filesystem::path& root, std::vector<WrittenFile>& written);

} // namespace gencontent
