// The string natives: search, replace, split and join, slices, case, hashes,
// UTF-8 from a code, random identifiers and local time. Texts are byte
// strings and indices count bytes. Splitting and replacing go through the
// engine's own string operations, so scripts cut text as data files do.
#include "script/MossyVM.h"

#include "core/GGArray.h"
#include "core/GGRandom.h"
#include "core/GGRef.h"
#include "core/GGString.h"
#include "script/lib/MossyStandardLibrary.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

namespace Mossy::TextLibrary {

// Shared with the rest of the library (MossyTextLibrary.cpp).
int pushed(bool ok);

namespace {

// strfind and strfindi: both texts must be strings.
int find(Thread& thread, bool ignoreCase)
{
    const String* text = thread.argStringObject(-2);
    const String* pattern = thread.argStringObject(-1);
    if (!text || !pattern)
        return 0;
    // The byte index of the first match is pushed. No match pushes nothing, so the script sees no
    // value rather than -1.
    const int32_t at = engineString(text)->find(pattern->text(), ignoreCase);
    return at < 0 ? 0 : pushed(thread.pushInt(at));
}

// The split natives: the text and the second argument must be strings.
template <class Split> int split(Thread& thread, Split fields)
{
    const String* text = thread.argStringObject(-2);
    const String* separators = thread.argStringObject(-1);
    if (!text || !separators)
        return 0;
    // The splitter receives the engine form of the text. The array it returns becomes the single
    // pushed value.
    return pushed(thread.pushObject(fields(*engineString(text), *separators)));
}

int oneByte(Thread& thread, bool last)
{
    const String* text = thread.argStringObject(-1);
    if (!text || text->length() == 0)
        return pushed(thread.pushString(""));
    const std::string_view bytes = text->view();
    // For a non-empty text this is its last or first byte. A multibyte UTF-8 character is
    // therefore cut to one byte.
    return pushed(thread.pushString(last ? bytes.substr(bytes.size() - 1) : bytes.substr(0, 1)));
}

int convertCase(Thread& thread, int (*convert)(int))
{
    const String* text = thread.argStringObject(-1);
    if (!text)
        return 0;
    std::string copy(text->view());
    // Each byte is widened through unsigned char, because the ctype functions accept only unsigned
    // char values or EOF. Bytes above 127 would otherwise pass as negative.
    for (char& c : copy)
        c = static_cast<char>(convert(static_cast<unsigned char>(c)));
    return pushed(thread.pushString(copy));
}

// The CRC-32/MPEG-2 table: polynomial 0x04C11DB7, most significant bit first.
constexpr std::array<uint32_t, 256> makeCrcTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        // Each table entry is the byte shifted into the top 8 bits and run through eight
        // shift-and-divide steps.
        uint32_t crc = i << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
        table[i] = crc;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kCrcTable = makeCrcTable();

uint32_t crc32Mpeg2(std::string_view bytes)
{
    // The register starts at all ones and each byte enters at the top. The result is returned
    // without a final inversion.
    uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes)
        crc = (crc << 8) ^ kCrcTable[((crc >> 24) ^ static_cast<unsigned char>(c)) & 0xFF];
    return crc;
}

constexpr std::string_view kGuidAlphabets[] = {
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ",           "0123456789",
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", "ABCDEFGHKMNPQRSTUVWXYZ",
    "ABCDEFGHKMNPQRSTUVWXYZ23456789",       "ABCDEF0123456789",
};
// Kind 9 uses this alphabet for a text of the requested length.
constexpr std::string_view kLowerHex = "abcdef0123456789";
// Kind 7 keeps this layout: every dot becomes a character from the sixth alphabet, and the dashes
// stay. That makes 36 characters grouped 8-4-4-4-12.
constexpr std::string_view kGroupedLayout = "........-....-....-....-............";
// Kind 8 always produces this many lowercase hex characters, whatever length is asked for.
constexpr size_t kShortIdLength = 24;

// The character is chosen as the random number modulo the alphabet's size.
char randomCharacter(std::string_view alphabet) { return alphabet[engineRandomInt() % alphabet.size()]; }

std::string randomText(int32_t kind, int32_t length)
{
    // A length of zero or less gives the empty text for every kind, including 7 and 8, which
    // otherwise ignore the length.
    if (length <= 0)
        return {};
    std::string_view alphabet;
    // Kinds 1 to 6 index kGuidAlphabets from 0.
    if (kind >= 1 && kind <= 6)
        alphabet = kGuidAlphabets[kind - 1];
    else if (kind == 9)
        alphabet = kLowerHex;
    if (!alphabet.empty()) {
        // Filled from the last character to the first.
        std::string text(static_cast<size_t>(length), ' ');
        for (size_t i = text.size(); i-- > 0;)
            text[i] = randomCharacter(alphabet);
        return text;
    }
    if (kind == 7) {
        std::string text(kGroupedLayout);
        for (char& c : text) {
            if (c == '.')
                c = randomCharacter(kGuidAlphabets[5]);
        }
        return text;
    }
    if (kind == 8) {
        std::string text;
        for (size_t i = 0; i < kShortIdLength; ++i)
            text += randomCharacter(kLowerHex);
        return text;
    }
    // Unknown kinds give `length` copies of 'X' rather than random text.
    return std::string(static_cast<size_t>(length), 'X');
}

} // namespace

