// Raw file writing for the value layer. Files that hold user state must never
// be left half-written, so writes go to a temporary file in the same folder
// that is flushed and renamed over the old one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// True when every byte reached the file. A non-zero scramble key wraps the
// bytes in the scrambled-store envelope first.
[[nodiscard]] bool writeFile(const char* path, std::span<const uint8_t> bytes, int scrambleKey);

// Test hook: when set, a write stops after this many bytes and fails, as a
// full disk would.
void setWriteFailureAfterBytes(long bytes);
