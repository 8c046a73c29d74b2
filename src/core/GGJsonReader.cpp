// The text reader (GGJson), parseData and the last-parse-error slot.
// Structural errors make the enclosing containers fail; the first error is
// the one reported, with the line where it was found.
#include "core/GGArray.h"
#include "core/GGData.h"
#include "core/GGDictionary.h"
#include "core/GGFormat.h"
#include "core/GGGeometryObjects.h"
#include "core/GGJson.h"
#include "core/GGJsonTokenizer.h"
#include "core/GGLog.h"
#include "core/GGNumber.h"
#include "core/GGRef.h"
#include "core/GGString.h"
#include "core/GGValueText.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>

namespace {

// Holds the first recorded message until clearLastParseError empties it; later errors are dropped
// while it is set.
GGRef<GGString> g_lastParseError;

enum class NumberShape { None, Integer, Float };

// The numberValue rule on a token: digits, a leading "-", at most one dot.
NumberShape numberShape(std::string_view text)
{
    int digits = 0;
    int dots = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A leading '-' counts as a digit, so "-" alone has Integer shape and reads as 0; "1-2"
        // and "--" are None because '-' is accepted only at index 0, and "." is None because it
        // has no digit.
        if ((c >= '0' && c <= '9') || (c == '-' && i == 0))
            ++digits;
        else if (c == '.')
            ++dots;
        else
            return NumberShape::None;
    }
    if (digits == 0 || dots > 1)
        return NumberShape::None;
    return dots == 1 ? NumberShape::Float : NumberShape::Integer;
}

// A 64-bit parse that saturates like strtoll, then truncated to 32 bits.
int32_t parseInteger(std::string_view text)
{
    const bool negative = !text.empty() && text[0] == '-';
    uint64_t magnitude = 0;
    bool overflow = false;
    for (size_t i = negative ? 1 : 0; i < text.size(); ++i) {
        const uint64_t digit = static_cast<uint64_t>(text[i] - '0');
        // Checks that magnitude * 10 + digit still fits in 64 bits; once it would not, overflow is
        // set and magnitude stops growing.
        if (magnitude > (std::numeric_limits<uint64_t>::max() - digit) / 10)
            overflow = true;
        else
            magnitude = magnitude * 10 + digit;
    }
    constexpr uint64_t kMaxPositive = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    int64_t value;
    if (negative)
        value = (overflow || magnitude > kMaxPositive) ? std::numeric_limits<int64_t>::min()
                                                       : -static_cast<int64_t>(magnitude);
    else
        value = (overflow || magnitude > kMaxPositive) ? std::numeric_limits<int64_t>::max()
                                                       : static_cast<int64_t>(magnitude);
    // Only the low 32 bits survive: "4294967297" (2^32 + 1) reads as 1, a positive overflow
    // saturates to INT64_MAX whose low bits give -1, and a negative overflow gives INT64_MIN whose
    // low bits give 0.
    return static_cast<int32_t>(static_cast<uint64_t>(value));
}

float parseFloat(std::string_view text)
{
    const char* end = nullptr;
    char local[64];
    // A string_view has no terminator, so short tokens are copied into a terminated stack buffer;
    // longer ones go through a temporary std::string that lives until scanFloat returns.
    if (text.size() < sizeof local) {
        text.copy(local, text.size());
        local[text.size()] = 0;
        return scanFloat(local, &end);
    }
    return scanFloat(std::string(text).c_str(), &end);
}

// Entries and elements of the containers being read, innermost last. Kept
// per thread across reads: regrowing them for every file would make large
// allocations in the middle of reading, which push the allocator into
// merging all its small free blocks.
struct ReaderStacks {
    std::vector<GGDictionary::Entry> entries;
    std::vector<GGRef<GGObject>> elements;
};

// Each thread has its own stacks; a Reader records their sizes at start, so it works only on the
// part above what was there before it.
thread_local ReaderStacks t_stacks;

// Numbers are immutable, so one read may hand the same object to every place
// a value repeats (coordinates and sizes repeat a lot in data files). A small
// direct-mapped cache keeps the recent ones.
class NumberCache {
  public:
    GGRef<GGObject> integer(int32_t value)
    {
        // Values within kCachedNumberLimit use the shared numbers; others go through the slot
        // cache keyed on their bits.
        if (value >= -kCachedNumberLimit && value <= kCachedNumberLimit)
            return GGRef<GGObject>::retain(sharedIntNumber(value));
        return lookup(static_cast<uint32_t>(value), GGNumber::Type::Integer,
                      [value] { return GGNumber::makeInt(value); });
    }

