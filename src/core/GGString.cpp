// GGString: construction, factories, conversions and the byte-based queries.
// Text never holds a NUL inside it: every factory stops at the first one.
#include "core/GGString.h"

#include "core/GGArray.h"
#include "core/GGData.h"
#include "core/GGFormat.h"
#include "core/GGNumber.h"
#include "core/GGRandom.h"
#include "core/GGValueText.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

// Empty text shares the immortal empty string instead of allocating; other text is copied and
// passed through madeByFactory.
GGString* emptyOrMade(std::string_view text)
{
    return text.empty() ? emptyString() : madeByFactory(GGString::make(text));
}

// Made during static initialization and marked immortal, so every empty result can return this one
// object.
GGString* g_emptyString = [] {
    GGString* string = GGString::make("");
    string->makeImmortal();
    return string;
}();

// Fields of the text, split where isSeparator says; a run of separators
// counts once when mergeRuns is set.
template <class IsSeparator>
GGArray* splitFields(std::string_view text, IsSeparator isSeparator, bool mergeRuns)
{
    // Example with ',' and no merging: "a,,b" gives "a", "", "b", and "a," gives "a", "". With
    // merging, "a,,b" gives "a", "b" and "a," gives just "a", but ",a" still yields a leading ""
    // because the first separator closes an empty field.
    GGArray* fields = array();
    size_t start = 0;
    size_t i = 0;
    while (i < text.size()) {
        if (!isSeparator(text[i])) {
            ++i;
            continue;
        }
        fields->append(emptyOrMade(text.substr(start, i - start)));
        ++i;
        if (mergeRuns) {
            while (i < text.size() && isSeparator(text[i]))
                ++i;
        }
        start = i;
    }
    // Without merging the final field is always added, so empty text gives one empty field; with
    // merging empty text gives no fields.
    if (!mergeRuns || start < text.size())
        fields->append(emptyOrMade(text.substr(start)));
    return fields;
}

} // namespace

GGString* emptyString() { return g_emptyString; }

GGString* GGString::make(std::string_view text)
{
    // Text ends at its first NUL, whatever length the caller gave.
    const size_t nul = text.find('\0');
    if (nul != std::string_view::npos)
        text = text.substr(0, nul);
    // Immutable text lives in the same block, right after the object: one
    // allocation instead of two, and a lookup that checks the text finds the
    // object's header in the same cache line.
    void* memory = ::operator new(sizeof(GGString) + text.size() + 1);
    // The text sits in the same block directly after the object, and the terminating zero at
    // inlineText[size] keeps text() usable as a C string.
    GGString* string = new (memory) GGString(kKindString);
    char* inlineText = static_cast<char*>(memory) + sizeof(GGString);
    if (!text.empty())
        std::memcpy(inlineText, text.data(), text.size());
    inlineText[text.size()] = 0;
    string->m_text = inlineText;
    string->m_length = static_cast<int32_t>(text.size());
    return string;
}

// Matches the ::operator new in make, which allocated the object and its text as one block, so one
// call frees both.
void GGString::operator delete(void* memory) { ::operator delete(memory); }

GGString* GGString::makeWithoutText() { return new GGString(kKindString); }

GGString::~GGString()
{
    // Only text stored outside the object's own block is freed here; inline text goes with the
    // block, and a null pointer (no text) makes delete[] do nothing.
    if (m_text != reinterpret_cast<const char*>(this) + sizeof(GGString))
        delete[] m_text;
}

int32_t GGString::intValue() const
{
    // Parsed as 64 bits and cut to the low 32, so "4294967297" reads as 1.
    return static_cast<int32_t>(static_cast<uint32_t>(std::strtoll(text(), nullptr, 10)));
}

float GGString::floatValue() const { return std::strtof(text(), nullptr); }

uint32_t GGString::unsignedValue() const { return static_cast<uint32_t>(std::strtoull(text(), nullptr, 10)); }

