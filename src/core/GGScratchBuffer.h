// The scratch-buffer ring: 32 reusable heap buffers for short-lived texts
// (the preprocessor's output among them). A buffer stays valid until 32
// further buffers have been taken, so callers copy what they keep.
#pragma once

#include <cstdint>

// The next slot's buffer with room for at least size bytes; its contents are
// not cleared. Null for size <= 0 or when memory runs out.
[[nodiscard]] char* scratchBuffer(int64_t size);
// Resizes a buffer of the ring to size bytes (contents kept up to the smaller
// size). Null when the buffer is not in the ring or the resize fails.
[[nodiscard]] char* growScratchBuffer(char* buffer, int64_t size);
// Frees the buffer and empties its slot. A buffer that is not in the ring
// frees the most recently taken slot instead; null does nothing.
void releaseScratchBuffer(char* buffer);
