// The two scramble forms of packed archives, both keyed by the build's
// 16-byte table T and multiplier m: the chained whole-buffer form for
// directories and entries read whole, and the position-keyed streaming form
// for entries read through streams, where any byte must decode on its own.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

enum class GGScrambleForm { WholeBuffer, Streaming };

// Sound banks are read through streams, so they are stored in the streaming
// form; every other entry in the whole-buffer form. The test ignores case,
// as archive lookups do.
GGScrambleForm scrambleFormForEntry(std::string_view name);

// The whole-buffer form, in place. Decoding byte i needs only stored bytes
// i and i - 1, which lets the decoder work on many bytes per step.
void scrambleWholeBuffer(std::span<uint8_t> bytes);
void descrambleWholeBuffer(std::span<uint8_t> bytes);

// The streaming form, in place, for bytes that sit at position (counted from
// the start of the entry) of an entry of entrySize bytes. Scrambling and
// descrambling are the same operation.
void scrambleStreamed(std::span<uint8_t> bytes, int64_t position, int64_t entrySize);