GGPoint GGString::pointValue(GGPoint fallback) const
{
    GGPoint point;
    return scanPoint(text(), &point) ? point : fallback;
}

GGString* GGString::stringValue() const
{
    // The copy keeps whether the original had text, so a string without text stays one.
    return hasText() ? madeByFactory(make(view())) : madeByFactory(makeWithoutText());
}

GGString* GGString::dump(int) const { return stringWithFormat("\"%s\"", text()); }

bool GGString::isEqual(const GGString* other) const
{
    // A string without text equals only another string without text.
    if (!other || hasText() != other->hasText())
        return false;
    // Identical objects are equal without comparing bytes.
    return this == other || view() == other->view();
}

bool GGString::isEqualToText(const char* other) const
{
    // A null argument compares as "".
    return view() == std::string_view(other ? other : "");
}

int32_t GGString::find(const char* pattern, bool ignoreCase) const
{
    if (!pattern)
        return -1;
    const std::string_view haystack = view();
    const std::string_view needle(pattern);
    if (!ignoreCase) {
        const size_t at = haystack.find(needle);
        return at == std::string_view::npos ? -1 : static_cast<int32_t>(at);
    }
    // Bytes go through unsigned char before toupper, which is undefined for negative values other
    // than EOF.
    const auto upperEqual = [](char a, char b) {
        return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
    };
    const auto at = std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end(), upperEqual);
    // An empty pattern matches at 0, also when the string is empty, because std::search then
    // returns the start.
    return at == haystack.end() && !needle.empty() ? -1 : static_cast<int32_t>(at - haystack.begin());
}

GGString* GGString::substring(int32_t from, int32_t to) const
{
    // Widened so that a very negative end cannot overflow.
    if (to < 0)
        to = static_cast<int32_t>(std::max<int64_t>(int64_t{to} + m_length - 1, INT32_MIN));
    if (to < from)
        return emptyString();
    from = std::max(from, 0);
    // Both ends are clamped into the text, so out-of-range indices shorten the result rather than
    // fail.
    to = std::min(to, m_length - 1);
    if (from > to)
        return emptyString();
    return emptyOrMade(view().substr(static_cast<size_t>(from), static_cast<size_t>(to - from + 1)));
}

GGString* GGString::substringFrom(int32_t from) const { return substring(from, m_length - 1); }

GGArray* GGString::splitLines() const
{
    GGArray* lines = array();
    const std::string_view text = view();
    size_t start = 0;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c != '\n' && c != '\r') {
            ++i;
            continue;
        }
        lines->append(emptyOrMade(text.substr(start, i - start)));
        // CR LF counts as one break, so "a\r\nb" gives "a", "b" while "a\n\nb" gives "a", "", "b";
        // a trailing break adds no empty last line.
        i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
        start = i;
    }
    if (start < text.size())
        lines->append(emptyOrMade(text.substr(start)));
    return lines;
}

GGArray* GGString::splitAt(char separator) const
{
    return splitFields(
        view(), [separator](char c) { return c == separator; }, false);
}

GGArray* GGString::splitAtAny(const char* separators) const
{
    // Null separators become an empty set, so the text is never split.
    const std::string_view set(separators ? separators : "");
    return splitFields(
        view(), [set](char c) { return set.find(c) != std::string_view::npos; }, true);
}

GGArray* GGString::splitWords() const { return splitAtAny(" \t\n\r"); }

GGNumber* GGString::numberValue() const
{
    int digits = 0;
    int dots = 0;
    int others = 0;
    for (int32_t i = 0; i < m_length; ++i) {
        const char c = m_text[i];
        // A minus sign counts as a digit only at index 0; "12.5" becomes a float, while "1.2.3",
        // "3a" and "" give null.
        if ((c >= '0' && c <= '9') || (c == '-' && i == 0))
            ++digits;
        else if (c == '.')
            ++dots;
        else
            ++others;
    }
    if (digits == 0 || others > 0 || dots > 1)
        return nullptr;
    if (dots == 1) {
        GGNumber* number = GGNumber::makeCachedFloat(std::strtof(m_text, nullptr));
        // A cached float may be immortal, and then it is returned without passing through
        // madeByFactory.
        return number->isImmortal() ? number : madeByFactory(number);
    }
    // As in intValue, the 64-bit parse is cut to its low 32 bits.
    return numberWithInt(static_cast<int32_t>(static_cast<uint64_t>(std::strtoll(m_text, nullptr, 10))));
}

