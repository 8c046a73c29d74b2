// The binary form of value trees: a header, the root value, then a table of
// every distinct text (keys, strings, and the texts of numbers, points and
// rectangles). The reader treats bytes past the end as zeros and checks every
// index against the table, so damaged data fails instead of misreading.
#include "core/GGArray.h"
#include "core/GGData.h"
#include "core/GGDictionary.h"
#include "core/GGFormat.h"
#include "core/GGGeometryObjects.h"
#include "core/GGJson.h"
#include "core/GGLog.h"
#include "core/GGNumber.h"
#include "core/GGValueText.h"

#include <algorithm>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Every value starts with one of these bytes. Containers write their marker again as an end byte,
// and the text kinds are followed by a four-byte index into the table; kTableStart and kTableEnd
// bracket the table's list of offsets.
enum Marker : uint8_t {
    kNull = 1,
    kDictionary = 2,
    kArray = 3,
    kString = 4,
    kInteger = 5,
    kFloat = 6,
    kPoint = 9,
    kRect = 10,
    kTableStart = 7,
    kTableEnd = 8,
};

// An offset of all ones ends the table's offset list, so the reader stops there and needs no
// count.
constexpr uint32_t kTableTerminator = 0xFFFFFFFFu;
// The header is the marker bytes 1,2,3,4, a 32-bit 1, and the table's offset at byte 8, so the
// root starts at byte 12.
constexpr size_t kRootOffset = 12;

// Writes the root depth first into m_out and numbers each distinct text as it goes. The table's
// position is known only once the root is done, so it is then patched into the header and the
// table is appended.
class BinaryWriter {
  public:
    bool writeRoot(const GGDictionary* root)
    {
        m_out = {1, 2, 3, 4};
        put32(1);
        // Byte 8 holds a zero until patch32 stores the table's offset there.
        put32(0);
        if (!writeValue(root))
            return false;
        const size_t tableOffset = m_out.size();
        patch32(8, static_cast<uint32_t>(tableOffset));
        m_out.push_back(kTableStart);
        // Texts start after the start byte, one four-byte offset per text, the terminator and the
        // end byte. With the table at byte 40 and texts "ab" and "c", 40+1+8+4+1 = 54, so "ab"
        // sits at 54 and "c" at 57.
        size_t stringOffset = tableOffset + 1 + 4 * m_texts.size() + 4 + 1;
        for (const std::string& text : m_texts) {
            put32(static_cast<uint32_t>(stringOffset));
            stringOffset += text.size() + 1;
        }
        put32(kTableTerminator);
        m_out.push_back(kTableEnd);
        // Copies size()+1 bytes so each text keeps the NUL that the reader scans for.
        for (const std::string& text : m_texts)
            m_out.insert(m_out.end(), text.c_str(), text.c_str() + text.size() + 1);
        return true;
    }

    const std::vector<uint8_t>& bytes() const { return m_out; }

  private:
    // Little-endian: 0x01020304 goes out as 04 03 02 01.
    void put32(uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            m_out.push_back(static_cast<uint8_t>(value >> shift));
    }

    // Overwrites four bytes already written, so at must lie inside m_out.
    void patch32(size_t at, uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            m_out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
    }

    // Texts are numbered in order of first use.
    uint32_t indexOf(std::string_view text)
    {
        const auto found = m_indices.find(text);
        if (found != m_indices.end())
            return found->second;
        const uint32_t index = static_cast<uint32_t>(m_texts.size());
        // A deque never moves its elements when it grows, so the view stored as a key in m_indices
        // stays valid.
        m_texts.emplace_back(text);
        m_indices.emplace(m_texts.back(), index);
        return index;
    }

    // Five bytes in all: the marker and the text's index.
    void putText(Marker marker, std::string_view text)
    {
        m_out.push_back(marker);
        put32(indexOf(text));
    }

