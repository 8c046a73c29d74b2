// GGMutableString: text edited in place. The buffer grows geometrically so
// repeated appends stay linear; the length is recomputed after every edit.
#include "core/GGFormat.h"
#include "core/GGString.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {
// appendFormat keeps at most 9999 bytes of formatted text per call.
constexpr size_t kAppendFormatBuffer = 10000;
}

GGMutableString* GGMutableString::make(std::string_view text)
{
    GGMutableString* string = new GGMutableString;
    string->appendBytes(text);
    return string;
}

void GGMutableString::reserve(size_t length)
{
    // The buffer is kept when it already holds length bytes plus a terminator, so length must be
    // below capacity.
    if (m_text && length < m_capacity)
        return;
    // Growth at least doubles: at capacity 16, reserving 20 gives max(21, 32, 16) = 32. The first
    // reserve on an empty string allocates 16.
    const size_t capacity = std::max({length + 1, m_capacity * 2, size_t{16}});
    char* grown = new char[capacity];
    if (m_length > 0)
        std::memcpy(grown, m_text, static_cast<size_t>(m_length));
    // The terminator is rewritten because the new buffer is uninitialised.
    grown[m_length] = 0;
    delete[] m_text;
    m_text = grown;
    m_capacity = capacity;
}

void GGMutableString::appendBytes(std::string_view bytes)
{
    // Text stops at its first NUL, so "ab\0cd" appends "ab" and the length always equals the
    // C-string length.
    const size_t nul = bytes.find('\0');
    if (nul != std::string_view::npos)
        bytes = bytes.substr(0, nul);
    const size_t length = static_cast<size_t>(m_length) + bytes.size();
    // reserve runs even for empty input, so m_text exists before the terminator is written through
    // it.
    reserve(length);
    if (!bytes.empty())
        std::memcpy(m_text + m_length, bytes.data(), bytes.size());
    m_text[length] = 0;
    m_length = static_cast<int32_t>(length);
}

void GGMutableString::append(const GGString* other)
{
    if (other)
        appendBytes(other->view());
}

void GGMutableString::appendText(const char* text)
{
    if (text)
        appendBytes(text);
}

void GGMutableString::appendFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = formatTextV(format, args);
    va_end(args);
    if (text.size() > kAppendFormatBuffer - 1)
        text.resize(kAppendFormatBuffer - 1);
    appendBytes(text);
}

void GGMutableString::appendCharacter(char c)
{
    // A NUL character would be dropped by appendBytes anyway; skipping it here leaves the string
    // unchanged.
    if (c)
        appendBytes({&c, 1});
}

void GGMutableString::appendRepeated(char c, int32_t count)
{
    if (count > 0 && c)
        appendBytes(std::string(static_cast<size_t>(count), c));
}

int32_t GGMutableString::replaceAll(const char* pattern, const char* replacement)
{
    if (!pattern || !replacement || !*pattern)
        return 0;
    const std::string_view from(pattern);
    const std::string_view source = view();
    std::string result;
    int32_t count = 0;
    size_t at = 0;
    // Matches are taken left to right and do not overlap: replacing "aa" with "b" in "aaa" gives
    // "ba" and a count of 1.
    for (size_t found = source.find(from); found != std::string_view::npos; found = source.find(from, at)) {
        result.append(source.substr(at, found - at));
        result.append(replacement);
        at = found + from.size();
        ++count;
    }
    // With no match the buffer is not touched and 0 is returned.
    if (count == 0)
        return 0;
    result.append(source.substr(at));
    // The result is built in a separate string first because source views m_text; the buffer's
    // length is then reset and its capacity reused.
    m_length = 0;
    if (m_text)
        m_text[0] = 0;
    appendBytes(result);
    return count;
}

char GGMutableString::removeFirstCharacter()
{
    if (m_length == 0)
        return 0;
    const char first = m_text[0];
    // m_length bytes are moved, not m_length - 1, so the terminator moves down with the text.
    std::memmove(m_text, m_text + 1, static_cast<size_t>(m_length));
    --m_length;
    return first;
}

bool GGMutableString::stripEnclosing(char c)
{
    // A single byte counts as both ends.
    if (m_length == 0 || m_text[0] != c || m_text[m_length - 1] != c)
        return false;
    if (m_length == 1) {
        m_text[0] = 0;
        m_length = 0;
        return true;
    }
    // Only the inner m_length - 2 bytes are moved and the terminator is written afterwards: "'ab'"
    // becomes "ab".
    std::memmove(m_text, m_text + 1, static_cast<size_t>(m_length - 2));
    m_length -= 2;
    m_text[m_length] = 0;
    return true;
}

char GGMutableString::lastCharacter() const { return m_length > 0 ? m_text[m_length - 1] : 0; }

GGMutableString* mutableStringWithString(const GGString* string)
{
    // A null string gives an empty mutable string.
    return madeByFactory(GGMutableString::make(string ? string->view() : std::string_view()));
}

GGMutableString* appending(const GGString* prefix, const char* text)
{
    // A null prefix gives just the text, and a null text gives just a copy of the prefix.
    GGMutableString* result = GGMutableString::make(prefix ? prefix->view() : std::string_view());
    result->appendText(text);
    return madeByFactory(result);
}
