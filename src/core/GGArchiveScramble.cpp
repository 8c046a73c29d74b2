// Both forms xor byte i with K[i] = T[i mod 16] xor (i mod 256) * m, whose
// period is 256 bytes, so K is one precomputed 256-byte table. The
// whole-buffer form also chains: unkeyed byte i (stored byte xor K[i]) is
// plain byte i xor unkeyed byte i - 1, with the low byte of the length in
// front of byte 0. Decoding therefore needs no serial chain and both
// decoders work sixteen bytes at a time; encoding is serial, but only the
// archive writer does it.
#include "core/GGArchiveScramble.h"

#include "core/GGBuildSettings.h"

#include <array>
#include <bit>
#include <cstring>

namespace {

constexpr std::array<uint8_t, 256> makeKeyTable()
{
    std::array<uint8_t, 256> table{};
    for (unsigned i = 0; i < table.size(); ++i)
        table[i] = static_cast<uint8_t>(GGBuildSettings::kArchiveTable[i % 16] ^
                                        static_cast<uint8_t>(i * GGBuildSettings::kArchiveMultiplier));
    return table;
}

constexpr std::array<uint8_t, 256> kKey = makeKeyTable();

// Sixteen bytes that xor as one machine vector of two 64-bit lanes.
using Words = uint64_t __attribute__((vector_size(16)));

Words loadWords(const uint8_t* at)
{
    Words value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

void storeWords(uint8_t* at, Words value) { std::memcpy(at, &value, sizeof value); }

bool endsWithIgnoringCase(std::string_view text, std::string_view suffix)
{
    if (text.size() < suffix.size())
        return false;
    const std::string_view tail = text.substr(text.size() - suffix.size());
    for (size_t i = 0; i < suffix.size(); ++i) {
        const char c = tail[i] >= 'A' && tail[i] <= 'Z' ? static_cast<char>(tail[i] - 'A' + 'a') : tail[i];
        if (c != suffix[i])
            return false;
    }
    return true;
}

} // namespace

GGScrambleForm scrambleFormForEntry(std::string_view name)
{
    return endsWithIgnoringCase(name, ".bank") ? GGScrambleForm::Streaming : GGScrambleForm::WholeBuffer;
}

void scrambleWholeBuffer(std::span<uint8_t> bytes)
{
    uint8_t previous = static_cast<uint8_t>(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        previous = static_cast<uint8_t>(bytes[i] ^ previous);
        bytes[i] = static_cast<uint8_t>(previous ^ kKey[i & 255]);
    }
}

void descrambleWholeBuffer(std::span<uint8_t> bytes)
{
    uint8_t* at = bytes.data();
    const size_t length = bytes.size();
    // The length's low byte plays the unkeyed byte before the first.
    uint8_t chain = static_cast<uint8_t>(length);
    size_t i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // Each byte is decoded with the unkeyed byte before it. Within a
        // little-endian 64-bit lane that is the lane shifted up by eight
        // bits; the lane's low byte takes the top byte of the lane before,
        // which a lane shuffle brings over from this block or the last.
        Words previousTops{0, chain};
        for (; i + sizeof(Words) <= length; i += sizeof(Words)) {
            const Words unkeyed = loadWords(at + i) ^ loadWords(kKey.data() + (i & 255));
            const Words tops = unkeyed >> 56;
            storeWords(at + i, unkeyed ^ (unkeyed << 8) ^ __builtin_shufflevector(previousTops, tops, 1, 2));
            previousTops = tops;
        }
        chain = static_cast<uint8_t>(previousTops[1]);
    }
    for (; i < length; ++i) {
        const uint8_t unkeyed = static_cast<uint8_t>(at[i] ^ kKey[i & 255]);
        at[i] = static_cast<uint8_t>(unkeyed ^ chain);
        chain = unkeyed;
    }
}

void scrambleStreamed(std::span<uint8_t> bytes, int64_t position, int64_t entrySize)
{
    // One key period with the size byte folded in, followed by its first
    // sixteen bytes again, so a sixteen-byte load from any place in the
    // period stays inside the table.
    std::array<uint8_t, 256 + sizeof(Words)> key;
    for (size_t k = 0; k < key.size(); ++k)
        key[k] = static_cast<uint8_t>(kKey[k & 255] ^ static_cast<uint8_t>(entrySize));
    uint8_t* at = bytes.data();
    const size_t length = bytes.size();
    const uint64_t start = static_cast<uint64_t>(position);
    size_t i = 0;
    for (; i + sizeof(Words) <= length; i += sizeof(Words))
        storeWords(at + i, loadWords(at + i) ^ loadWords(key.data() + ((start + i) & 255)));
    for (; i < length; ++i)
        at[i] ^= key[(start + i) & 255];
}