    bool writeValue(const GGObject* value)
    {
        if (isString(value)) {
            putText(kString, static_cast<const GGString*>(value)->view());
        } else if (isNumber(value)) {
            const GGNumber* number = static_cast<const GGNumber*>(value);
            // An integer and a float can print the same text, as 3 and 3.0 both give "3"; they
            // share one table entry and only the marker tells them apart.
            if (number->isFloat())
                putText(kFloat, formatText("%g", static_cast<double>(number->floatValue())));
            else
                putText(kInteger, formatText("%d", number->intValue()));
        } else if (isPointObject(value)) {
            // Points and rectangles are stored as their text form, so equal geometry shares one
            // entry.
            std::string text;
            appendPointText(text, static_cast<const GGPointObject*>(value)->point());
            putText(kPoint, text);
        } else if (isRectObject(value)) {
            std::string text;
            appendRectText(text, static_cast<const GGRectObject*>(value)->rect());
            putText(kRect, text);
        } else if (isNull(value)) {
            m_out.push_back(kNull);
        } else if (isArray(value)) {
            const GGArray* array = static_cast<const GGArray*>(value);
            m_out.push_back(kArray);
            // The count comes first so the reader knows how many elements follow; the closing
            // marker lets it check that it stopped in the right place.
            put32(static_cast<uint32_t>(array->count()));
            for (const GGObject* element : *array) {
                if (!writeValue(element))
                    return false;
            }
            m_out.push_back(kArray);
        } else if (isDictionary(value)) {
            const GGDictionary* dictionary = static_cast<const GGDictionary*>(value);
            m_out.push_back(kDictionary);
            put32(static_cast<uint32_t>(dictionary->count()));
            for (const GGDictionary::Entry& entry : *dictionary) {
                // Each entry is the key's table index followed by the value; keys share the table
                // with string values.
                put32(indexOf(entry.key->view()));
                if (!writeValue(entry.value.get()))
                    return false;
            }
            m_out.push_back(kDictionary);
        } else {
            // Any other kind aborts the whole write, and binaryForDictionary then returns null.
            logWarning("Error trying to emit %s in a GGDictionary!", value->className());
            return false;
        }
        return true;
    }

    std::vector<uint8_t> m_out;
    std::deque<std::string> m_texts;
    std::unordered_map<std::string_view, uint32_t> m_indices;
};

// Reads from a span it does not own, so the bytes must outlive the reader. The table is read
// first, then values are decoded recursively from byte 12, with number and geometry texts cached
// per table index.
class BinaryReader {
  public:
    BinaryReader(std::span<const uint8_t> bytes, GGDictionary* defines) : m_bytes(bytes), m_defines(defines)
    {
    }

    GGRef<GGObject> read()
    {
        // Only the four marker bytes are checked; the word at byte 4 is not read.
        if (byteAt(0) != 1 || byteAt(1) != 2 || byteAt(2) != 3 || byteAt(3) != 4) {
            recordParseError(
                formatText("bad marker: %d,%d,%d,%d", byteAt(0), byteAt(1), byteAt(2), byteAt(3)).c_str());
            return nullptr;
        }
        // The table comes first because every text value is an index into it.
        if (!readTable(u32At(8)))
            return nullptr;
        // The root is always a dictionary; anything else is damage.
        if (byteAt(kRootOffset) != kDictionary) {
            fail(formatText("Illegal marker: %d", byteAt(kRootOffset)).c_str());
            return nullptr;
        }
        m_position = kRootOffset;
        return readValue(0);
    }

  private:
    // Zero is no marker, so reading past the end ends in an illegal-marker or end-marker failure,
    // and any count read there is zero.
    uint8_t byteAt(size_t at) const { return at < m_bytes.size() ? m_bytes[at] : 0; }

    uint32_t u32At(size_t at) const
    {
        return static_cast<uint32_t>(byteAt(at)) | static_cast<uint32_t>(byteAt(at + 1)) << 8 |
               static_cast<uint32_t>(byteAt(at + 2)) << 16 | static_cast<uint32_t>(byteAt(at + 3)) << 24;
    }

    // m_position may run past the end; byteAt and bytesLeft cope with that.
    uint8_t nextByte() { return byteAt(m_position++); }

