// The binary form of value trees: exact layout of what the writer makes,
// round trips, defines applied to payloads, and a reader that stays safe on
// truncated, corrupted and hostile bytes.
#include "LogCapture.h"
#include "core/GGArray.h"
#include "core/GGData.h"
#include "core/GGDictionary.h"
#include "core/GGGeometryObjects.h"
#include "core/GGJson.h"
#include "core/GGLog.h"
#include "core/GGNumber.h"
#include "core/GGString.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Little-endian byte builder for expected and hand-made binary data.
class Bytes {
  public:
    Bytes& u8(uint8_t byte)
    {
        m_bytes.push_back(byte);
        return *this;
    }
    // The lowest byte goes first, so u32(0x12345678) appends 0x78, 0x56, 0x34, 0x12, the
    // little-endian order the reader takes words in.
    Bytes& u32(uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            m_bytes.push_back(static_cast<uint8_t>(value >> shift));
        return *this;
    }
    // A NUL-terminated string.
    Bytes& text(std::string_view s)
    {
        m_bytes.insert(m_bytes.end(), s.begin(), s.end());
        m_bytes.push_back(0);
        return *this;
    }
    Bytes& append(const Bytes& other)
    {
        m_bytes.insert(m_bytes.end(), other.m_bytes.begin(), other.m_bytes.end());
        return *this;
    }
    // Twelve bytes: the marker bytes 1, 2, 3, 4 that the reader checks before anything else, a
    // 32-bit 1, and the absolute offset of the string table, which follows the root value
    // directly.
    Bytes& header(uint32_t tableOffset) { return u8(1).u8(2).u8(3).u8(4).u32(1).u32(tableOffset); }
    // Type byte and string index of a scalar value.
    Bytes& scalar(uint8_t type, uint32_t index) { return u8(type).u32(index); }

    uint32_t size() const { return static_cast<uint32_t>(m_bytes.size()); }
    const std::vector<uint8_t>& bytes() const { return m_bytes; }

  private:
    std::vector<uint8_t> m_bytes;
};

// Type bytes as the reader takes them. The bytes 7 and 8 appear only around the string table's
// offset list in image(), and 0 and 11 are refused as illegal markers.
constexpr uint8_t kNull = 1;
constexpr uint8_t kDict = 2;
constexpr uint8_t kArray = 3;
constexpr uint8_t kString = 4;
constexpr uint8_t kInt = 5;
constexpr uint8_t kFloat = 6;
constexpr uint8_t kPoint = 9;
constexpr uint8_t kRect = 10;

// Header, the given root value, then a table of the given texts.
std::vector<uint8_t> image(const Bytes& root, std::initializer_list<std::string_view> strings)
{
    // The header is 12 bytes, so the table starts right after the root: a 6-byte empty dictionary
    // root puts it at 18.
    const uint32_t table = 12 + root.size();
    Bytes out;
    out.header(table).append(root).u8(7);
    // The first text follows the table's opening byte, one offset word per string, the 0xFFFFFFFF
    // end word and the byte 8; with three strings and the table at 36 that is 36 + 1 + 12 + 4 + 1
    // = 54.
    uint32_t offset = table + 1 + 4 * static_cast<uint32_t>(strings.size()) + 4 + 1;
    for (std::string_view s : strings) {
        out.u32(offset);
        // Offsets are absolute within the data and advance by each text's length plus its NUL, so
        // "k", "5", "s" sit at 54, 56, 58.
        offset += static_cast<uint32_t>(s.size()) + 1;
    }
    out.u32(0xFFFFFFFF).u8(8);
    for (std::string_view s : strings)
        out.text(s);
    return out.bytes();
}

GGObject* parseBytes(const std::vector<uint8_t>& bytes, GGDictionary* defines = nullptr)
{
    return parseBinaryValue(bytes, defines);
}

// A null result from the writer becomes an empty vector, which the reader refuses as a marker of
// zeros.
std::vector<uint8_t> binaryOf(const GGDictionary* dict)
{
    GGData* data = binaryForDictionary(dict);
    if (!data)
        return {};
    return {data->bytes(), data->bytes() + data->length()};
}

