// The text reader: the relaxed JSON dialect (optional braces and commas,
// comments, bare words, "+" concatenation, points and rectangles), defines,
// error messages with their line, and the limits that keep hostile text safe.
#include "LogCapture.h"
#include "core/GGArray.h"
#include "core/GGDictionary.h"
#include "core/GGGeometryObjects.h"
#include "core/GGJson.h"
#include "core/GGLog.h"
#include "core/GGNumber.h"
#include "core/GGRef.h"
#include "core/GGString.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The length is passed along with the bytes, so a view into a longer string parses only its own
// bytes.
GGObject* parseText(std::string_view text, GGDictionary* defines = nullptr)
{
    return GGJson::parse(stringWithBytes(text.data(), static_cast<int32_t>(text.size())), defines);
}

// The error slot keeps the first error until it is cleared. Clearing it before and after each test
// keeps one test's error out of the next.
class JsonReader : public testing::Test {
  protected:
    void SetUp() override { clearLastParseError(); }
    void TearDown() override { clearLastParseError(); }

    // An empty message means no error may have been recorded or logged.
    void expectParseError(const std::string& message)
    {
        if (message.empty()) {
            // The streamed message is built only when the expectation fails. So lastParseError()
            // is not null, and the warnings are not empty, whenever they are dereferenced here.
            EXPECT_EQ(lastParseError(), nullptr) << lastParseError()->text();
            EXPECT_TRUE(m_capture.warnings().empty()) << m_capture.warnings().front();
            return;
        }
        ASSERT_NE(lastParseError(), nullptr);
        // The same message is recorded with a "BJSON" prefix and logged with a "JSON" one, and
        // exactly one warning must have been logged.
        EXPECT_EQ(lastParseError()->view(), "BJSON Parse error: " + message);
        EXPECT_EQ(m_capture.warnings(), std::vector<std::string>{"JSON Parse error: " + message});
    }

    GGDictionary* parseDictionary(std::string_view text, GGDictionary* defines = nullptr)
    {
        GGObject* result = parseText(text, defines);
        // The text is streamed into the failure message, so a row that does not give a dictionary
        // shows its input.
        EXPECT_TRUE(isDictionary(result)) << text;
        return asDictionary(result);
    }

    // Collects every warning logged while the fixture lives, across all parses of one test.
    LogCapture m_capture;
};

// The shape a value row expects.
enum class Shape { Int, Float, String, Null, Point, Rect };
// One record serves every shape. Only the fields for its shape are read, and a point keeps its
// coordinates in r.x0 and r.y0.
struct Expected {
    Shape shape;
    int32_t i = 0;
    float f = 0;
    const char* s = "";
    GGRect r{};
};
Expected anInt(int32_t i) { return {.shape = Shape::Int, .i = i}; }
Expected aFloat(float f) { return {.shape = Shape::Float, .f = f}; }
Expected aString(const char* s) { return {.shape = Shape::String, .s = s}; }
Expected theNull() { return {.shape = Shape::Null}; }
Expected aPoint(float x, float y) { return {.shape = Shape::Point, .r = {x, y, 0, 0}}; }
Expected aRect(float x0, float y0, float x1, float y1)
{
    return {.shape = Shape::Rect, .r = {x0, y0, x1, y1}};
}