int nativeStrreplace(Thread& thread, int)
{
    const String* text = thread.argStringObject(-3);
    if (!text)
        return 0;
    // A missing or non-string pattern or replacement stays as the empty text.
    const char* from = "";
    const char* to = "";
    thread.argString(-2, &from);
    thread.argString(-1, &to);
    // adopt takes over the made string, so the ref releases it when the native returns.
    const GGRef<GGMutableString> result = GGRef<GGMutableString>::adopt(GGMutableString::make(text->view()));
    // When nothing was replaced, the original string value itself is pushed again rather than a
    // copy.
    if (result->replaceAll(from, to) == 0)
        return pushed(thread.pushValue(thread.argValue(-3)));
    return pushed(thread.pushString(result->view()));
}

int nativeStrfind(Thread& thread, int) { return find(thread, false); }

int nativeStrfindi(Thread& thread, int) { return find(thread, true); }

int nativeStrlines(Thread& thread, int)
{
    const String* text = thread.argStringObject(-1);
    if (!text)
        return 0;
    // Each line of the text becomes one element of the pushed array.
    return pushed(thread.pushObject(engineString(text)->splitLines()));
}

int nativeStrsplit(Thread& thread, int)
{
    return split(thread, [](GGString& text, const String& separator) {
        // An empty separator gives a one-element array holding the whole text.
        if (separator.length() == 0) {
            GGArray* whole = array();
            whole->append(&text);
            return whole;
        }
        // Only the first byte of the separator is used. For example, ",;" splits only at commas.
        return text.splitAt(separator.text()[0]);
    });
}

int nativeStrseperate(Thread& thread, int)
{
    // Here every byte of the set is a separator, so ",;" splits at both commas and semicolons.
    return split(thread, [](GGString& text, const String& set) { return text.splitAtAny(set.text()); });
}

int nativeStrjoin(Thread& thread, int)
{
    Array* parts = thread.argArray(-2);
    // All three wrong inputs are delegate errors rather than an empty result.
    if (!parts)
        return thread.reportError(kErrorDelegate, "Joining non-array.");
    const String* separator = thread.argStringObject(-1);
    if (!separator)
        return thread.reportError(kErrorDelegate, "Joining with non-string.");
    std::string joined;
    for (int32_t i = 0; i < parts->count(); ++i) {
        const Value& part = parts->data()[i];
        if (part.kind != kString)
            return thread.reportError(kErrorDelegate, "Joining non-string.");
        // The separator goes only between parts, so an empty array gives "" and one part gives
        // that part alone.
        if (i > 0)
            joined += separator->view();
        joined += part.string->view();
    }
    return pushed(thread.pushString(joined));
}

int nativeStrfirst(Thread& thread, int) { return oneByte(thread, false); }

int nativeStrlast(Thread& thread, int) { return oneByte(thread, true); }

// Occurrences do not overlap: each search starts after the previous one.
// An empty pattern occurs nowhere.
int nativeStrcount(Thread& thread, int)
{
    const String* text = thread.argStringObject(-2);
    const String* pattern = thread.argStringObject(-1);
    int32_t count = 0;
    if (text && pattern && pattern->length() > 0) {
        const std::string_view haystack = text->view();
        // For example, "aaaa" with "aa" counts 2: the matches are at 0 and 2. Non-string arguments
        // give 0.
        for (size_t at = haystack.find(pattern->view()); at != std::string_view::npos;
             at = haystack.find(pattern->view(), at + static_cast<size_t>(pattern->length())))
            ++count;
    }
    return pushed(thread.pushInt(count));
}

int nativeStrlen(Thread& thread, int)
{
    const String* text = thread.argStringObject(-1);
    // The length is counted in bytes. A non-string gives 0.
    return pushed(thread.pushInt(text ? text->length() : 0));
}