// The text form shows every kind and value the binary form carries, so two
// trees with the same text are the same tree.
std::string textOf(GGObject* value)
{
    // Only a dictionary is printed in full; any other result collapses to its class name in angle
    // brackets, or "<null>", so comparing it with a dictionary's text fails.
    if (!isDictionary(value))
        return value ? std::string("<") + value->className() + ">" : "<null>";
    return std::string(textForDictionary(asDictionary(value), 0, GGTextForm::Bare)->view());
}

GGArray* arrayOf(std::initializer_list<GGObject*> objects)
{
    GGArray* list = array();
    for (GGObject* obj : objects)
        list->append(obj);
    return list;
}

// Covers every kind the writer stores, with edge values: quotes, a backslash and a newline in one
// text, an empty text, the lowest int written as -2147483647 - 1 because the literal 2147483648
// does not fit an int, negative and fractional geometry, and arrays three deep.
GGDictionary* sampleTree()
{
    GGDictionary* inner = dictionary();
    inner->setObject("text", stringWithText("say \"hi\"\\ now\nnext"));
    inner->setObject("list", arrayOf({dictionary(), array(), nullObject(), numberWithInt(-255)}));

    GGDictionary* dict = dictionary();
    dict->setObject("key with spaces", stringWithText("YES"));
    dict->setObject("empty", stringWithText(""));
    dict->setInt("min", -2147483647 - 1);
    dict->setFloat("pi", 3.14159265f);
    dict->setPoint("at", {-1.5f, 0.25f});
    dict->setObject("box", rectObject({0, -10, 1280.5f, 720}));
    dict->setObject("nothing", nullObject());
    dict->setObject("inner", inner);
    dict->setObject("mixed", arrayOf({numberWithInt(1), numberWithFloat(2.5f), stringWithText("inner"),
                                      pointObject({4, 5}), arrayOf({arrayOf({stringWithText("deep")})})}));
    return dict;
}

class BinaryValue : public testing::Test {
  protected:
    // The parse error slot is global state that outlives each read, so every test starts and ends
    // with it empty.
    void SetUp() override { clearLastParseError(); }
    void TearDown() override { clearLastParseError(); }

    std::string slot() const { return lastParseError() ? std::string(lastParseError()->view()) : "<none>"; }
};