    GGRef<GGObject> real(float value)
    {
        uint32_t bits;
        // Floats are keyed by bit pattern, so 0.0 and -0.0 get separate objects and a hit is
        // always the exact same value.
        std::memcpy(&bits, &value, sizeof bits);
        return lookup(bits, GGNumber::Type::Float, [value] { return GGNumber::makeCachedFloat(value); });
    }

  private:
    struct Slot {
        uint32_t bits = 0;
        GGRef<GGNumber> number;
    };

    template <class Make> GGRef<GGObject> lookup(uint32_t bits, GGNumber::Type type, Make make)
    {
        // Multiplicative hash: the top kSlotBits bits of the product pick one of 512 slots, and
        // adding the type keeps an integer and a float with equal bits apart.
        Slot& slot = m_slots[(bits * 2654435761u + static_cast<uint32_t>(type)) >> (32 - kSlotBits)];
        // A miss or a type clash replaces the slot's number; values already holding the old one
        // keep their own reference to it.
        if (!slot.number || slot.bits != bits || slot.number->type() != type) {
            slot.bits = bits;
            slot.number = GGRef<GGNumber>::adopt(make());
        }
        return slot.number;
    }

    static constexpr int kSlotBits = 9;
    std::array<Slot, 1u << kSlotBits> m_slots;
};

