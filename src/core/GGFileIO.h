// Raw file functions: whole or partial reads, writes and appends, with the
// scrambled-store envelope applied when a scramble mode is given. Files that
// hold user state must never be left half-written, so writes go to a
// temporary file in the same folder that is flushed and renamed over the old
// one. The log appends instead, piece by piece.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

class GGData;

// size bytes at offset; size -1 with offset 0 reads the whole file. With a
// scramble mode the bytes are unwrapped (null when the envelope does not
// check). Warnings name what failed; the result is then null.
GGData* loadDataFromFile(const char* path, int scrambleMode, int64_t offset, int64_t size);

// True when every byte reached the file. A non-zero scramble mode wraps the
// bytes in the scrambled-store envelope first.
[[nodiscard]] bool writeFile(const char* path, std::span<const uint8_t> bytes, int scrambleMode);
[[nodiscard]] bool writeData(const char* path, const GGData* data, int scrambleMode);
// Opens for appending, writes and closes; true when every byte was written.
bool appendToFile(const char* path, std::span<const uint8_t> bytes);
bool fileExists(const char* path);

// Test hook: when set, a write stops after this many bytes and fails, as a
// full disk would.
void setWriteFailureAfterBytes(long bytes);