// The writer walks keys in sorted order, depth first, stores numbers and geometry as their text,
// and puts each distinct text in the table once, at the index of its first use.
TEST(BinaryForDictionary, LaysOutTreesWithEachTextOnceInOrderOfFirstUse)
{
    struct Case {
        const char* name;
        GGDictionary* (*make)();
        Bytes expected;
    };
    // Empty dictionary: its type byte, a count of 0 and the same byte again to close it, 6 bytes
    // in all, so the table starts at 12 + 6 = 18 and holds no offsets, only its end word.
    const Case cases[] = {
        {"empty dictionary", []() { return dictionary(); },
         Bytes().header(18).u8(kDict).u32(0).u8(kDict).u8(7).u32(0xFFFFFFFF).u8(8)},
        {"a key reused as a value",
         []() {
             // "k" gets index 0 as the first key written, the 5 becomes the text "5" at index 1
             // and "s" takes index 2; the value "k" reuses index 0. The root is 24 bytes, so the
             // table sits at 36 and the texts start at 36 + 1 + 3 * 4 + 4 + 1 = 54.
             GGDictionary* dict = dictionary();
             dict->setObject("s", stringWithText("k"));
             dict->setInt("k", 5);
             return dict;
         },
         Bytes()
             .header(36)
             .u8(kDict)
             .u32(2)
             .u32(0)
             .scalar(kInt, 1) // k: 5
             .u32(2)
             .scalar(kString, 0) // s: "k"
             .u8(kDict)
             .u8(7)
             .u32(54)
             .u32(56)
             .u32(58)
             .u32(0xFFFFFFFF)
             .u8(8)
             .text("k")
             .text("5")
             .text("s")},
        {"every other kind",
         []() {
             // Inserted as c, b, a but written as a, b, c. The null value is only its type byte
             // with no string index, and the rect text "((0,0),(1,1))" takes 14 bytes with its
             // NUL, so "c" lands at 96 + 14 = 110.
             GGDictionary* dict = dictionary();
             dict->setObject("c", nullObject());
             dict->setObject("b", rectObject({0, 0, 1, 1}));
             dict->setObject("a", arrayOf({numberWithFloat(1.5f), pointObject({1, 2})}));
             return dict;
         },
         Bytes()
             .header(52)
             .u8(kDict)
             .u32(3)
             .u32(0)
             .u8(kArray)
             .u32(2)
             .scalar(kFloat, 1)
             .scalar(kPoint, 2)
             .u8(kArray) // a: [1.5, (1,2)]
             .u32(3)
             .scalar(kRect, 4) // b: ((0,0),(1,1))
             .u32(5)
             .u8(kNull) // c: NULL
             .u8(kDict)
             .u8(7)
             .u32(82)
             .u32(84)
             .u32(88)
             .u32(94)
             .u32(96)
             .u32(110)
             .u32(0xFFFFFFFF)
             .u8(8)
             .text("a")
             .text("1.5")
             .text("(1,2)")
             .text("b")
             .text("((0,0),(1,1))")
             .text("c")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Whole byte vectors are compared, so any change of order, index or offset shows as a
        // mismatch.
        EXPECT_EQ(binaryOf(c.make()), c.expected.bytes());
    }
}

TEST_F(BinaryValue, ReadsBackAsTheSameTree)
{
    GGDictionary* dict = sampleTree();
    // A full round trip through writer and reader; by textOf, equal text means the same kinds and
    // values.
    GGObject* read = parseBytes(binaryOf(dict));
    ASSERT_TRUE(isDictionary(read));
    EXPECT_EQ(textOf(read), textOf(dict));
    EXPECT_EQ(lastParseError(), nullptr) << slot();

    // Kinds the text form would blur: a key with spaces survives, and a float
    // stays a float even when its text has no decimal point.
    GGDictionary* floats = dictionary();
    floats->setFloat("whole", -2.0f);
    GGDictionary* readFloats = asDictionary(parseBytes(binaryOf(floats)));
    ASSERT_NE(readFloats, nullptr);
    ASSERT_TRUE(isNumber(readFloats->objectFor("whole")));
    EXPECT_TRUE(asNumber(readFloats->objectFor("whole"))->isFloat());
    EXPECT_EQ(readFloats->getFloat("whole", 0), -2.0f);
    ASSERT_NE(asDictionary(read)->objectFor("key with spaces"), nullptr);
}

TEST_F(BinaryValue, LargeTreesOutgrowTheFirstBuffer)
{
    // Zero-padded keys keep sorted order equal to numeric order. Keys, value texts and the
    // multiples of 7 are all distinct, so together with "list" the table holds 120001 texts.
    GGDictionary* dict = dictionary();
    GGArray* list = array();
    for (int i = 0; i < 40000; ++i) {
        dict->setObject(stringWithFormat("key%05d", i), stringWithFormat("value number %d", i));
        list->append(numberWithInt(i * 7));
    }
    dict->setObject("list", list);

    const std::vector<uint8_t> bytes = binaryOf(dict);
    EXPECT_GT(bytes.size(), 500000u);
    GGObject* read = parseBytes(bytes);
    ASSERT_TRUE(isDictionary(read));
    EXPECT_EQ(textOf(read), textOf(dict));
}

TEST_F(BinaryValue, ReadingInternsTextsAndSharesSmallNumbers)
{
    GGDictionary* dict = dictionary();
    dict->setObject("name", stringWithText("harbour"));
    dict->setInt("n", 7);
    GGDictionary* read = asDictionary(parseBytes(binaryOf(dict)));
    ASSERT_NE(read, nullptr);
    // Pointer comparisons: the reader hands back the interned string and the shared number for a
    // small int, so equal texts or values read anywhere give the same object.
    EXPECT_EQ(read->objectFor("name"), constantString("harbour"));
    EXPECT_EQ(read->objectFor("n"), sharedIntNumber(7));
    // Keys are interned as well, each equal to the constant string of its own text.
    for (const GGDictionary::Entry& entry : *read)
        EXPECT_EQ(entry.key.get(), constantString(entry.key->view()));
}

TEST_F(BinaryValue, DefinesReplacePayloadTextsBeforeConversion)
{
    GGDictionary* defines = dictionary();
    defines->setInt("W", 640);
    defines->setObject("NAME", stringWithText("bob"));
    defines->setFloat("S", 1.5f);
    defines->setObject("P", stringWithText("(3,4)"));
    defines->setObject("R", stringWithText("((1,2),(3,4))"));

    // Each of the five texts is both a key and a payload, which separates key lookup, never
    // replaced, from payload replacement. The type byte then chooses the conversion of the
    // replaced text, so "P" becomes "(3,4)" and then a point.
    const std::vector<uint8_t> bytes = image(Bytes()
                                                 .u8(kDict)
                                                 .u32(5)
                                                 .u32(0)
                                                 .scalar(kInt, 0) // W: W
                                                 .u32(1)
                                                 .scalar(kString, 1) // NAME: NAME
                                                 .u32(2)
                                                 .scalar(kFloat, 2) // S: S
                                                 .u32(3)
                                                 .scalar(kPoint, 3) // P: P
                                                 .u32(4)
                                                 .scalar(kRect, 4) // R: R
                                                 .u8(kDict),
                                             {"W", "NAME", "S", "P", "R"});

    GGDictionary* dict = asDictionary(parseBytes(bytes, defines));
    ASSERT_NE(dict, nullptr);
    ASSERT_EQ(dict->count(), 5);
    // Keys are never replaced.
    ASSERT_TRUE(isNumber(dict->objectFor("W")));
    EXPECT_TRUE(asNumber(dict->objectFor("W"))->isInt());
    EXPECT_EQ(dict->getInt("W", 0), 640);
    ASSERT_TRUE(isString(dict->objectFor("NAME")));
    EXPECT_EQ(asString(dict->objectFor("NAME"))->view(), "bob");
    ASSERT_TRUE(isNumber(dict->objectFor("S")));
    EXPECT_TRUE(asNumber(dict->objectFor("S"))->isFloat());
    EXPECT_EQ(dict->getFloat("S", 0), 1.5f);
    ASSERT_TRUE(isPointObject(dict->objectFor("P")));
    EXPECT_EQ(static_cast<GGPointObject*>(dict->objectFor("P"))->point(), (GGPoint{3, 4}));
    ASSERT_TRUE(isRectObject(dict->objectFor("R")));
    EXPECT_EQ(static_cast<GGRectObject*>(dict->objectFor("R"))->rect(), (GGRect{1, 2, 3, 4}));

    // Without defines the same texts are converted as they stand.
    GGDictionary* plain = asDictionary(parseBytes(bytes));
    ASSERT_NE(plain, nullptr);
    // Without a define, "W" read as an integer has no digits and gives 0, while a string payload
    // keeps the text as written.
    EXPECT_EQ(plain->getInt("W", -1), 0);
    EXPECT_EQ(asString(plain->objectFor("NAME"))->view(), "NAME");
}

TEST_F(BinaryValue, ParseDataChoosesTheFormByTheMarker)
{
    GGDictionary* dict = dictionary();
    dict->setInt("a", 1);
    const std::vector<uint8_t> binary = binaryOf(dict);
    // The data starts with the marker 1, 2, 3, 4, so it is read as binary; the plain text that
    // follows has no marker and is read as text.
    GGDictionary* fromBinary = asDictionary(parseData(dataWithBytes(binary.data(), binary.size()), nullptr));
    ASSERT_NE(fromBinary, nullptr);
    EXPECT_EQ(fromBinary->getInt("a", 0), 1);

    const std::string text = "a: 2";
    GGDictionary* fromText = asDictionary(parseData(dataWithBytes(text.data(), text.size()), nullptr));
    ASSERT_NE(fromText, nullptr);
    EXPECT_EQ(fromText->getInt("a", 0), 2);

    GGDictionary* defines = dictionary();
    defines->setInt("TWO", 2);
    const std::string withDefine = "a: TWO";
    GGDictionary* defined =
        asDictionary(parseData(dataWithBytes(withDefine.data(), withDefine.size()), defines));
    ASSERT_NE(defined, nullptr);
    // Identity with the shared number shows the define's integer ends up as the same shared small
    // number a literal 2 would give.
    EXPECT_EQ(defined->objectFor("a"), sharedIntNumber(2));

    // Zero-length data gives null without recording an error, unlike binary data that fails its
    // marker check.
    EXPECT_EQ(parseData(dataWithLength(0), nullptr), nullptr);
    EXPECT_EQ(lastParseError(), nullptr) << slot();
}

TEST_F(BinaryValue, RefusesABadMarker)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    // The message lists the first four bytes in decimal, and missing bytes read as 0, so two bytes
    // report 1,2,0,0 and none report 0,0,0,0.
    const Case cases[] = {
        {"last marker byte wrong", {1, 2, 3, 5, 1, 0, 0, 0, 12, 0, 0, 0}, "bad marker: 1,2,3,5"},
        {"text", {'a', ':', ' ', '1'}, "bad marker: 97,58,32,49"},
        {"two bytes read the rest as zeros", {1, 2}, "bad marker: 1,2,0,0"},
        {"no bytes", {}, "bad marker: 0,0,0,0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The slot persists between reads, so it is cleared for each case to keep one case's
        // message out of the next.
        clearLastParseError();
        EXPECT_EQ(parseBytes(c.bytes), nullptr);
        EXPECT_EQ(slot(), c.message);
    }
}

TEST_F(BinaryValue, ReadingClearsTheErrorSlotFirst)
{
    // A stale message left in the slot must be gone after a successful read.
    recordParseError("an older error");
    GGDictionary* dict = dictionary();
    dict->setInt("a", 1);
    EXPECT_NE(parseBytes(binaryOf(dict)), nullptr);
    EXPECT_EQ(lastParseError(), nullptr) << slot();
}

TEST_F(BinaryValue, StructuralErrorsAreRecordedWithoutLogging)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* message;
    };
    // Each image is well formed apart from one byte. In the second case the array's single element
    // is read, then the dictionary byte stands where the array byte closes it; the final byte
    // closes the root.
    const Case cases[] = {
        {"dictionary ends with the array marker",
         image(Bytes().u8(kDict).u32(1).u32(0).scalar(kInt, 1).u8(kArray), {"a", "1"}),
         "Illegal dict end marker"},
        {"array ends with the dictionary marker",
         image(Bytes().u8(kDict).u32(1).u32(0).u8(kArray).u32(1).scalar(kInt, 1).u8(kDict).u8(kDict),
               {"a", "1"}),
         "Illegal array end marker"},
        {"unknown type byte", image(Bytes().u8(kDict).u32(1).u32(0).u8(11).u8(kDict), {"a"}),
         "Illegal marker: 11"},
        {"zero type byte", image(Bytes().u8(kDict).u32(1).u32(0).u8(0).u8(kDict), {"a"}),
         "Illegal marker: 0"},
    };
    // Warnings are captured for the whole loop; these structural errors go only to the slot.
    LogCapture capture;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearLastParseError();
        parseBytes(c.bytes);
        EXPECT_EQ(slot(), c.message);
    }
    // The streamed message is evaluated only when the check fails, so front() is never reached on
    // an empty list.
    EXPECT_TRUE(capture.warnings().empty()) << capture.warnings().front();
}

