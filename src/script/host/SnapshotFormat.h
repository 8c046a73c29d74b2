// The layout of a script-world snapshot, shared by its writer and its reader:
// the dictionary keys, and the cell text where every table and array is one
// run of unsigned numbers in a printable 64-letter alphabet, five bits a
// letter, low bits first, the upper half of the alphabet marking "more
// follows". One text instead of an engine number per cell keeps a large world
// quick to write and read and adds one text, not thousands, to the value
// format's string table.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace Mossy::SnapshotFormat {

constexpr int32_t kVersion = 1;

// The dictionary's members.
constexpr const char* kVersionKey = "version";
// How many tables and arrays the cells hold; table 0 is the root.
constexpr const char* kTableCountKey = "tables";
constexpr const char* kArrayCountKey = "arrays";
// Every table (parent cell, delegate cell, member count, then a key string
// index and a value cell per member), then every array (element count, then
// a value cell per element).
constexpr const char* kCellsKey = "cells";
// Each script string once: an engine string, or for a string holding NUL
// bytes the array of the pieces between them.
constexpr const char* kStringsKey = "strings";
// The catalogue names of the functions the cells refer to.
constexpr const char* kFunctionsKey = "functions";
// Binding key to table index, for the tables the engine made.
constexpr const char* kBindingsKey = "bindings";

// What a value cell holds: the tag sits in the low three bits of its first
// number, the payload above it.
enum Tag : uint8_t {
    kNullCell = 0,
    kIntCell = 1,
    kFloatCell = 2,
    // x in the first number, y in a second one.
    kPointCell = 3,
    kStringCell = 4,
    kTableCell = 5,
    kArrayCell = 6,
    kFunctionCell = 7,
};
constexpr int kTagBits = 3;
// A first number carries at most a 32-bit payload over its tag.
constexpr uint64_t kHeadLimit = uint64_t{1} << (32 + kTagBits);
// Ten letters hold 50 bits, more than any number written here.
constexpr int kMostLetters = 10;

constexpr char kAlphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVabcdefghijklmnopqrstuvwxyz+/WXYZ";
static_assert(sizeof kAlphabet == 65);

constexpr uint32_t zigzag(int32_t value)
{
    return (static_cast<uint32_t>(value) << 1) ^ static_cast<uint32_t>(value >> 31);
}
constexpr int32_t unzigzag(uint32_t value) { return static_cast<int32_t>((value >> 1) ^ (0u - (value & 1))); }

inline void putNumber(std::string& out, uint64_t value)
{
    while (value >= 32) {
        out.push_back(kAlphabet[32 | (value & 31)]);
        value >>= 5;
    }
    out.push_back(kAlphabet[value]);
}

inline void putCell(std::string& out, Tag tag, uint32_t payload)
{
    putNumber(out, (static_cast<uint64_t>(payload) << kTagBits) | tag);
}

// The value of each letter, -1 for bytes outside the alphabet.
constexpr std::array<int8_t, 256> kLetters = [] {
    std::array<int8_t, 256> values{};
    values.fill(-1);
    for (int8_t i = 0; i < 64; ++i)
        values[static_cast<unsigned char>(kAlphabet[i])] = i;
    return values;
}();

// Reads numbers back; any letter outside the alphabet, a number cut off by
// the end or longer than kMostLetters sets failed and gives 0 from then on.
class Reader {
  public:
    explicit Reader(std::string_view text) : m_text(text) {}

    uint64_t next()
    {
        uint64_t value = 0;
        for (int shift = 0; !m_failed && shift < 5 * kMostLetters; shift += 5) {
            if (m_position >= m_text.size())
                break;
            const int letter = kLetters[static_cast<unsigned char>(m_text[m_position++])];
            if (letter < 0)
                break;
            value |= static_cast<uint64_t>(letter & 31) << shift;
            if (letter < 32)
                return value;
        }
        m_failed = true;
        return 0;
    }

    bool failed() const { return m_failed; }
    bool atEnd() const { return m_position == m_text.size(); }
    size_t left() const { return m_text.size() - m_position; }

  private:
    std::string_view m_text;
    size_t m_position = 0;
    bool m_failed = false;
};

} // namespace Mossy::SnapshotFormat
