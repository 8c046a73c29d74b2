// Read streams over content files, for the sound engine, which reads banks
// piece by piece from its own threads. Each stream owns its file handle and
// position; entries of archives are decoded with the streaming scramble
// form, positions counting from the start of the entry.
#pragma once

#include "core/GGFileIO.h"

#include <cstdint>
#include <memory>
#include <span>

struct GGReadStream {
    GGFileHandle file;
    // Where the entry starts in the file (0 for a loose file).
    int64_t entryOffset = 0;
    int64_t position = 0;
    int64_t size = 0;
    bool scrambled = false;
    // The caller's own value, kept with the stream and never touched here.
    void* userValue = nullptr;
};

struct GGStreamOpening {
    // kArchiveOk, or kArchiveUnusable when the entry or file cannot be opened.
    int status = 0;
    std::unique_ptr<GGReadStream> stream;
    int64_t size = 0;
};

// With archives the registry entry of the name; without, the name as given
// or the first search path that holds it.
GGStreamOpening openStream(const char* name);
// Reads and decodes up to buffer.size() bytes, never past the end of the
// entry; returns the count (0 at the end), -1 when the read fails.
int64_t readStream(GGReadStream& stream, std::span<uint8_t> buffer);
// Moves to a position counted from the start of the entry; false for a
// negative one.
bool seekStream(GGReadStream& stream, int64_t position);
void closeStream(std::unique_ptr<GGReadStream> stream);
