// The envelope of the scrambled stores: the text, a checksum, a counter and
// padding to a multiple of 8 bytes, encrypted with XXTEA under the store's
// key. Mode 1 is the private preferences (Save.dat), mode 2 the install
// identity; mode 0 means no envelope.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

enum GGScrambleMode : int {
    kScrambleNone = 0,
    kScramblePrivate = 1,
    kScrambleIdentity = 2,
};

bool isScrambleMode(int mode);

// Wraps text bytes for a store of mode 1 or 2.
std::vector<uint8_t> wrapEnvelope(std::span<const uint8_t> text, int mode);
// The text again, or nothing when any check fails: a length that is not a
// whole number of blocks, padding over 8, no text left, a checksum mismatch
// (which is what another key or damage gives).
std::optional<std::vector<uint8_t>> unwrapEnvelope(std::span<const uint8_t> bytes, int mode);

// XXTEA over whole 32-bit little-endian words (at least two).
void xxteaEncrypt(std::span<uint32_t> words, const std::array<uint32_t, 4>& key);
void xxteaDecrypt(std::span<uint32_t> words, const std::array<uint32_t, 4>& key);