// A failed ASSERT here returns from this helper only. The calling row's remaining checks and the
// following rows still run.
void expectValue(GGObject* value, const Expected& e)
{
    ASSERT_NE(value, nullptr);
    switch (e.shape) {
    case Shape::Int:
        ASSERT_TRUE(isNumber(value)) << value->className();
        // An integer and a float are both numbers; isInt and isFloat tell "42" apart from "1.50".
        EXPECT_TRUE(asNumber(value)->isInt());
        EXPECT_EQ(value->intValue(), e.i);
        break;
    case Shape::Float:
        ASSERT_TRUE(isNumber(value)) << value->className();
        EXPECT_TRUE(asNumber(value)->isFloat());
        EXPECT_FLOAT_EQ(value->floatValue(), e.f);
        break;
    case Shape::String:
        ASSERT_TRUE(isString(value)) << value->className();
        EXPECT_EQ(asString(value)->view(), e.s);
        break;
    case Shape::Null: EXPECT_TRUE(isNull(value)) << value->className(); break;
    case Shape::Point: {
        ASSERT_TRUE(isPointObject(value)) << value->className();
        // The cast relies on the isPointObject check, which the ASSERT above has made hold.
        const GGPoint p = static_cast<GGPointObject*>(value)->point();
        EXPECT_FLOAT_EQ(p.x, e.r.x0);
        EXPECT_FLOAT_EQ(p.y, e.r.y0);
        break;
    }
    case Shape::Rect: {
        ASSERT_TRUE(isRectObject(value)) << value->className();
        const GGRect r = static_cast<GGRectObject*>(value)->rect();
        EXPECT_FLOAT_EQ(r.x0, e.r.x0);
        EXPECT_FLOAT_EQ(r.y0, e.r.y0);
        EXPECT_FLOAT_EQ(r.x1, e.r.x1);
        EXPECT_FLOAT_EQ(r.y1, e.r.y1);
        break;
    }
    }
}

struct ValueCase {
    const char* name;
    const char* text;
    Expected expected;
};

TEST_F(JsonReader, ReadsEachKindOfValue)
{
    // Numbers are plain decimals: a second dot or an exponent turns the token into a bare word,
    // although the point row reads 2e1 as 20. Only upper-case YES, NO and NULL are keywords, and
    // quoting keeps them text. An unknown escape such as \q keeps just its letter.
    const ValueCase cases[] = {
        {"integer", "v: 42", anInt(42)},
        {"leading zeros", "v: 007", anInt(7)},
        {"negative integer", "v: -12", anInt(-12)},
        {"lone minus is zero", "v: -", anInt(0)},
        {"float", "v: 1.50", aFloat(1.5f)},
        {"negative float", "v: -0.25", aFloat(-0.25f)},
        {"two dots make a word", "v: 1.2.3", aString("1.2.3")},
        {"exponent makes a word", "v: 1e5", aString("1e5")},
        {"YES", "v: YES", anInt(1)},
        {"NO", "v: NO", anInt(0)},
        {"NULL", "v: NULL", theNull()},
        {"quoted YES stays text", "v: \"YES\"", aString("YES")},
        {"quoted number stays text", "v: \"12\"", aString("12")},
        {"true is a word", "v: true", aString("true")},
        {"lower-case yes is a word", "v: yes", aString("yes")},
        {"equals sign separator", "v = word", aString("word")},
        {"colon ends a bare word", "v:w", aString("w")},
        {"comment characters inside a bare word", "v: x//y", aString("x//y")},
        {"semicolon inside a bare word", "v: a;b", aString("a;b")},
        {"single quotes", "v: 'a \"b\" c'", aString("a \"b\" c")},
        {"escapes", R"(v: "t\tn\nr\rq\"b\\z\q")", aString("t\tn\nr\rq\"b\\zq")},
        {"empty quotes", "v: \"\"", aString("")},
        {"raw line break ends a quoted string", "v: \"abc\nw: 1", aString("abc")},
        {"escaped line break ends a quoted string", "v: \"abc\\\nw: 1", aString("abc")},
        {"plus right after the quote", "v: \"x\"+\"y\"", aString("xy")},
        {"plus then a space", "v: \"x\"+ \"y\"", aString("xy")},
        {"plus then a bare word", "v: \"x\"+y", aString("xy")},
        {"chained plus", "v: 'a'+\"b\"+'c'", aString("abc")},
        {"point", "v: (1, 2)", aPoint(1, 2)},
        {"point with exponents", "v: (-1.5,2e1)", aPoint(-1.5f, 20)},
        {"rect", "v: ((0,0),(10,20))", aRect(0, 0, 10, 20)},
        {"rect with spaces", "v: ( (1, 2), (3, 4) )", aRect(1, 2, 3, 4)},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row is parsed on its own and checked for a recorded error straight away. The
        // warnings are checked once, after all rows.
        GGDictionary* dict = parseDictionary(c.text);
        ASSERT_NE(dict, nullptr);
        expectValue(dict->objectFor("v"), c.expected);
        EXPECT_EQ(lastParseError(), nullptr);
    }
    EXPECT_TRUE(m_capture.warnings().empty());
}