GGString* stringWithText(const char* text)
{
    return madeByFactory(text ? GGString::make(text) : GGString::makeWithoutText());
}

GGString* stringWithBytes(const char* text, int32_t count)
{
    // Null text gives a string without text, unlike stringWithData, which answers "" for missing
    // data.
    if (!text)
        return madeByFactory(GGString::makeWithoutText());
    const size_t length = std::strlen(text);
    // The count can only shorten: ("hello", 3) gives "hel", while ("hello", 9) or a count of 0
    // gives "hello".
    if (count <= 0 || static_cast<size_t>(count) >= length)
        return madeByFactory(GGString::make({text, length}));
    return madeByFactory(GGString::make({text, static_cast<size_t>(count)}));
}

GGString* stringWithData(const GGData* data)
{
    if (!data || !data->bytes())
        return madeByFactory(GGString::make(""));
    const auto bytes = data->span();
    return madeByFactory(GGString::make({reinterpret_cast<const char*>(bytes.data()), bytes.size()}));
}

GGString* stringWithFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const std::string text = formatTextV(format, args);
    va_end(args);
    return madeByFactory(GGString::make(text));
}

GGString* stringOfCharacter(char c, int32_t count)
{
    // A negative count gives the empty text.
    return madeByFactory(GGString::make(std::string(static_cast<size_t>(std::max(count, 0)), c)));
}

namespace {

// Indexed by kind; null entries are kinds with no alphabet here, and kinds 7 and 8 build their
// text from the entry at index 6 instead.
constexpr const char* kRandomAlphabets[] = {
    nullptr,
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
    "0123456789",
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789",
    "ABCDEFGHKMNPQRSTUVWXYZ",
    "ABCDEFGHKMNPQRSTUVWXYZ23456789",
    "0123456789abcdef",
    nullptr,
    nullptr,
    "abcdefghijklmnopqrstuvwxyz0123456789",
};

char drawFrom(const char* alphabet) { return alphabet[engineRandomInt() % std::strlen(alphabet)]; }

} // namespace

GGString* randomString(int kind, int32_t count)
{
    // The draws must not disturb the sequence scripts see, so the shared
    // state is put back afterwards.
    const uint32_t saved = engineRandomState();
    // Draws come from a state seeded from the clock, so they do not follow the script-visible
    // sequence.
    setEngineRandomState(nextClockSeed());
    std::string text;
    if (kind == 7 || kind == 8) {
        // Identifiers have a fixed shape: a 36-character 8-4-4-4-12 form,
        // or 24 characters with no separators.
        const char* hex = kRandomAlphabets[6];
        // Kind 7 places dashes at positions 8, 13, 18 and 23 of 36; kind 8 gives 24 hex
        // characters. Both ignore count.
        const size_t total = kind == 7 ? 36 : 24;
        for (size_t i = 0; i < total; ++i) {
            const bool dash = kind == 7 && (i == 8 || i == 13 || i == 18 || i == 23);
            text.push_back(dash ? '-' : drawFrom(hex));
        }
    } else if (kind >= 1 && kind <= 9 && kRandomAlphabets[kind]) {
        for (int32_t i = 0; i < count; ++i)
            text.push_back(drawFrom(kRandomAlphabets[kind]));
    } else {
        // Unknown kinds, and kinds with a null alphabet, give count copies of 'X'.
        text.assign(static_cast<size_t>(std::max(count, 0)), 'X');
    }
    // The saved state is restored before returning so scripts continue their own sequence.
    setEngineRandomState(saved);
    return madeByFactory(GGString::make(text));
}
