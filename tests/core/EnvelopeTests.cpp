// The scrambled-store envelope: XXTEA against reference vectors, the block
// layout under the build's keys, round trips over every padding length, and
// each check that makes an unwrap fail.
#include "core/GGBuildSettings.h"
#include "core/GGEnvelope.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Views the text's own bytes without copying, so the span is valid only while the text it came
// from is alive.
std::span<const uint8_t> bytesOf(std::string_view text)
{
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Any mode other than kScrambleIdentity takes the private prefs key, so openBlock and sealBlock
// pick the key that a mode argument would.
const std::array<uint32_t, 4>& keyOf(int mode)
{
    return mode == kScrambleIdentity ? GGBuildSettings::kIdentityKey : GGBuildSettings::kPrivatePrefsKey;
}

// Reads four bytes low byte first: the bytes 0x01 0x02 0x03 0x04 starting at at give 0x04030201.
// The caller keeps at + 3 inside the vector.
uint32_t wordAt(const std::vector<uint8_t>& bytes, size_t at)
{
    return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
           static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// Writes the word low byte first, the inverse of wordAt, so bytesOfWords(wordsOf(b)) gives b back
// whenever b's length is a multiple of four.
void appendWord(std::vector<uint8_t>& bytes, uint32_t word)
{
    for (int shift = 0; shift < 32; shift += 8)
        bytes.push_back(static_cast<uint8_t>(word >> shift));
}

std::vector<uint32_t> wordsOf(const std::vector<uint8_t>& bytes)
{
    std::vector<uint32_t> words;
    // Stops at the last whole word: a 10-byte input gives two words, and its last two bytes are
    // dropped.
    for (size_t at = 0; at + 4 <= bytes.size(); at += 4)
        words.push_back(wordAt(bytes, at));
    return words;
}

std::vector<uint8_t> bytesOfWords(const std::vector<uint32_t>& words)
{
    std::vector<uint8_t> bytes;
    for (const uint32_t word : words)
        appendWord(bytes, word);
    return bytes;
}

// The plain block inside an envelope, decrypted with the build's key.
std::vector<uint8_t> openBlock(const std::vector<uint8_t>& envelope, int mode)
{
    // The whole envelope is decrypted as one XXTEA block, which is why its fields can be read at
    // fixed offsets afterwards.
    std::vector<uint32_t> words = wordsOf(envelope);
    xxteaDecrypt(words, keyOf(mode));
    return bytesOfWords(words);
}

uint32_t expectedChecksum(std::string_view text)
{
    // Bytes are added as unsigned values, so a character above 0x7F adds 128 to 255 rather than a
    // negative amount; the sum wraps modulo 2^32.
    uint32_t sum = GGBuildSettings::kChecksumStart;
    for (const char c : text)
        sum += static_cast<uint8_t>(c);
    return sum;
}

// An envelope built by hand, so each field can be made wrong on its own:
// the text, its checksum plus checksumError, a counter, and padCount bytes of
// padValue.
std::vector<uint8_t> sealBlock(std::string_view text, uint32_t checksumError, uint8_t padValue,
                               size_t padCount)
{
    // Callers pick padCount so the block fills whole 8-byte blocks: "abc" with 5 pad bytes is 3 +
    // 4 + 4 + 5 = 16, and "abcdef" with 10 is 24. Any other length would leave a tail that wordsOf
    // drops.
    std::vector<uint8_t> block(text.begin(), text.end());
    appendWord(block, expectedChecksum(text) + checksumError);
    appendWord(block, 1234);
    block.insert(block.end(), padCount, padValue);
    std::vector<uint32_t> words = wordsOf(block);
    // Sealed blocks always use the private key, matching the rows that unwrap them with
    // kScramblePrivate.
    xxteaEncrypt(words, keyOf(kScramblePrivate));
    return bytesOfWords(words);
}

std::string textOf(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Reference results of the corrected Block TEA for the key
// 01234567 89abcdef fedcba98 76543210 and words 0x0badf00d + i * 0x11111111,
// at three sizes (32, 16 and 9 rounds).
TEST(Xxtea, EncryptsAndDecryptsReferenceVectors)
{
    constexpr std::array<uint32_t, 4> key{0x01234567u, 0x89abcdefu, 0xfedcba98u, 0x76543210u};
    const std::vector<std::vector<uint32_t>> expected{
        {0x9307E1BBu, 0x32FDBAECu},
        {0x3095CDFFu, 0x67261361u, 0x7D33C88Fu, 0x02517B20u, 0x719C7F9Fu},
        {0xFF4A9F4Du, 0x2E25B19Cu, 0x71A315A3u, 0xF83EB7A2u, 0xC3A95515u, 0xB62A078Du, 0x315CDD55u,
         0x7D35C325u, 0x2091783Du, 0x9E0FE76Eu, 0xBBF2E81Fu, 0xAAF0F978u, 0xED8AD5DFu, 0x09FA9E78u},
    };
    // The three rows hold 2, 5 and 14 words. Each is encrypted and compared with its reference,
    // then decrypted back to the plain words.
    for (const std::vector<uint32_t>& cipher : expected) {
        SCOPED_TRACE(cipher.size());
        std::vector<uint32_t> plain(cipher.size());
        for (size_t i = 0; i < plain.size(); ++i)
            plain[i] = 0x0badf00du + static_cast<uint32_t>(i) * 0x11111111u;
        std::vector<uint32_t> words = plain;
        xxteaEncrypt(words, key);
        EXPECT_EQ(words, cipher);
        xxteaDecrypt(words, key);
        EXPECT_EQ(words, plain);
    }
}

TEST(WrapEnvelope, RoundTripsEveryTextLengthAndPadding)
{
    const std::string source = "frameDelay: 5\r\nname: \"Velmora\"\r\nvolume: 0.75\r\n";
    std::set<size_t> pads;
    for (const int mode : {kScramblePrivate, kScrambleIdentity}) {
        // Lengths 1 to 40 take prefixes of the 46-byte source, so in each mode the text length
        // hits every remainder modulo 8 five times.
        for (size_t length = 1; length <= 40; ++length) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << ", length " << length);
            const std::string_view text(source.data(), length);
            const std::vector<uint8_t> wrapped = wrapEnvelope(bytesOf(text), mode);
            ASSERT_EQ(wrapped.size() % 8, 0u);
            // This counts the bytes after the text, checksum and counter, less one. For the
            // 16-byte text in the next test, 32 - 16 - 9 = 7, which is also the value each of its
            // eight padding bytes holds. So a pad of 1 to 8 means 2 to 9 padding bytes.
            const size_t pad = wrapped.size() - length - 9;
            EXPECT_GE(pad, 1u);
            EXPECT_LE(pad, 8u);
            pads.insert(pad);

            const std::optional<std::vector<uint8_t>> unwrapped = unwrapEnvelope(wrapped, mode);
            ASSERT_TRUE(unwrapped.has_value());
            EXPECT_EQ(textOf(*unwrapped), text);
        }
    }
    EXPECT_EQ(pads.size(), 8u) << "every padding length from 1 to 8 was taken";
}

TEST(WrapEnvelope, EncryptsTextChecksumCounterAndPaddingUnderTheModesKey)
{
    const std::string_view text = "seed: \"QWERTY\"\r\n";
    for (const int mode : {kScramblePrivate, kScrambleIdentity}) {
        SCOPED_TRACE(mode);
        const std::vector<uint8_t> first = openBlock(wrapEnvelope(bytesOf(text), mode), mode);
        const std::vector<uint8_t> second = openBlock(wrapEnvelope(bytesOf(text), mode), mode);
        // The 16 text bytes, the checksum word at 16 and the counter word at 20 leave 8 padding
        // bytes from offset 24, each holding 7.
        ASSERT_EQ(first.size(), 32u);
        EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(first.data()), text.size()), text);
        EXPECT_EQ(wordAt(first, 16), expectedChecksum(text));
        // The two wraps are made one right after the other, so no other wrap in this test steps
        // the counter between them.
        EXPECT_EQ(wordAt(second, 20), wordAt(first, 20) + 1) << "the counter goes up by one per wrap";
        EXPECT_EQ(std::vector<uint8_t>(first.begin() + 24, first.end()), std::vector<uint8_t>(8, 7));
    }
}