TEST_F(JsonReader, BracesAndCommasAreOptional)
{
    // The same two entries are written bare, with commas, in braces, with quoted keys, and across
    // CR-LF lines with tabs.
    const char* texts[] = {
        "a = 1 b = 2", "a: 1, b: 2", "{a: 1 b: 2}", "{ \"a\": 1, \"b\": 2 }", "\n\ta=1\r\n\tb=2\r\n",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        GGDictionary* dict = parseDictionary(text);
        ASSERT_NE(dict, nullptr);
        EXPECT_EQ(dict->count(), 2);
        expectValue(dict->objectFor("a"), anInt(1));
        expectValue(dict->objectFor("b"), anInt(2));
    }
    expectParseError("");
}

TEST_F(JsonReader, CommentsRunToTheEndOfTheLine)
{
    // A ';' or '//' starts a comment where a token could start. Inside a bare word, as in the
    // "x//y" and "a;b" value rows, they are plain text.
    GGDictionary* dict = parseDictionary("; a comment: 1\n"
                                         "// another = 2\n"
                                         "a: 1 ; trailing b: 2\n"
                                         "c: 3 // trailing d: 4\n");
    ASSERT_NE(dict, nullptr);
    // Only a and c are read, because b and d sit after comment markers.
    EXPECT_EQ(dict->count(), 2);
    expectValue(dict->objectFor("a"), anInt(1));
    expectValue(dict->objectFor("c"), anInt(3));
    expectParseError("");
}

TEST_F(JsonReader, ReadsNestedContainers)
{
    // [2 3] has no comma between its elements. The list mixes a number, an array, a dictionary, a
    // string and a point.
    GGDictionary* dict = parseDictionary("list: [1, [2 3], {b: 4}, \"x\", (5,6)]\n"
                                         "inner: {deeper: {c: NULL}}\n"
                                         "empty: []\n"
                                         "none: {}\n");
    ASSERT_NE(dict, nullptr);

    GGArray* list = dict->getArray("list", nullptr);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 5);
    expectValue(list->objectAt(0), anInt(1));
    GGArray* pair = asArray(list->objectAt(1));
    ASSERT_NE(pair, nullptr);
    ASSERT_EQ(pair->count(), 2);
    expectValue(pair->objectAt(1), anInt(3));
    GGDictionary* element = asDictionary(list->objectAt(2));
    ASSERT_NE(element, nullptr);
    expectValue(element->objectFor("b"), anInt(4));
    expectValue(list->objectAt(3), aString("x"));
    expectValue(list->objectAt(4), aPoint(5, 6));

    GGDictionary* deeper = dict->getDictionary("inner", nullptr)->getDictionary("deeper", nullptr);
    ASSERT_NE(deeper, nullptr);
    expectValue(deeper->objectFor("c"), theNull());

    // Empty brackets and braces still give containers with zero entries, not missing values.
    ASSERT_NE(dict->getArray("empty", nullptr), nullptr);
    EXPECT_EQ(dict->getArray("empty", nullptr)->count(), 0);
    ASSERT_NE(dict->getDictionary("none", nullptr), nullptr);
    EXPECT_EQ(dict->getDictionary("none", nullptr)->count(), 0);
    expectParseError("");
}