    size_t bytesLeft() const { return m_position < m_bytes.size() ? m_bytes.size() - m_position : 0; }

    uint32_t next32()
    {
        const uint32_t value = u32At(m_position);
        m_position += 4;
        return value;
    }

    bool readTable(size_t at)
    {
        if (byteAt(at) != kTableStart) {
            recordParseError(formatText("Illegal marker: %d", byteAt(at)).c_str());
            return false;
        }
        for (size_t entry = at + 1;; entry += 4) {
            // Past the end every offset would read as zero forever.
            if (entry >= m_bytes.size()) {
                recordParseError("Unterminated string table");
                return false;
            }
            const uint32_t offset = u32At(entry);
            if (offset == kTableTerminator)
                break;
            // Each text is interned, so m_table holds per-thread shared strings cut at their first
            // NUL; an offset outside the data yields the empty text.
            m_table.push_back(constantString(textAt(offset)));
        }
        // The caches are indexed by table index, so they get one slot per text.
        m_numbers.resize(m_table.size());
        m_geometry.resize(m_table.size());
        return true;
    }

    std::string_view textAt(size_t offset) const
    {
        if (offset >= m_bytes.size())
            return {};
        const char* start = reinterpret_cast<const char*>(m_bytes.data()) + offset;
        size_t length = 0;
        // A text with no NUL runs to the end of the data.
        while (offset + length < m_bytes.size() && start[length] != 0)
            ++length;
        return {start, length};
    }

    // The table text at the index after define substitution; null when the
    // index lies outside the table.
    GGString* textFor(uint32_t index) const
    {
        if (index >= m_table.size())
            return nullptr;
        GGString* text = m_table[index];
        // A table text that is a key in defines is replaced by the defined string or by a defined
        // number's text; other defined values leave it as is. Dictionary keys are read from
        // m_table directly and are never replaced.
        if (m_defines) {
            GGObject* defined = m_defines->objectFor(text);
            if (GGNumber* number = asNumber(defined))
                return number->stringValue();
            if (GGString* string = asString(defined))
                return string;
        }
        return text;
    }

    // Records the message and returns false; the value readers return null after calling it.
    bool fail(const char* message)
    {
        recordParseError(message);
        return false;
    }

    GGRef<GGObject> readValue(int depth)
    {
        const uint8_t marker = nextByte();
        // Containers count from 1 at the root, as in the text reader.
        if ((marker == kDictionary || marker == kArray) && depth + 1 > kMaxValueNesting) {
            fail("Values nested too deeply");
            return nullptr;
        }
        switch (marker) {
        case kNull: return GGRef<GGObject>::retain(nullObject());
        case kDictionary: return readDictionary(depth);
        case kArray: return readArray(depth);
        case kString: return GGRef<GGObject>::retain(textFor(next32()));
        case kInteger:
        case kFloat: return readNumber(marker, next32());
        case kPoint:
        case kRect: return readGeometry(marker, next32());
        default: fail(formatText("Illegal marker: %d", marker).c_str()); return nullptr;
        }
    }

    // Numbers are immutable, so every use of one table text shares one object.
    GGRef<GGObject> readNumber(uint8_t marker, uint32_t index)
    {
        // An index outside the table yields null without recording an error, and the enclosing
        // container then stops.
        if (index >= m_table.size())
            return nullptr;
        GGRef<GGNumber>& cached = m_numbers[index];
        // The same index can arrive as integer and as float (3 and 3.0 both write "3"), so a
        // cached number of the other kind is replaced rather than returned.
        if (!cached || cached->isFloat() != (marker == kFloat)) {
            GGString* text = textFor(index);
            cached = GGRef<GGNumber>::adopt(marker == kFloat ? GGNumber::makeCachedFloat(text->floatValue())
                                                             : GGNumber::makeInt(text->intValue()));
        }
        return cached;
    }