int nativeStrhash(Thread& thread, int)
{
    const String* text = thread.argStringObject(-1);
    if (!text || text->length() == 0)
        return pushed(thread.pushInt(0));
    // The unsigned CRC is reinterpreted as int32, so hashes with the top bit set come out
    // negative. The empty text gives 0 without hashing.
    return pushed(thread.pushInt(static_cast<int32_t>(crc32Mpeg2(text->view()))));
}

// Both ends are included; negative ends count from the end of the text, a
// start still before the text begins at its first byte.
int nativeStrslice(Thread& thread, int n)
{
    const String* text = thread.argStringObject(-n);
    if (!text)
        return 0;
    const int64_t length = text->length();
    int64_t start = thread.argIntOrZero(-n + 1);
    // With only two arguments the end is -1, the last byte. For example, strslice("hello", -3)
    // gives start 2 and end 4, so the result is "llo".
    int64_t end = n == 3 ? thread.argIntOrZero(-1) : -1;
    if (start < 0)
        start = std::max<int64_t>(start + length, 0);
    if (end < 0)
        end += length;
    // The end is cut to the last byte. Since start must not exceed end, a start past the text
    // gives the empty string.
    end = std::min(end, length - 1);
    if (end < start)
        return pushed(thread.pushString(""));
    return pushed(thread.pushString(
        text->view().substr(static_cast<size_t>(start), static_cast<size_t>(end - start + 1))));
}

int nativeStrlower(Thread& thread, int)
{
    return convertCase(thread, [](int c) { return std::tolower(c); });
}

int nativeStrupper(Thread& thread, int)
{
    return convertCase(thread, [](int c) { return std::toupper(c); });
}

int nativeStrfromunicode(Thread& thread, int)
{
    // Only the low 16 bits are kept, so codes above 0xFFFF wrap. For example, 0x1F600 becomes
    // 0xF600.
    const uint32_t code = static_cast<uint32_t>(thread.argIntOrZero(-1)) & 0xFFFFu;
    // The code 0 gives the empty text.
    std::string text;
    if (code >= 0x800) {
        text += static_cast<char>(0xE0 | (code >> 12));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code >= 0x80) {
        text += static_cast<char>(0xC0 | (code >> 6));
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code > 0) {
        text += static_cast<char>(code);
    }
    return pushed(thread.pushString(text));
}

int nativeStrguid(Thread& thread, int n)
{
    const int32_t kind = thread.argIntOrZero(-n);
    // Without a second argument the length is 32.
    const int32_t length = n == 2 ? thread.argIntOrZero(-1) : 32;
    return pushed(thread.pushString(randomText(kind, length)));
}

// ([format] [, time]): one argument is the format when it is a string and
// the time otherwise; a time of -1 means now.
int nativeStrtime(Thread& thread, int n)
{
    const char* format = "%F";
    int64_t seconds = -1;
    // argString returns non-zero when the argument is not a string. In that case the single
    // argument is read as the time and the format stays "%F".
    if (n == 1 && thread.argString(-1, &format) != 0) {
        format = "%F";
        seconds = thread.argIntOrZero(-1);
    } else if (n == 2) {
        if (thread.argString(-2, &format) != 0)
            format = "%F %r %Z";
        seconds = thread.argIntOrZero(-1);
    }
    const std::time_t when = static_cast<std::time_t>(seconds == -1 ? hostWallClock(thread) : seconds);
    std::tm local{};
    char text[1024];
    size_t written = 0;
    // A failed conversion, or a result that does not fit in 1024 bytes (strftime then returns 0),
    // pushes the empty text.
    if (localtime_r(&when, &local))
        written = std::strftime(text, sizeof text, format, &local);
    return pushed(thread.pushString(std::string_view(text, written)));
}

int nativeStrstartswith(Thread& thread, int)
{
    const String* text = thread.argStringObject(-2);
    const String* prefix = thread.argStringObject(-1);
    // A non-string on either side gives 0. An empty prefix matches any string.
    return pushed(thread.pushInt(text && prefix && text->view().starts_with(prefix->view()) ? 1 : 0));
}

int nativeStrendswith(Thread& thread, int)
{
    const String* text = thread.argStringObject(-2);
    const String* suffix = thread.argStringObject(-1);
    return pushed(thread.pushInt(text && suffix && text->view().ends_with(suffix->view()) ? 1 : 0));
}

} // namespace Mossy::TextLibrary
