// Scrambled-store envelope and the XXTEA block cipher it uses (the corrected
// Block TEA: delta 0x9E3779B9, 6 + 52 / n rounds for n words).
#include "core/GGEnvelope.h"

#include "core/GGBuildSettings.h"

#include <cstring>
#include <ctime>

namespace {

constexpr uint32_t kDelta = 0x9E3779B9u;

// The counter every envelope carries, so two saves of the same text differ.
// It starts from the clock at the first save of the process.
std::optional<uint32_t> g_saveCounter;

// Mode 2 gets the identity key; every other mode, including 0 or an unknown value, gets the
// private-preferences key.
const std::array<uint32_t, 4>& keyFor(int mode)
{
    return mode == kScrambleIdentity ? GGBuildSettings::kIdentityKey : GGBuildSettings::kPrivatePrefsKey;
}

// The key word is chosen by (p & 3) ^ e, so it depends on both the position of the word being
// changed and the current sum.
uint32_t mix(uint32_t sum, uint32_t y, uint32_t z, size_t p, uint32_t e, const std::array<uint32_t, 4>& key)
{
    return (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z));
}

// A plain byte sum that wraps modulo 2^32, starting from the build's constant rather than zero.
uint32_t checksum(std::span<const uint8_t> text)
{
    uint32_t sum = GGBuildSettings::kChecksumStart;
    for (const uint8_t byte : text)
        sum += byte;
    return sum;
}

// Little-endian: the least significant byte is pushed first, matching get32.
void put32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

uint32_t get32(const uint8_t* at)
{
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
           static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24;
}

// Trailing bytes past a multiple of 4 are dropped; both callers pass lengths that are multiples of
// 8.
std::vector<uint32_t> toWords(std::span<const uint8_t> bytes)
{
    std::vector<uint32_t> words(bytes.size() / 4);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = get32(bytes.data() + 4 * i);
    return words;
}

std::vector<uint8_t> toBytes(std::span<const uint32_t> words)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(words.size() * 4);
    for (const uint32_t word : words)
        put32(bytes, word);
    return bytes;
}

} // namespace

bool isScrambleMode(int mode) { return mode == kScramblePrivate || mode == kScrambleIdentity; }

void xxteaEncrypt(std::span<uint32_t> v, const std::array<uint32_t, 4>& key)
{
    const size_t n = v.size();
    if (n < 2)
        return;
    // For example, 4 words get 6 + 13 = 19 rounds and 2 words get 32, so short blocks are mixed
    // more.
    uint32_t rounds = static_cast<uint32_t>(6 + 52 / n);
    uint32_t sum = 0;
    uint32_t z = v[n - 1];
    do {
        sum += kDelta;
        const uint32_t e = (sum >> 2) & 3;
        size_t p = 0;
        for (; p < n - 1; ++p) {
            const uint32_t y = v[p + 1];
            // z holds the word just updated, which feeds the mix of the next position.
            z = v[p] += mix(sum, y, z, p, e, key);
        }
        const uint32_t y = v[0];
        // The last word wraps around and uses v[0] as its neighbour; p is n - 1 here.
        z = v[n - 1] += mix(sum, y, z, p, e, key);
    } while (--rounds);
}

void xxteaDecrypt(std::span<uint32_t> v, const std::array<uint32_t, 4>& key)
{
    const size_t n = v.size();
    if (n < 2)
        return;
    uint32_t rounds = static_cast<uint32_t>(6 + 52 / n);
    // Decryption starts from the sum the final encrypt round reached and undoes the words from
    // last to first, reversing each step exactly.
    uint32_t sum = rounds * kDelta;
    uint32_t y = v[0];
    do {
        const uint32_t e = (sum >> 2) & 3;
        size_t p = n - 1;
        for (; p > 0; --p) {
            const uint32_t z = v[p - 1];
            y = v[p] -= mix(sum, y, z, p, e, key);
        }
        const uint32_t z = v[n - 1];
        y = v[0] -= mix(sum, y, z, p, e, key);
        sum -= kDelta;
    } while (--rounds);
}

std::vector<uint8_t> wrapEnvelope(std::span<const uint8_t> text, int mode)
{
    // pad is 1 to 8, and pad + 1 bytes of that value are appended. For 5 text bytes, (5 + 9) % 8 =
    // 6, so pad is 2 and the block is 5 + 4 + 4 + 3 = 16 bytes.
    const size_t pad = 8 - ((text.size() + 9) % 8);
    std::vector<uint8_t> block(text.begin(), text.end());
    block.reserve(text.size() + 9 + pad);
    put32(block, checksum(text));
    // The counter is seeded from the clock only once per process, then incremented on each save,
    // wrapping on overflow.
    if (!g_saveCounter)
        g_saveCounter = static_cast<uint32_t>(std::time(nullptr));
    put32(block, ++*g_saveCounter);
    block.insert(block.end(), pad + 1, static_cast<uint8_t>(pad));
    std::vector<uint32_t> words = toWords(block);
    xxteaEncrypt(words, keyFor(mode));
    return toBytes(words);
}

std::optional<std::vector<uint8_t>> unwrapEnvelope(std::span<const uint8_t> bytes, int mode)
{
    // The smallest envelope is two blocks (a byte of text, checksum, counter
    // and padding); anything shorter cannot hold text.
    if (bytes.size() % 8 != 0 || bytes.size() < 16)
        return std::nullopt;
    std::vector<uint32_t> words = toWords(bytes);
    xxteaDecrypt(words, keyFor(mode));
    const std::vector<uint8_t> block = toBytes(words);
    // The last decrypted byte gives the pad; under a wrong key it is arbitrary, which the checks
    // below reject.
    const size_t pad = block.back();
    if (pad > 8 || block.size() < pad + 9 + 1)
        return std::nullopt;
    // For a 16-byte block with pad 2, length is 16 - 2 - 9 = 5, and the checksum sits right after
    // those bytes.
    const size_t length = block.size() - pad - 9;
    const std::span<const uint8_t> text(block.data(), length);
    if (checksum(text) != get32(block.data() + length))
        return std::nullopt;
    return std::vector<uint8_t>(text.begin(), text.end());
}