TEST_F(JsonReader, TopLevelBracketReadsAnArray)
{
    // A '[' at the start gives an array as the result instead of a dictionary.
    GGArray* list = asArray(parseText("[1, two, (3,4)]"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 3);
    expectValue(list->objectAt(0), anInt(1));
    expectValue(list->objectAt(1), aString("two"));
    expectValue(list->objectAt(2), aPoint(3, 4));
    expectParseError("");
}

TEST_F(JsonReader, RepeatedKeyKeepsTheLastValue)
{
    GGDictionary* dict = parseDictionary("a: 1 b: 2 a: 3");
    ASSERT_NE(dict, nullptr);
    // Two entries, not three: the second a replaces the first.
    EXPECT_EQ(dict->count(), 2);
    expectValue(dict->objectFor("a"), anInt(3));
}

TEST_F(JsonReader, SkipsAByteOrderMark)
{
    // The literal is split so that the "a" is not read as a further hex digit of the \xBF escape.
    GGDictionary* dict = parseDictionary("\xEF\xBB\xBF"
                                         "a: 1");
    ASSERT_NE(dict, nullptr);
    EXPECT_EQ(dict->count(), 1);
    expectValue(dict->objectFor("a"), anInt(1));

    // The mark is skipped before a top-level array too. '[' is not a hex digit, so no split is
    // needed here.
    GGArray* list = asArray(parseText("\xEF\xBB\xBF[7]"));
    ASSERT_NE(list, nullptr);
    expectValue(list->objectAt(0), anInt(7));
    expectParseError("");
}

TEST_F(JsonReader, KeysAndStringsAreInternedAndSmallNumbersShared)
{
    GGDictionary* dict = parseDictionary("name: harbour n: 7 yes: YES f: 1.0");
    ASSERT_NE(dict, nullptr);
    // These check identity, not equality: each value is the very object that constantString or the
    // shared-number function returns, and YES shares its object with the integer 1.
    EXPECT_EQ(dict->objectFor("name"), constantString("harbour"));
    EXPECT_EQ(dict->objectFor("n"), sharedIntNumber(7));
    EXPECT_EQ(dict->objectFor("yes"), sharedIntNumber(1));
    EXPECT_EQ(dict->objectFor("f"), sharedFloatNumber(1));
    // Every key, not only the ones looked up, must be the interned object for its own text.
    for (const GGDictionary::Entry& entry : *dict)
        EXPECT_EQ(entry.key.get(), constantString(entry.key->view())) << entry.key->text();
}

TEST_F(JsonReader, DefinesReplaceValueTokensBeforeTheyAreRead)
{
    GGDictionary* defines = dictionary();
    defines->setInt("WIDTH", 640);
    defines->setObject("NAME", stringWithText("bob"));
    defines->setObject("FLAG", stringWithText("YES"));

    // A define replaces a value token even when it is quoted, but a quoted token stays text. The
    // replacement text is then read as a token would be, so "YES" becomes 1. A word with no define
    // stays as it is.
    const ValueCase cases[] = {
        {"number define", "v: WIDTH", anInt(640)},
        {"quoted define is replaced but stays text", "v: \"WIDTH\"", aString("640")},
        {"string define", "v: NAME", aString("bob")},
        {"define text is read as a keyword", "v: FLAG", anInt(1)},
        {"unknown word", "v: HEIGHT", aString("HEIGHT")},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(c.name);
        GGDictionary* dict = parseDictionary(c.text, defines);
        ASSERT_NE(dict, nullptr);
        expectValue(dict->objectFor("v"), c.expected);
    }

    // Keys are not replaced: the entry keeps the key WIDTH, while the same word as an array
    // element becomes 640.
    GGDictionary* dict = parseDictionary("WIDTH: 1 list: [WIDTH]", defines);
    ASSERT_NE(dict, nullptr);
    expectValue(dict->objectFor("WIDTH"), anInt(1));
    ASSERT_NE(dict->getArray("list", nullptr), nullptr);
    expectValue(dict->getArray("list", nullptr)->objectAt(0), anInt(640));

    // Without defines the same word is plain text.
    GGDictionary* plain = parseDictionary("v: WIDTH");
    ASSERT_NE(plain, nullptr);
    expectValue(plain->objectFor("v"), aString("WIDTH"));
    expectParseError("");
}

// Each row is one faulty text: the message recorded (without the prefixes)
// and whether anything was built.
TEST(JsonReaderErrors, RecordTheFirstErrorWithItsLine)
{
    // Built marks texts that still give a result despite the error: an unclosed point or rect, or
    // an empty key.
    enum class Result { Null, Built };
    struct Case {
        const char* name;
        const char* text;
        const char* message;
        Result result;
    };
    // Lines are counted at a line feed, at a CR-LF pair once, and at a lone carriage return, and
    // blank and comment lines count too. With a space before it, '+' is not taken as
    // concatenation, and the message is the one for a key without a separator.
    const Case cases[] = {
        {"space before plus", "name: \"x\"  + \"y\"", "Missing = or : around line 1", Result::Null},
        {"key without separator", "a 1", "Missing = or : around line 1", Result::Null},
        {"point without comma", "p: (1 2)", "Expected , parsing () around line 1", Result::Null},
        {"point without closing parenthesis", "p: (1,2", "Expected ) parsing () around line 1",
         Result::Built},
        {"rect without closing parenthesis", "r: ((0,0),(10,20)", "Expected ) parsing rect around line 1",
         Result::Built},
        {"equals as a value", "a: = 1", "Unexpected = around line 1", Result::Null},
        {"colon as a value", "a: : 1", "Unexpected : around line 1", Result::Null},
        {"missing value", "a:", "Missing value after = or : around line 1", Result::Null},
        {"array closed by a brace", "a: [1, 2}", "Unexpected } around line 1", Result::Null},
        {"top-level array closed by a brace", "[1, }", "Unexpected } around line 1", Result::Null},
        {"unterminated array", "a: [1,", "Error in array around line 1", Result::Null},
        {"equals inside an array", "a: [=]", "Unexpected = around line 1", Result::Null},
        {"empty key", "\"\": 1", "key: \"\" is invalid around line 1", Result::Built},
        {"line feeds", "a: 1\nb: 2\nc: (1 2)", "Expected , parsing () around line 3", Result::Null},
        {"carriage return and line feed", "a: 1\r\nb: 2\r\nc: (1 2)", "Expected , parsing () around line 3",
         Result::Null},
        {"lone carriage returns", "a: 1\rb: 2\rc: (1 2)", "Expected , parsing () around line 3",
         Result::Null},
        {"blank and comment lines", "; one\n\n// three\nc: (1 2)", "Expected , parsing () around line 4",
         Result::Null},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The slot is cleared for each row because it keeps the first error. A fresh capture per
        // row holds only that row's warning.
        clearLastParseError();
        LogCapture capture;
        GGObject* result = parseText(c.text);
        EXPECT_EQ(result == nullptr, c.result == Result::Null);
        ASSERT_NE(lastParseError(), nullptr);
        EXPECT_EQ(lastParseError()->view(), std::string("BJSON Parse error: ") + c.message);
        const std::string warning = std::string("JSON Parse error: ") + c.message;
        EXPECT_EQ(capture.warnings(), std::vector<std::string>{warning});
    }
    // This test has no fixture TearDown, so it clears the slot itself.
    clearLastParseError();
}

TEST_F(JsonReader, ErrorsInsideAPointStillKeepTheValue)
{
    GGDictionary* dict = parseDictionary("p: (1,2");
    ASSERT_NE(dict, nullptr);
    expectValue(dict->objectFor("p"), aPoint(1, 2));

    clearLastParseError();
    dict = parseDictionary("r: ((0,0),(10,20)");
    ASSERT_NE(dict, nullptr);
    expectValue(dict->objectFor("r"), aRect(0, 0, 10, 20));
}

TEST_F(JsonReader, TheSlotKeepsTheFirstErrorUntilCleared)
{
    // A failure, a success, then a failure two lines down. The slot keeps the first message, while
    // each failure logs its own warning.
    EXPECT_EQ(parseText("a: (1 2)"), nullptr);
    EXPECT_NE(parseText("b: 2"), nullptr);
    EXPECT_EQ(parseText("\n\nc:"), nullptr);
    ASSERT_NE(lastParseError(), nullptr);
    EXPECT_EQ(lastParseError()->view(), "BJSON Parse error: Expected , parsing () around line 1");
    // Every failed parse still logs its own warning.
    EXPECT_EQ(m_capture.warnings(), (std::vector<std::string>{
                                        "JSON Parse error: Expected , parsing () around line 1",
                                        "JSON Parse error: Missing value after = or : around line 3",
                                    }));

    clearLastParseError();
    EXPECT_EQ(lastParseError(), nullptr);
    EXPECT_EQ(parseText("\n\nc:"), nullptr);
    ASSERT_NE(lastParseError(), nullptr);
    EXPECT_EQ(lastParseError()->view(), "BJSON Parse error: Missing value after = or : around line 3");
}

TEST_F(JsonReader, MissingTextIsAnError)
{
    // A null string and a string without text both give the same message.
    EXPECT_EQ(GGJson::parse(nullptr, nullptr), nullptr);
    expectParseError("nullptr utf8 input string around line 1");

    clearLastParseError();
    // Cleared so that the second check sees only the second parse's warning.
    m_capture.clear();
    const GGRef<GGString> noText = GGRef<GGString>::adopt(GGString::makeWithoutText());
    EXPECT_EQ(GGJson::parse(noText.get(), nullptr), nullptr);
    expectParseError("nullptr utf8 input string around line 1");
}

TEST_F(JsonReader, EmptyTextWarnsAndGivesAnEmptyDictionary)
{
    // Unlike the blank text in the next test, empty text logs a warning. That warning has no
    // parse-error prefix, and nothing is recorded in the slot.
    GGDictionary* dict = parseDictionary("");
    ASSERT_NE(dict, nullptr);
    EXPECT_EQ(dict->count(), 0);
    EXPECT_EQ(lastParseError(), nullptr);
    EXPECT_EQ(m_capture.warnings(), std::vector<std::string>{"GGJson: Empty input string"});
}

TEST_F(JsonReader, BlankTextIsAnEmptyDictionaryWithoutWarning)
{
    GGDictionary* dict = parseDictionary(" \r\n\t; nothing here\n");
    ASSERT_NE(dict, nullptr);
    EXPECT_EQ(dict->count(), 0);
    expectParseError("");
}

// Nesting is counted in containers: n opening brackets are n levels.
std::string nestedArrays(int levels)
{
    // For example, nestedArrays(3) is "[[[]]]", which is three levels.
    return std::string(static_cast<size_t>(levels), '[') + std::string(static_cast<size_t>(levels), ']');
}

TEST_F(JsonReader, NestingIsLimitedInsteadOfExhaustingTheStack)
{
    // Exactly kMaxValueNesting levels still parse. The loop walks down kMaxValueNesting - 1
    // single-element arrays to the innermost one, which is empty.
    GGObject* atLimit = parseText(nestedArrays(kMaxValueNesting));
    ASSERT_TRUE(isArray(atLimit));
    GGObject* innermost = atLimit;
    for (int level = 1; level < kMaxValueNesting; ++level) {
        ASSERT_EQ(asArray(innermost)->count(), 1) << "level " << level;
        innermost = asArray(innermost)->objectAt(0);
    }
    ASSERT_TRUE(isArray(innermost));
    EXPECT_EQ(asArray(innermost)->count(), 0);
    expectParseError("");

    // One level past the limit is refused with an error.
    EXPECT_EQ(parseText(nestedArrays(kMaxValueNesting + 1)), nullptr);
    EXPECT_NE(lastParseError(), nullptr);

    clearLastParseError();
    // Far past the limit, both with arrays and with dictionaries opened by "a:{", the parse must
    // come back null with an error recorded.
    EXPECT_EQ(parseText(nestedArrays(200000)), nullptr);
    EXPECT_NE(lastParseError(), nullptr);
    clearLastParseError();
    std::string nestedObjects;
    for (int level = 0; level < 200000; ++level)
        nestedObjects += "a:{";
    EXPECT_EQ(parseText(nestedObjects), nullptr);
    EXPECT_NE(lastParseError(), nullptr);
}

// A token is never cut, however long: keys, bare words and quoted strings
// read back whole, escapes and all, around and far beyond what a fixed token
// buffer used to hold, and the entry after a long one still reads.
TEST_F(JsonReader, LongTokensReadBackWhole)
{
    struct Case {
        std::string name;
        std::string text;
        std::string key;
        std::string value;
    };
    std::vector<Case> cases;
    // An escape first sends the string through the token buffer; the rest
    // is plain text copied after it.
    for (const size_t length : {63999, 64000, 64001, 200000}) {
        // The value is the escaped newline plus length - 1 plain bytes, length bytes in all, so
        // the four rows straddle 64000.
        const std::string plain(length - 1, 'a');
        cases.push_back({"escape then " + std::to_string(length - 1) + " plain bytes",
                         "v: \"\\n" + plain + "\"\nafter: 1", "v", "\n" + plain});
    }
    const std::string plain(200000, 'b');
    // A 200000-byte bare word, double-quoted string and single-quoted string, each followed by
    // another entry.
    cases.push_back({"bare word", "v: " + plain + "\nafter: 1", "v", plain});
    cases.push_back({"quoted", "v: \"" + plain + "\"\nafter: 1", "v", plain});
    cases.push_back({"single-quoted", "v: '" + plain + "'\nafter: 1", "v", plain});
    // A 200000-byte key, looked up later by the same text.
    cases.push_back({"key", plain + ": x\nafter: 1", plain, "x"});
    cases.push_back({"quoted key", "\"" + plain + "\": x\nafter: 1", plain, "x"});
    cases.push_back({"concatenated to", "v: \"" + plain + "\"+\"!\"\nafter: 1", "v", plain + "!"});

    std::string escapedSource;
    std::string escapedValue;
    // Each repeat is eight source characters, four escapes, that read back as four bytes, so 50000
    // repeats give 200000 bytes.
    for (int i = 0; i < 50000; ++i) {
        escapedSource += "\\\"\\\\\\n\\t";
        escapedValue += "\"\\\n\t";
    }
    cases.push_back({"only escapes", "v: \"" + escapedSource + "\"\nafter: 1", "v", escapedValue});

    std::string mixedSource;
    std::string mixedValue;
    // 400 runs of 499 letters, cycling through a to z, each followed by an escaped carriage
    // return: 400 × 500 = 200000 bytes.
    for (int i = 0; i < 400; ++i) {
        const std::string run(499, static_cast<char>('a' + i % 26));
        mixedSource += run + "\\r";
        mixedValue += run + "\r";
    }
    cases.push_back({"runs between escapes", "v: '" + mixedSource + "'\nafter: 1", "v", mixedValue});

    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Not parseDictionary: its failure message would print the text.
        GGDictionary* dict = asDictionary(parseText(row.text));
        ASSERT_NE(dict, nullptr);
        expectParseError("");
        // Two entries show that the long token did not swallow the "after" entry.
        EXPECT_EQ(dict->count(), 2);
        GGString* value = asString(dict->objectFor(row.key.c_str()));
        // Streams the key's size instead of the key itself, which may be 200000 bytes long.
        ASSERT_NE(value, nullptr) << "no entry under the " << row.key.size() << "-byte key";
        // Compared as a flag so a failure does not print 200 KB.
        EXPECT_TRUE(value->view() == row.value)
            << "read " << value->length() << " bytes, expected " << row.value.size();
        EXPECT_EQ(dict->getInt("after", -1), 1);
    }
}

// The text appended after "+" goes through a 1024-byte buffer.
TEST_F(JsonReader, LongConcatenationsAreKeptUpToTheBufferAndCutSafelyBeyond)
{
    // 1023 appended bytes are read back whole after the "x".
    const std::string fits(1023, 'y');
    GGDictionary* dict = parseDictionary("v: \"x\"+\"" + fits + "\"");
    ASSERT_NE(dict, nullptr);
    expectValue(dict->objectFor("v"), aString(("x" + fits).c_str()));
    expectParseError("");

    const std::string tooLong(5000, 'z');
    const std::string full = "x" + tooLong;
    // 5000 bytes are appended, once as a quoted string and once as a bare word. All the test asks
    // is that any value produced is a start of the full text.
    for (const std::string& text : {"v: \"x\"+\"" + tooLong + "\"", "v: \"x\"+" + tooLong}) {
        GGDictionary* result = asDictionary(parseText(text));
        // Getting no dictionary, or no value, passes; only a wrong or overlong value fails.
        if (!result)
            continue;
        if (GGString* value = asString(result->objectFor("v"))) {
            EXPECT_TRUE(full.starts_with(value->view()));
        }
    }
}

} // namespace
