// Saved-game files: a header a slot list can show without reading further,
// the game's state in the value binary format, and a thumbnail picture, all
// under one checksum. A file that is damaged, truncated or not a save at all
// is refused with a reason a player or a test can read; the engine never
// loads or deletes such a file. Written with the atomic writer, so a kill in
// the middle of a save leaves the previous file whole (docs/saves.md).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The format version this build writes; it reads this one and older ones.
inline constexpr uint32_t kSaveFormatVersion = 1;

// The longest texts a save holds, in bytes: a slot list shows the title and
// the room, so a few hundred bytes is generous; the identities are short
// names. encodeSaveFile refuses longer ones, so the game clips a title first.
inline constexpr size_t kSaveTitleMaxBytes = 400;
inline constexpr size_t kSaveRoomMaxBytes = 400;
inline constexpr size_t kSaveIdentityMaxBytes = 256;
// A whole file at most: far above any game's state and thumbnail, low enough
// that a hostile file cannot make the reader take much memory.
inline constexpr size_t kSaveFileMaxBytes = size_t{64} << 20;

struct GGSaveHeader {
    // The format the file was written in; a written file always has the
    // current one.
    uint32_t formatVersion = kSaveFormatVersion;
    // The engine build that wrote the file ("0.9 build 122"), at most
    // kSaveIdentityMaxBytes.
    std::string engineBuild;
    // Which game wrote it: saves of another game are refused by the caller.
    // At most kSaveIdentityMaxBytes.
    std::string gameIdentity;
    // Seconds since 1970 when the save was taken.
    int64_t time = 0;
    // Seconds of play up to the save.
    double playTime = 0;
    // At most kSaveTitleMaxBytes.
    std::string title;
    // The name of the room the game was in, at most kSaveRoomMaxBytes.
    std::string room;
};

struct GGSaveFile {
    GGSaveHeader header;
    // The state: a value tree in the value binary format.
    std::vector<uint8_t> body;
    // A PNG picture of the game screen, possibly empty.
    std::vector<uint8_t> thumbnail;
};

// The file's bytes; empty when a text is longer than its limit or the file
// would pass kSaveFileMaxBytes.
std::vector<uint8_t> encodeSaveFile(const GGSaveFile& save);
// Nothing, with the reason ("truncated", "checksum mismatch", ...), when
// the bytes are not a whole save file of a version this build reads.
std::optional<GGSaveFile> decodeSaveFile(std::span<const uint8_t> bytes, std::string* reason);

// Written atomically, the folder made when missing; false (the old file left
// as it was, a warning naming the cause) when it failed.
[[nodiscard]] bool writeSaveFile(const char* path, const GGSaveFile& save);
// Nothing, with the reason ("missing", or decodeSaveFile's), when the file
// cannot be read or is not a save. Quiet: a slot list shows the reason.
std::optional<GGSaveFile> readSaveFile(const char* path, std::string* reason);
