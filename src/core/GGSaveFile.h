// Saved-game files: a header a slot list can show without reading further,
// the game's state in the value binary format, and a thumbnail picture, all
// under one checksum. A file that is damaged, truncated or not a save at all
// is refused with a reason a player or a test can read; the engine never
// loads or deletes such a file. Written with the atomic writer, so a kill in
// the middle of a save leaves the previous file whole (docs/saves.md).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The format version this build writes; it reads this one and older ones.
inline constexpr uint32_t kSaveFormatVersion = 1;

struct GGSaveHeader {
    uint32_t formatVersion = kSaveFormatVersion;
    // The engine build that wrote the file ("0.9 build 122").
    std::string engineBuild;
    // Which game wrote it: saves of another game are refused by the caller.
    std::string gameIdentity;
    // Seconds since 1970 when the save was taken.
    int64_t time = 0;
    // Seconds of play up to the save.
    double playTime = 0;
    std::string title;
    // The name of the room the game was in.
    std::string room;
};

struct GGSaveFile {
    GGSaveHeader header;
    // The state: a value tree in the value binary format.
    std::vector<uint8_t> body;
    // A PNG picture of the game screen, possibly empty.
    std::vector<uint8_t> thumbnail;
};

std::vector<uint8_t> encodeSaveFile(const GGSaveFile& save);
// Nothing, with the reason ("truncated", "checksum mismatch", ...), when
// the bytes are not a whole save file of a version this build reads.
std::optional<GGSaveFile> decodeSaveFile(std::span<const uint8_t> bytes, std::string* reason);

// Written atomically; false (the old file left as it was) when it failed.
[[nodiscard]] bool writeSaveFile(const char* path, const GGSaveFile& save);
// Nothing, with the reason ("missing", or decodeSaveFile's), when the file
// cannot be read or is not a save.
std::optional<GGSaveFile> readSaveFile(const char* path, std::string* reason);
