// GGString (immutable UTF-8 text with a byte length) and GGMutableString,
// with their factories, byte-based queries and in-place edits, plus the
// per-thread table of interned constant strings.
#pragma once

#include "core/GGObject.h"

#include <cstdint>
#include <string_view>

class GGArray;
class GGData;
class GGNumber;

class GGString : public GGObject {
  public:
    // A fresh +1 string with a copy of the bytes (no tracking, no pool):
    // for readers that hand the reference straight to a container.
    static GGString* make(std::string_view text);
    // A string that has no text at all (reads as "").
    static GGString* makeWithoutText();

    ~GGString() override;
    // Strings made by make() carry their text in the same block, so they are
    // freed whole whatever their size.
    static void operator delete(void* memory);
    const char* className() const override { return "GGString"; }
    int32_t intValue() const override;
    float floatValue() const override;
    uint32_t unsignedValue() const override;
    GGPoint pointValue(GGPoint fallback) const override;
    GGString* stringValue() const override;
    GGString* dump(int indent) const override;

    // Never null: a string without text reads as "".
    const char* text() const { return m_text ? m_text : ""; }
    bool hasText() const { return m_text != nullptr; }
    int32_t length() const { return m_length; }
    std::string_view view() const { return {text(), static_cast<size_t>(m_length)}; }

    bool isEqual(const GGString* other) const;
    bool isEqualToText(const char* text) const;
    int32_t find(const char* pattern, bool ignoreCase) const;
    GGString* substring(int32_t from, int32_t to) const;
    GGString* substringFrom(int32_t from) const;
    GGArray* splitLines() const;
    GGArray* splitAt(char separator) const;
    GGArray* splitAtAny(const char* separators) const;
    GGArray* splitWords() const;
    GGNumber* numberValue() const;

  protected:
    explicit GGString(int32_t kind) : GGObject(kind) {}

    char* m_text = nullptr;
    int32_t m_length = 0;
};

class GGMutableString final : public GGString {
  public:
    static GGMutableString* make(std::string_view text);

    const char* className() const override { return "GGMutableString"; }

    void append(const GGString* other);
    void appendText(const char* text);
    void appendBytes(std::string_view bytes);
    void appendFormat(const char* format, ...);
    void appendCharacter(char c);
    void appendRepeated(char c, int32_t count);
    int32_t replaceAll(const char* pattern, const char* replacement);
    char removeFirstCharacter();
    bool stripEnclosing(char c);
    char lastCharacter() const;

  private:
    GGMutableString() : GGString(kKindString) {}
    void reserve(size_t length);

    size_t m_capacity = 0;
};

// Factories: each returns an autoreleased string.
GGString* stringWithText(const char* text);
GGString* stringWithBytes(const char* text, int32_t count);
GGString* stringWithData(const GGData* data);
GGString* stringWithFormat(const char* format, ...);
GGString* stringOfCharacter(char c, int32_t count);
GGString* randomString(int kind, int32_t count);
GGMutableString* mutableStringWithString(const GGString* string);
GGMutableString* appending(const GGString* prefix, const char* text);

// Kinds 1 and 2 together are "a string".
inline bool isString(const GGObject* obj)
{
    return obj && (obj->baseKind() == kKindString || obj->baseKind() == kKindMutableString);
}
inline GGString* asString(GGObject* obj) { return isString(obj) ? static_cast<GGString*>(obj) : nullptr; }

// The shared immortal empty string.
GGString* emptyString();

// The calling thread's interned string for the text; made on first request
// and kept for the life of the thread.
void ensureConstantStrings();
GGString* constantString(const char* text);
GGString* constantString(std::string_view text);