TEST_F(BinaryValue, KeyOutsideTheTableSkipsItsEntry)
{
    // Four entries are counted, but keys 99 and 0xFFFFFFFF lie past the three strings, so those
    // two entries are dropped. Their values, an int and the array [2, null], are still read
    // through, which keeps the entries after them aligned.
    const std::vector<uint8_t> bytes = image(Bytes()
                                                 .u8(kDict)
                                                 .u32(4)
                                                 .u32(99)
                                                 .scalar(kInt, 1) // skipped
                                                 .u32(0)
                                                 .scalar(kInt, 1) // a: 2
                                                 .u32(0xFFFFFFFF)
                                                 .u8(kArray)
                                                 .u32(2)
                                                 .scalar(kInt, 1)
                                                 .u8(kNull)
                                                 .u8(kArray) // skipped
                                                 .u32(2)
                                                 .scalar(kString, 0) // b: "a"
                                                 .u8(kDict),
                                             {"a", "2", "b"});
    GGDictionary* dict = asDictionary(parseBytes(bytes));
    ASSERT_NE(dict, nullptr) << slot();
    // The text form ends each line with CRLF and quotes string values.
    EXPECT_EQ(textOf(dict), "a: 2\r\nb: \"a\"\r\n");
}

TEST_F(BinaryValue, ValueOutsideTheTableFailsTheWholeRead)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // Each key index is valid but a payload index is past the table: 2 with two strings,
    // 0xFFFFFFFF, 5, and 1 with one string. The first case puts the bad string in a dictionary
    // inside an array after a good entry, so even a late, deep failure discards the whole tree.
    const Case cases[] = {
        {"string in a nested array", image(Bytes()
                                               .u8(kDict)
                                               .u32(2)
                                               .u32(0)
                                               .scalar(kInt, 1)
                                               .u32(0)
                                               .u8(kArray)
                                               .u32(1)
                                               .u8(kDict)
                                               .u32(1)
                                               .u32(0)
                                               .scalar(kString, 2)
                                               .u8(kDict)
                                               .u8(kArray)
                                               .u8(kDict),
                                           {"a", "1"})},
        {"integer", image(Bytes().u8(kDict).u32(1).u32(0).scalar(kInt, 0xFFFFFFFF).u8(kDict), {"a"})},
        {"float", image(Bytes().u8(kDict).u32(1).u32(0).scalar(kFloat, 5).u8(kDict), {"a"})},
        {"point", image(Bytes().u8(kDict).u32(1).u32(0).scalar(kPoint, 1).u8(kDict), {"a"})},
        {"rect", image(Bytes().u8(kDict).u32(1).u32(0).scalar(kRect, 1).u8(kDict), {"a"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseBytes(c.bytes), nullptr);
    }
}

TEST_F(BinaryValue, RootMustBeADictionary)
{
    // An array, a string and a null at the root are each refused although their contents resolve.
    EXPECT_EQ(parseBytes(image(Bytes().u8(kArray).u32(1).scalar(kInt, 0).u8(kArray), {"1"})), nullptr);
    EXPECT_EQ(parseBytes(image(Bytes().scalar(kString, 0), {"a"})), nullptr);
    EXPECT_EQ(parseBytes(image(Bytes().u8(kNull), {})), nullptr);
}

// Nesting is counted in containers: a dictionary root holding levels - 1
// arrays, one inside the other, the innermost holding one integer or nothing.
enum class Innermost { Integer, Empty };
// With three levels and an integer this builds the root {"1": [[1]]}; with Empty the innermost
// array has a count of 0. The key and the integer share the text "1" at index 0.
std::vector<uint8_t> nestedImage(int levels, Innermost innermost = Innermost::Integer)
{
    Bytes root;
    root.u8(kDict).u32(1).u32(0);
    for (int level = 1; level < levels; ++level)
        root.u8(kArray).u32(level + 1 < levels || innermost == Innermost::Integer ? 1 : 0);
    if (innermost == Innermost::Integer)
        root.scalar(kInt, 0);
    for (int level = 1; level < levels; ++level)
        root.u8(kArray);
    root.u8(kDict);
    return image(root, {"1"});
}

TEST_F(BinaryValue, NestingIsLimitedInsteadOfExhaustingTheStack)
{
    // At exactly kMaxValueNesting containers the read succeeds, and the walk below goes through
    // kMaxValueNesting - 1 arrays to reach the integer 1.
    GGDictionary* atLimit = asDictionary(parseBytes(nestedImage(kMaxValueNesting)));
    ASSERT_NE(atLimit, nullptr) << slot();
    GGObject* value = atLimit->objectFor("1");
    for (int level = 1; level < kMaxValueNesting; ++level) {
        ASSERT_TRUE(isArray(value)) << "level " << level;
        value = asArray(value)->objectAt(0);
    }
    ASSERT_TRUE(isNumber(value));
    EXPECT_EQ(value->intValue(), 1);

    EXPECT_NE(parseBytes(nestedImage(kMaxValueNesting, Innermost::Empty)), nullptr) << slot();
    EXPECT_EQ(parseBytes(nestedImage(kMaxValueNesting + 1)), nullptr);
    // The text reader refuses this depth too, whatever the innermost holds.
    EXPECT_EQ(parseBytes(nestedImage(kMaxValueNesting + 1, Innermost::Empty)), nullptr);
    // 200000 levels make an image of about 1.2 million bytes, six per level, and the read still
    // returns null.
    EXPECT_EQ(parseBytes(nestedImage(200000)), nullptr);
}

TEST_F(BinaryValue, HugeCountsFailWithoutAllocating)
{
    // Only the table follows each count, so counts of 0xFFFFFFFF, 0x7FFFFFFF and 0x80000000, at
    // and beyond the edge of signed 32-bit range, cannot be met and each read returns null.
    EXPECT_EQ(parseBytes(image(Bytes().u8(kDict).u32(0xFFFFFFFF), {"a"})), nullptr);
    EXPECT_EQ(parseBytes(image(Bytes().u8(kDict).u32(1).u32(0).u8(kArray).u32(0x7FFFFFFF), {"a"})), nullptr);
    EXPECT_EQ(parseBytes(image(Bytes().u8(kDict).u32(0x80000000), {"a"})), nullptr);
}

// Reads past the end give zero bytes, so data cut inside the last string's
// terminator still reads in full, and data cut anywhere never crashes.
TEST_F(BinaryValue, TruncatedDataIsReadSafely)
{
    GGDictionary* dict = sampleTree();
    const std::vector<uint8_t> full = binaryOf(dict);
    ASSERT_GT(full.size(), 12u);
    // The table offset is the little-endian word in header bytes 8 to 11. The top byte is widened
    // first because uint8_t promotes to int, and shifting 128 or more left by 24 would overflow
    // int.
    const uint32_t table = full[8] | full[9] << 8 | full[10] << 16 | static_cast<uint32_t>(full[11]) << 24;

    const std::vector<uint8_t> withoutLastNul(full.begin(), full.end() - 1);
    // The dropped final NUL is read back as a zero, so the tree comes out whole.
    EXPECT_EQ(textOf(parseBytes(withoutLastNul)), textOf(dict));

    for (size_t length = 0; length < full.size(); ++length) {
        SCOPED_TRACE(length);
        const std::vector<uint8_t> cut(full.begin(), full.begin() + static_cast<ptrdiff_t>(length));
        GGObject* read = parseBytes(cut);
        // The streamed className() runs only when the check fails, and then read is not null.
        EXPECT_TRUE(read == nullptr || isDictionary(read)) << read->className();
        // The table's first byte sits at index table, so any cut this short loses the whole table,
        // no index can resolve and the read returns null.
        if (length <= table) {
            EXPECT_EQ(read, nullptr) << "the string table is missing";
        }
    }
}

TEST_F(BinaryValue, CorruptedDataIsReadSafely)
{
    const std::vector<uint8_t> full = binaryOf(sampleTree());
    for (size_t at = 0; at < full.size(); ++at) {
        // Every position gets each of these bytes: the type bytes 0, 1 and 2, the table byte 7,
        // the sign edge 0x7F and 0x80, and 0xFF.
        for (uint8_t byte : {0x00, 0x01, 0x02, 0x07, 0x7F, 0x80, 0xFF}) {
            std::vector<uint8_t> bad = full;
            bad[at] = byte;
            GGObject* read = parseBytes(bad);
            EXPECT_TRUE(read == nullptr || isDictionary(read))
                << "byte " << at << " set to " << static_cast<int>(byte);
        }
        // Little-endian words are written at every offset, unaligned ones too, and clipped at the
        // end of the data, so counts, indices and the table offset all meet huge, sign-edge and
        // mid-range values.
        for (uint32_t word : {0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0x00010000u}) {
            std::vector<uint8_t> bad = full;
            for (size_t i = 0; i < 4 && at + i < bad.size(); ++i)
                bad[at + i] = static_cast<uint8_t>(word >> (8 * i));
            GGObject* read = parseBytes(bad);
            EXPECT_TRUE(read == nullptr || isDictionary(read)) << "word at " << at << " set to " << word;
        }
    }
}

} // namespace