class Reader {
  public:
    // m_entryBase and m_elementBase read the stack sizes, so they must stay declared after the two
    // stack references, since members initialise in declaration order.
    Reader(std::string_view text, GGDictionary* defines)
        : m_tokens(text), m_defines(defines), m_entryStack(t_stacks.entries),
          m_elementStack(t_stacks.elements), m_entryBase(m_entryStack.size()),
          m_elementBase(m_elementStack.size())
    {
    }
    // A failed read leaves its partial containers on the stacks.
    ~Reader()
    {
        // After a successful read the runs were already erased, so this only trims what a failed
        // read left.
        m_entryStack.resize(m_entryBase);
        m_elementStack.resize(m_elementBase);
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    GGRef<GGObject> readDocument()
    {
        const GGTokenizerMark start = m_tokens.mark();
        const GGToken first = m_tokens.next();
        // Anything but "[" or "{" is rewound, so a document may be bare entries with no braces;
        // those then end at the end of input or at a stray "}".
        if (first.is('['))
            return readArray();
        if (!first.is('{'))
            m_tokens.reset(start);
        return readEntries();
    }

    bool failed() const { return m_failed; }
    const std::string& error() const { return m_error; }

    void fail(const char* message)
    {
        if (m_failed)
            return;
        m_failed = true;
        // The line is the tokenizer's line when the failure is seen, which may be past the faulty
        // token.
        m_error = formatText("%s around line %d", message, m_tokens.line());
    }

  private:
    using GGTokenizerMark = GGJsonTokenizer::Mark;

    bool enter()
    {
        // Depth rises on each container entered and falls only when it closes normally; a failure
        // returns early and ends the whole read.
        if (++m_depth <= kMaxValueNesting)
            return true;
        fail("Values nested too deeply");
        return false;
    }

    GGRef<GGObject> readEntries()
    {
        if (!enter())
            return nullptr;
        const size_t first = m_entryStack.size();
        for (;;) {
            const GGToken keyToken = m_tokens.next();
            if (keyToken.type == GGTokenType::End || keyToken.is('}'))
                break;
            // An empty key is reported but the entry is still read and stored, so reading goes on.
            if (keyToken.text.empty())
                fail(formatText("key: \"%.*s\" is invalid", static_cast<int>(keyToken.text.size()),
                                keyToken.text.data())
                         .c_str());
            GGString* key = constantString(keyToken.text);
            const GGToken separator = m_tokens.next();
            if (!separator.is('=') && !separator.is(':')) {
                fail("Missing = or :");
                return nullptr;
            }
            GGRef<GGObject> value = readValue(m_tokens.next());
            if (!value) {
                fail("Missing value after = or :");
                return nullptr;
            }
            // Commas between entries are optional.
            m_tokens.skipPunctuation(',');
            // The entry is pushed only after its value is read, so any nested container has
            // already taken its own entries off the stack.
            m_entryStack.push_back({GGRef<GGString>::retain(key), std::move(value)});
        }
        --m_depth;
        // Nested objects push above this one's entries on the shared stack,
        // so its own entries are the run from `first` to the top.
        const auto run = m_entryStack.begin() + static_cast<std::ptrdiff_t>(first);
        std::vector<GGDictionary::Entry> entries(std::make_move_iterator(run),
                                                 std::make_move_iterator(m_entryStack.end()));
        m_entryStack.erase(run, m_entryStack.end());
        GGRef<GGDictionary> result = GGRef<GGDictionary>::adopt(GGDictionary::make());
        result->adoptEntries(std::move(entries));
        return result;
    }

    GGRef<GGObject> readArray()
    {
        if (!enter())
            return nullptr;
        const size_t first = m_elementStack.size();
        for (;;) {
            const GGToken token = m_tokens.next();
            // There is no End check here: at end of input readValue gives null and the array fails
            // with "Error in array".
            if (token.is(']'))
                break;
            if (token.is('}')) {
                fail("Unexpected }");
                return nullptr;
            }
            GGRef<GGObject> value = readValue(token);
            if (!value) {
                fail("Error in array");
                return nullptr;
            }
            m_tokens.skipPunctuation(',');
            m_elementStack.push_back(std::move(value));
        }
        --m_depth;
        // As with objects, the array's elements are the top run of the stack;
        // moving them in at once sizes the array exactly.
        GGRef<GGArray> result = GGRef<GGArray>::adopt(GGArray::make());
        const auto run = m_elementStack.begin() + static_cast<std::ptrdiff_t>(first);
        result->reserve(static_cast<int32_t>(m_elementStack.end() - run));
        for (auto element = run; element != m_elementStack.end(); ++element)
            result->appendOwned(element->leakRef());
        m_elementStack.erase(run, m_elementStack.end());
        return result;
    }

    GGRef<GGObject> readValue(GGToken token)
    {
        if (token.type == GGTokenType::End)
            return nullptr;
        if (token.type == GGTokenType::Punctuation) {
            switch (token.text[0]) {
            case '[': return readArray();
            case '{': return readEntries();
            case '(': return readPointOrRect();
            case '=': fail("Unexpected ="); return nullptr;
            case ':': fail("Unexpected :"); return nullptr;
            // Other punctuation, such as ")" or ",", falls through and is kept as a one-character
            // string.
            default: break;
            }
        }
        GGRef<GGString> defined;
        // Every token's text is looked up in the defines; a number or string define replaces the
        // text, and defined keeps that string alive while the view points into it.
        if (m_defines) {
            GGObject* value = m_defines->objectFor(token.text);
            if (GGNumber* number = asNumber(value))
                defined = GGRef<GGString>::retain(number->stringValue());
            else if (GGString* string = asString(value))
                defined = GGRef<GGString>::retain(string);
            if (defined)
                token.text = defined->view();
        }
        // Only bare words become YES, NO, NULL or numbers; with a define W of 5, "w = W" gives the
        // integer 5 but "w = \"W\"" gives the string "5".
        if (token.type == GGTokenType::Word) {
            if (token.text == "YES")
                return GGRef<GGObject>::retain(sharedIntNumber(1));
            if (token.text == "NO")
                return GGRef<GGObject>::retain(sharedIntNumber(0));
            if (token.text == "NULL")
                return GGRef<GGObject>::retain(nullObject());
            switch (numberShape(token.text)) {
            case NumberShape::Integer: return m_numbers.integer(parseInteger(token.text));
            case NumberShape::Float: return m_numbers.real(parseFloat(token.text));
            case NumberShape::None: break;
            }
        }
        return GGRef<GGObject>::retain(constantString(token.text));
    }

    // After "(": a point "(x, y)" or, when another "(" follows, a rectangle
    // "((x0, y0), (x1, y1))". A missing closing parenthesis is reported but
    // the value that was read is kept.
    GGRef<GGObject> readPointOrRect()
    {
        // Peeks one token: without a second "(" the position is rewound and a point is read.
        const GGTokenizerMark start = m_tokens.mark();
        if (!m_tokens.next().is('(')) {
            m_tokens.reset(start);
            GGPoint point;
            if (!readPointBody(&point, "Expected , parsing ()", "Expected ) parsing ()"))
                return nullptr;
            return GGRef<GGObject>::adopt(GGPointObject::make(point));
        }
        GGPoint first;
        GGPoint second;
        if (!readPointBody(&first, "Expected , parsing ()", "Expected ) parsing ()")) {
            fail("Expected point parsing rect");
            return nullptr;
        }
        // A missing comma is reported but the second point is still read.
        if (!m_tokens.next().is(','))
            fail("Expected , parsing rect");
        // This consumes the second point's "(" without checking it.
        m_tokens.next();
        if (!readPointBody(&second, "Expected , parsing ()", "Expected ) parsing ()")) {
            fail("Expected point parsing rect");
            return nullptr;
        }
        if (!m_tokens.next().is(')'))
            fail("Expected ) parsing rect");
        // "((1, 2), (3, 4))" gives x0 = 1, y0 = 2, x1 = 3, y1 = 4.
        return GGRef<GGObject>::adopt(GGRectObject::make({first.x, first.y, second.x, second.y}));
    }

    bool readPointBody(GGPoint* point, const char* missingComma, const char* missingClose)
    {
        // Coordinates are scanned with parseFloat, whatever kind of token they are.
        point->x = parseFloat(m_tokens.next().text);
        if (!m_tokens.next().is(',')) {
            fail(missingComma);
            return false;
        }
        point->y = parseFloat(m_tokens.next().text);
        // A missing ")" is reported, yet true is returned so the point is kept; only a missing
        // comma makes the point fail.
        if (!m_tokens.next().is(')'))
            fail(missingClose);
        return true;
    }

    GGJsonTokenizer m_tokens;
    GGDictionary* m_defines;
    NumberCache m_numbers;
    std::vector<GGDictionary::Entry>& m_entryStack;
    std::vector<GGRef<GGObject>>& m_elementStack;
    size_t m_entryBase;
    size_t m_elementBase;
    int m_depth = 0;
    bool m_failed = false;
    std::string m_error;
};

constexpr unsigned char kBinaryMarker[] = {1, 2, 3, 4};

} // namespace