TEST(UnwrapEnvelope, RefusesEveryEnvelopeThatDoesNotCheck)
{
    const std::string_view text = "firstBootAt: 1700000000\r\n";
    const std::vector<uint8_t> good = wrapEnvelope(bytesOf(text), kScramblePrivate);
    // The 25-byte text plus checksum and counter is 33 bytes, padded up to 40, which is five
    // 8-byte blocks.
    ASSERT_EQ(good.size(), 40u);
    // The hand-built envelope reads back when nothing is wrong with it, so
    // the rows built from it fail for their own reason only.
    const std::optional<std::vector<uint8_t>> sealed =
        unwrapEnvelope(sealBlock("abc", 0, 4, 5), kScramblePrivate);
    ASSERT_TRUE(sealed.has_value());
    EXPECT_EQ(textOf(*sealed), "abc");

    std::vector<uint8_t> damaged = good;
    // Flips one bit in the second word of the ciphertext.
    damaged[5] ^= 0x20;
    std::vector<uint8_t> oneByteMore = good;
    oneByteMore.push_back(0);
    // 39 bytes, not a multiple of 8.
    const std::vector<uint8_t> oneByteShort(good.begin(), good.end() - 1);
    // The same text sealed under the identity key, to be read back with the private one.
    const std::vector<uint8_t> identityData = wrapEnvelope(bytesOf(text), kScrambleIdentity);

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int mode;
    };
    // Every row must be refused. That includes an envelope that wrapEnvelope itself builds for an
    // empty text.
    const Case cases[] = {
        {"one byte short of whole blocks", oneByteShort, kScramblePrivate},
        {"one byte past whole blocks", oneByteMore, kScramblePrivate},
        {"no bytes", {}, kScramblePrivate},
        {"a single block", std::vector<uint8_t>(good.begin(), good.begin() + 8), kScramblePrivate},
        {"truncated by a block", std::vector<uint8_t>(good.begin(), good.end() - 8), kScramblePrivate},
        {"a damaged byte", damaged, kScramblePrivate},
        {"identity data under the private key", identityData, kScramblePrivate},
        {"private data under the identity key", good, kScrambleIdentity},
        {"an empty text", wrapEnvelope({}, kScramblePrivate), kScramblePrivate},
        // Read as 9, the padding would leave exactly the six bytes whose
        // checksum follows them: only the limit on the padding refuses it.
        {"a padding byte of 9", sealBlock("abcdef", 0, 9, 10), kScramblePrivate},
        {"padding longer than the block allows", sealBlock("", 0, 8, 8), kScramblePrivate},
        {"a checksum off by one", sealBlock("abc", 1, 4, 5), kScramblePrivate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(unwrapEnvelope(c.bytes, c.mode).has_value());
    }
}

} // namespace