    // Points and rectangles are mutable objects, so each use gets its own;
    // only the scanned value is shared per table text.
    GGRef<GGObject> readGeometry(uint8_t marker, uint32_t index)
    {
        if (index >= m_table.size())
            return nullptr;
        Scanned& scanned = m_geometry[index];
        // Marker 0 means not yet scanned; a text used both as a point and as a rectangle is
        // rescanned whenever the kind changes.
        if (scanned.marker != marker) {
            const GGString* text = textFor(index);
            scanned.marker = marker;
            if (marker == kPoint) {
                const GGPoint point = text->pointValue({});
                // A point is kept as a rectangle at its position with zero size; a rectangle text
                // that fails to scan becomes the zero rectangle.
                scanned.rect = {point.x, point.y, 0, 0};
            } else if (!scanRect(text->text(), &scanned.rect))
                scanned.rect = {};
        }
        if (marker == kPoint)
            return GGRef<GGObject>::adopt(GGPointObject::make({scanned.rect.x0, scanned.rect.y0}));
        return GGRef<GGObject>::adopt(GGRectObject::make(scanned.rect));
    }

    GGRef<GGObject> readDictionary(int depth)
    {
        const uint32_t count = next32();
        std::vector<GGDictionary::Entry> entries;
        // An entry takes at least five bytes, so a damaged count cannot
        // make the reservation larger than the data could fill.
        entries.reserve(std::min<size_t>(count, bytesLeft() / 5));
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t keyIndex = next32();
            GGRef<GGObject> value = readValue(depth + 1);
            if (!value)
                return nullptr;
            // An entry whose key index lies outside the table is dropped, but its value has
            // already been read, so the position stays in step.
            if (keyIndex < m_table.size())
                entries.push_back({GGRef<GGString>::retain(m_table[keyIndex]), std::move(value)});
        }
        // A count that disagrees with the data shows up here as a missing end marker.
        if (nextByte() != kDictionary) {
            fail("Illegal dict end marker");
            return nullptr;
        }
        GGRef<GGDictionary> result = GGRef<GGDictionary>::adopt(GGDictionary::make());
        result->adoptEntries(std::move(entries));
        return result;
    }

    GGRef<GGObject> readArray(int depth)
    {
        const uint32_t count = next32();
        GGRef<GGArray> result = GGRef<GGArray>::adopt(GGArray::make());
        // Each element takes at least one byte, so the reservation is capped by what remains.
        result->reserve(static_cast<int32_t>(std::min<size_t>(count, bytesLeft())));
        for (uint32_t i = 0; i < count; ++i) {
            GGRef<GGObject> value = readValue(depth + 1);
            if (!value)
                return nullptr;
            // leakRef hands this reference over for appendOwned to keep.
            result->appendOwned(value.leakRef());
        }
        if (nextByte() != kArray) {
            fail("Illegal array end marker");
            return nullptr;
        }
        return result;
    }

    std::span<const uint8_t> m_bytes;
    GGDictionary* m_defines;
    size_t m_position = 0;
    // Raw pointers are enough here: interned strings live as long as the thread.
    std::vector<GGString*> m_table;
    std::vector<GGRef<GGNumber>> m_numbers;
    // The scanned rectangle for one table text and the kind it was scanned as.
    struct Scanned {
        uint8_t marker = 0;
        GGRect rect;
    };
    std::vector<Scanned> m_geometry;
};

} // namespace

GGObject* parseBinaryValue(std::span<const uint8_t> bytes, GGDictionary* defines)
{
    // Cleared first so that a failure leaves only this parse's message.
    clearLastParseError();
    BinaryReader reader(bytes, defines);
    // Null on any failure; otherwise the root goes through madeByFactory like other factory
    // results.
    return madeByFactory(reader.read().leakRef());
}

GGData* binaryForDictionary(const GGDictionary* dictionary)
{
    // Null for a null dictionary or for one holding a kind the writer cannot store; on success the
    // bytes are copied into a new GGData.
    if (!dictionary)
        return nullptr;
    BinaryWriter writer;
    if (!writer.writeRoot(dictionary))
        return nullptr;
    return dataWithBytes(writer.bytes().data(), writer.bytes().size());
}