GGObject* GGJson::parse(const GGString* text, GGDictionary* defines)
{
    std::string_view input;
    if (text && text->hasText())
        input = text->view();
    // A UTF-8 byte order mark is skipped before reading.
    if (input.size() >= 3 && input.substr(0, 3) == "\xEF\xBB\xBF")
        input.remove_prefix(3);
    Reader reader(input, defines);
    GGRef<GGObject> result;
    // Null input or input without text is reported and nothing is read, so the result stays null.
    if (!text || !text->hasText()) {
        reader.fail("nullptr utf8 input string");
    } else {
        if (text->length() == 0)
            logWarning("GGJson: Empty input string");
        result = reader.readDocument();
    }
    // The error is logged every time but recorded only when the slot is empty.
    if (reader.failed()) {
        logWarning("JSON Parse error: %s", reader.error().c_str());
        recordParseError(formatText("BJSON Parse error: %s", reader.error().c_str()).c_str());
    }
    // A failed read can still return a tree, because an empty key or a missing parenthesis is
    // reported while reading goes on.
    return madeByFactory(result.leakRef());
}

GGObject* parseData(const GGData* data, GGDictionary* defines)
{
    // Null or empty data returns null without recording an error.
    if (!data || data->length() <= 0)
        return nullptr;
    const auto bytes = data->span();
    // The binary marker is checked only when at least four bytes are present; shorter data is read
    // as text.
    if (bytes.size() >= 4 && std::equal(bytes.begin(), bytes.begin() + 4, kBinaryMarker))
        return parseBinaryValue(bytes, defines);
    return GGJson::parse(stringWithData(data), defines);
}

GGString* lastParseError() { return g_lastParseError.get(); }

// Emptying the slot lets the next error be recorded.
void clearLastParseError() { g_lastParseError = nullptr; }

void recordParseError(const char* message)
{
    // A null message is ignored, and an existing message is never overwritten.
    if (!g_lastParseError && message)
        g_lastParseError = GGRef<GGString>::adopt(GGString::make(message));
}
