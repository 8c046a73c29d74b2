// Scalar text forms (points, rectangles, colours) and the typed getters of
// GGDictionary that read stored values by those rules, including symbolic
// defines and the dictionary-shaped geometry forms.
#include "core/GGArray.h"
#include "core/GGDictionary.h"
#include "core/GGGeometryObjects.h"
#include "core/GGNumber.h"
#include "core/GGString.h"
#include "core/GGValueText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Compares each coordinate with EXPECT_FLOAT_EQ, which allows a few units of float rounding, so
// expected values written as fractions such as 1.0f / 3.0f or k128 still match what the parser
// computed.
void expectPoint(GGPoint actual, GGPoint expected)
{
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
}

// A rect is held as two corners (x0, y0) and (x1, y1), not as an origin and a size; the geometry
// test below shows this, where x=3, w=10 becomes x0=3, x1=13.
void expectRect(GGRect actual, GGRect expected)
{
    EXPECT_FLOAT_EQ(actual.x0, expected.x0);
    EXPECT_FLOAT_EQ(actual.y0, expected.y0);
    EXPECT_FLOAT_EQ(actual.x1, expected.x1);
    EXPECT_FLOAT_EQ(actual.y1, expected.y1);
}

void expectColor(GGColor actual, GGColor expected)
{
    EXPECT_FLOAT_EQ(actual.r, expected.r);
    EXPECT_FLOAT_EQ(actual.g, expected.g);
    EXPECT_FLOAT_EQ(actual.b, expected.b);
    EXPECT_FLOAT_EQ(actual.a, expected.a);
}

// Colour channels are scaled by 255, so "ff" gives 1 and a byte of 0x80 gives 128/255, about
// 0.50196, rather than exactly 0.5.
constexpr float k128 = 128.0f / 255.0f;

// The first character picks the form: '(' expects parentheses and anything else expects braces.
// That is why " (1,2)" fails: the space selects the brace form, and the '(' that follows does not
// fit it.
TEST(ScanPoint, ReadsTheBracketFormChosenByTheFirstCharacter)
{
    struct Case {
        const char* name;
        const char* text;
        bool read;
        GGPoint point;
    };
    const Case cases[] = {
        {"parentheses", "(1,2)", true, {1, 2}},
        {"braces", "{3.5,-4}", true, {3.5f, -4}},
        {"space after the comma", "(1, 2)", true, {1, 2}},
        {"exponents", "(1e2,-2.5e-1)", true, {100, -0.25f}},
        {"closing bracket is not needed", "(1,2", true, {1, 2}},
        {"one number", "(1)", false, {}},
        {"braces inside parentheses", "({1,2})", false, {}},
        {"leading space picks the brace form", " (1,2)", false, {}},
        {"square brackets", "[1,2]", false, {}},
        {"word", "junk", false, {}},
        {"empty", "", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The output is preset to -7 so that a successful read which left a coordinate unwritten
        // would show up as a mismatch.
        GGPoint out{-7, -7};
        EXPECT_EQ(scanPoint(c.text, &out), c.read);
        // After a failed read the contents of the output are not part of the contract, so they are
        // only checked on success.
        if (c.read)
            expectPoint(out, c.point);
    }
}

// A rect is two points nested in an outer pair of the same bracket kind. A bare point, a missing
// fourth number, or parentheses around braces all fail.
TEST(ScanRect, NeedsAllFourNumbers)
{
    struct Case {
        const char* name;
        const char* text;
        bool read;
        GGRect rect;
    };
    const Case cases[] = {
        {"parentheses", "((0,0),(10,20))", true, {0, 0, 10, 20}},
        {"braces", "{{1,2},{3,4}}", true, {1, 2, 3, 4}},
        {"negative floats", "((-1.5,2),(3,-4.25))", true, {-1.5f, 2, 3, -4.25f}},
        {"three numbers", "((0,0),(10))", false, {}},
        {"a point", "(1,2)", false, {}},
        {"mixed brackets", "({1,2},{3,4})", false, {}},
        {"word", "junk", false, {}},
        {"empty", "", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GGRect out{-7, -7, -7, -7};
        EXPECT_EQ(scanRect(c.text, &out), c.read);
        if (c.read)
            expectRect(out, c.rect);
    }
}

// Two forms are accepted: '#' followed by six hex digits in either case, which always gives alpha
// 1, or four brace-enclosed components taken as they are. Three components, a colour name, or '#'
// alone all fail.
TEST(ScanColor, ReadsHexAndFourComponentForms)
{
    struct Case {
        const char* name;
        const char* text;
        bool read;
        GGColor color;
    };
    const Case cases[] = {
        {"hex red", "#ff0000", true, {1, 0, 0, 1}},
        {"upper-case hex", "#00FF80", true, {0, 1, k128, 1}},
        {"components", "{0.25,0.5,0.75,0.125}", true, {0.25f, 0.5f, 0.75f, 0.125f}},
        {"three components", "{1,0,0}", false, {}},
        {"colour name", "red", false, {}},
        {"hash alone", "#", false, {}},
        {"empty", "", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GGColor out{-7, -7, -7, -7};
        EXPECT_EQ(scanColor(c.text, &out), c.read);
        if (c.read)
            expectColor(out, c.color);
    }
}

// The integer is read as 0xAARRGGBB, with each byte divided by 255. In 0x12345678 the alpha is
// 0x12/255, red 0x34, green 0x56 and blue 0x78. A value with a zero top byte is fully transparent,
// not opaque.
TEST(ColorFromInt, TakesAlphaFromTheTopByte)
{
    struct Case {
        const char* name;
        uint32_t argb;
        GGColor color;
    };
    const Case cases[] = {
        {"half-transparent red", 0x80FF0000u, {1, 0, 0, k128}},
        {"opaque green", 0xFF00FF00u, {0, 1, 0, 1}},
        {"no alpha byte is transparent", 0x000000FFu, {0, 0, 1, 0}},
        {"every channel distinct", 0x12345678u, {0x34 / 255.0f, 0x56 / 255.0f, 0x78 / 255.0f, 0x12 / 255.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectColor(colorFromInt(c.argb), c.color);
    }
}

// Both append to the string rather than replacing it, and they format numbers like %g with six
// significant digits: 1/3 becomes 0.333333, 1e7 becomes 1e+07, and integral values drop their
// fraction ("-2", "10").
TEST(ScalarText, PointsAndRectsAreAppendedWithSixSignificantDigits)
{
    std::string text = "p=";
    appendPointText(text, {1.5f, -2});
    EXPECT_EQ(text, "p=(1.5,-2)");

    text.clear();
    appendPointText(text, {1.0f / 3.0f, 1.0e7f});
    EXPECT_EQ(text, "(0.333333,1e+07)");

    text = "r=";
    appendRectText(text, {0, 0, 10, 20.25f});
    EXPECT_EQ(text, "r=((0,0),(10,20.25))");
}

// Each getter row stores one value under "v" (or nothing) in a fresh
// dictionary and reads it back through the getter under test.
using MakeValue = GGObject* (*)();

// With a null maker the key is never set, which differs from storing nullObject(): the first tests
// a missing key, the second a stored null value.
GGDictionary* holding(MakeValue make)
{
    GGDictionary* dict = dictionary();
    if (make)
        dict->setObject("v", make());
    return dict;
}

GGObject* noValue() { return nullptr; }

// Symbolic names the integer and float getters resolve.
GGDictionary* sampleDefines()
{
    // WIDTH holds a number and HALF holds text that must itself be parsed ("320"). SCALE tests the
    // float path, and ON lets getBool show that defines are not looked up.
    GGDictionary* defines = dictionary();
    defines->setInt("WIDTH", 640);
    defines->setObject("HALF", stringWithText("320"));
    defines->setFloat("SCALE", 1.5f);
    defines->setInt("ON", 1);
    return defines;
}

// Numbers truncate toward zero (2.7 becomes 2, -2.7 becomes -2). Text is parsed by its numeric
// prefix, so "12abc" gives 12 and "abc" gives 0. A name is resolved through the defines only when
// defines are attached. An unknown name gives 0, but a point, a null or a missing key gives the
// fallback -1.
TEST(GGDictionaryGetInt, ReadsNumbersStringsAndDefines)
{
    struct Case {
        const char* name;
        MakeValue make;
        bool withDefines;
        int32_t expected;
    };
    const Case cases[] = {
        {"integer", []() -> GGObject* { return numberWithInt(42); }, false, 42},
        {"float truncates", []() -> GGObject* { return numberWithFloat(2.7f); }, false, 2},
        {"negative float truncates toward zero", []() -> GGObject* { return numberWithFloat(-2.7f); }, false,
         -2},
        {"numeric text", []() -> GGObject* { return stringWithText("12"); }, false, 12},
        {"text with a numeric prefix", []() -> GGObject* { return stringWithText("12abc"); }, false, 12},
        {"text that is no number is 0", []() -> GGObject* { return stringWithText("abc"); }, false, 0},
        {"define with a number", []() -> GGObject* { return stringWithText("WIDTH"); }, true, 640},
        {"define with a string", []() -> GGObject* { return stringWithText("HALF"); }, true, 320},
        {"unknown name with defines", []() -> GGObject* { return stringWithText("NOPE"); }, true, 0},
        {"define name without defines", []() -> GGObject* { return stringWithText("WIDTH"); }, false, 0},
        {"point gives the fallback",
         []() -> GGObject* {
             return pointObject({1, 2});
         },
         false, -1},
        {"null gives the fallback", []() -> GGObject* { return nullObject(); }, false, -1},
        {"missing gives the fallback", noValue, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GGDictionary* dict = holding(c.make);
        // Defines are attached to the same dictionary that holds "v"; without them "WIDTH" is just
        // non-numeric text and reads as 0.
        if (c.withDefines)
            dict->setDefines(sampleDefines());
        EXPECT_EQ(dict->getInt("v", -1), c.expected);
    }
}

// These follow the same rules as getInt without truncation. Exponent text is accepted, a define
// holding text ("HALF") is parsed to 320, and a non-scalar value such as an array gives the
// fallback -1.
TEST(GGDictionaryGetFloat, ReadsNumbersStringsAndDefines)
{
    struct Case {
        const char* name;
        MakeValue make;
        bool withDefines;
        float expected;
    };
    const Case cases[] = {
        {"float", []() -> GGObject* { return numberWithFloat(0.25f); }, false, 0.25f},
        {"integer", []() -> GGObject* { return numberWithInt(3); }, false, 3},
        {"numeric text", []() -> GGObject* { return stringWithText("2.5"); }, false, 2.5f},
        {"exponent text", []() -> GGObject* { return stringWithText("1e-3"); }, false, 0.001f},
        {"text that is no number is 0", []() -> GGObject* { return stringWithText("abc"); }, false, 0},
        {"define with a float", []() -> GGObject* { return stringWithText("SCALE"); }, true, 1.5f},
        {"define with a string", []() -> GGObject* { return stringWithText("HALF"); }, true, 320},
        {"array gives the fallback", []() -> GGObject* { return array(); }, false, -1},
        {"missing gives the fallback", noValue, false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GGDictionary* dict = holding(c.make);
        if (c.withDefines)
            dict->setDefines(sampleDefines());
        EXPECT_FLOAT_EQ(dict->getFloat("v", -1), c.expected);
    }
}

// Only all-lowercase or all-uppercase yes/true/no/false are recognised as words. Any other text is
// parsed as a number, so "Yes" reads as 0 and gives false even when the fallback is true. Numbers
// are truncated first, so 0.5 becomes 0 and reads as false.
TEST(GGDictionaryGetBool, ReadsTheBooleanWordsAndIgnoresDefines)
{
    struct Case {
        const char* name;
        MakeValue make;
        bool fallback;
        bool expected;
    };
    const Case cases[] = {
        {"yes", []() -> GGObject* { return stringWithText("yes"); }, false, true},
        {"true", []() -> GGObject* { return stringWithText("true"); }, false, true},
        {"YES", []() -> GGObject* { return stringWithText("YES"); }, false, true},
        {"TRUE", []() -> GGObject* { return stringWithText("TRUE"); }, false, true},
        {"no", []() -> GGObject* { return stringWithText("no"); }, true, false},
        {"false", []() -> GGObject* { return stringWithText("false"); }, true, false},
        {"NO", []() -> GGObject* { return stringWithText("NO"); }, true, false},
        {"FALSE", []() -> GGObject* { return stringWithText("FALSE"); }, true, false},
        {"mixed case is read as a number", []() -> GGObject* { return stringWithText("Yes"); }, true, false},
        {"numeric text 2", []() -> GGObject* { return stringWithText("2"); }, false, true},
        {"numeric text 0", []() -> GGObject* { return stringWithText("0"); }, true, false},
        {"a define name is not resolved", []() -> GGObject* { return stringWithText("ON"); }, true, false},
        {"integer 5", []() -> GGObject* { return numberWithInt(5); }, false, true},
        {"integer 0", []() -> GGObject* { return numberWithInt(0); }, true, false},
        {"float 0.5 truncates to 0", []() -> GGObject* { return numberWithFloat(0.5f); }, true, false},
        {"point gives the fallback",
         []() -> GGObject* {
             return pointObject({1, 1});
         },
         true, true},
        {"missing gives the fallback", noValue, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GGDictionary* dict = holding(c.make);
        // Defines are attached on every row, so the "ON" row shows they are ignored: ON holds 1,
        // yet the text reads as the number 0 and gives false.
        dict->setDefines(sampleDefines());
        EXPECT_EQ(dict->getBool("v", c.fallback), c.expected);
    }
}

// Numbers are formatted with six significant digits and no trailing fraction for integral floats
// (2.0 becomes "2"). A stored string is returned as the same object, not a copy, and any other
// kind gives the fallback.
TEST(GGDictionaryGetString, FormatsNumbersAndReturnsStringsThemselves)
{
    struct Case {
        const char* name;
        MakeValue make;
        const char* expected;
    };
    const Case cases[] = {
        {"integer", []() -> GGObject* { return numberWithInt(42); }, "42"},
        {"negative integer", []() -> GGObject* { return numberWithInt(-7); }, "-7"},
        {"float", []() -> GGObject* { return numberWithFloat(1.5f); }, "1.5"},
        {"float to six digits", []() -> GGObject* { return numberWithFloat(3.14159265f); }, "3.14159"},
        {"integral float", []() -> GGObject* { return numberWithFloat(2.0f); }, "2"},
        {"string", []() -> GGObject* { return stringWithText("abc"); }, "abc"},
        {"point gives the fallback",
         []() -> GGObject* {
             return pointObject({1, 2});
         },
         "fallback"},
        {"null gives the fallback", []() -> GGObject* { return nullObject(); }, "fallback"},
        {"missing gives the fallback", noValue, "fallback"},
    };
    GGString* fallback = stringWithText("fallback");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GGString* result = holding(c.make)->getString("v", fallback);
        // ASSERT, not EXPECT, because the next line dereferences the result.
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result->view(), c.expected);
    }

    GGDictionary* dict = dictionary();
    GGString* stored = stringWithText("kept");
    dict->setObject("v", stored);
    // This compares pointers, so it checks that the stored string object itself comes back.
    EXPECT_EQ(dict->getString("v", fallback), stored);
}

// A point object is returned directly, and text is read by scanPoint's rules. Text that fails to
// scan, and every other kind, including a rect object, gives the fallback.
TEST(GGDictionaryGetPoint, ReadsPointObjectsAndPointText)
{
    struct Case {
        const char* name;
        MakeValue make;
        GGPoint expected;
    };
    const GGPoint fallback{-1, -1};
    const Case cases[] = {
        {"point object",
         []() -> GGObject* {
             return pointObject({3, 4});
         },
         {3, 4}},
        {"parenthesised text", []() -> GGObject* { return stringWithText("(1.5,2)"); }, {1.5f, 2}},
        {"braced text", []() -> GGObject* { return stringWithText("{5,6}"); }, {5, 6}},
        {"junk gives the fallback", []() -> GGObject* { return stringWithText("junk"); }, fallback},
        {"one number gives the fallback", []() -> GGObject* { return stringWithText("(1)"); }, fallback},
        {"number gives the fallback", []() -> GGObject* { return numberWithInt(3); }, fallback},
        {"dictionary gives the fallback", []() -> GGObject* { return dictionary(); }, fallback},
        {"rect gives the fallback",
         []() -> GGObject* {
             return rectObject({1, 2, 3, 4});
         },
         fallback},
        {"missing gives the fallback", noValue, fallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectPoint(holding(c.make)->getPoint("v", fallback), c.expected);
    }
}

// Unlike getPoint, text that fails scanRect does not give the fallback. The result is all zeros,
// for junk, for a truncated rect and for empty text alike. Only values that are neither text nor a
// rect object give the fallback.
TEST(GGDictionaryGetRect, UnreadableTextGivesZerosNotTheFallback)
{
    struct Case {
        const char* name;
        MakeValue make;
        GGRect expected;
    };
    const GGRect fallback{-1, -1, -1, -1};
    const Case cases[] = {
        {"rect object",
         []() -> GGObject* {
             return rectObject({1, 2, 3, 4});
         },
         {1, 2, 3, 4}},
        {"parenthesised text",
         []() -> GGObject* { return stringWithText("((0,0),(10,20))"); },
         {0, 0, 10, 20}},
        {"braced text", []() -> GGObject* { return stringWithText("{{1,2},{3,4}}"); }, {1, 2, 3, 4}},
        {"junk gives zeros", []() -> GGObject* { return stringWithText("junk"); }, {0, 0, 0, 0}},
        {"three numbers give zeros", []() -> GGObject* { return stringWithText("((1,2),(3"); }, {0, 0, 0, 0}},
        {"empty text gives zeros", []() -> GGObject* { return stringWithText(""); }, {0, 0, 0, 0}},
        {"number gives the fallback", []() -> GGObject* { return numberWithInt(3); }, fallback},
        {"point gives the fallback",
         []() -> GGObject* {
             return pointObject({1, 2});
         },
         fallback},
        {"missing gives the fallback", noValue, fallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectRect(holding(c.make)->getRect("v", fallback), c.expected);
    }
}

// An integer is converted by colorFromInt's ARGB rule, so 0x00FF00 comes out green with alpha 0.
// Text that fails scanColor gives opaque black (0,0,0,1), not the fallback, while a non-text,
// non-number value does give the fallback.
TEST(GGDictionaryGetColor, ReadsHexComponentsAndIntegers)
{
    struct Case {
        const char* name;
        MakeValue make;
        GGColor expected;
    };
    const GGColor fallback{0.5f, 0.5f, 0.5f, 0.5f};
    const Case cases[] = {
        {"hex text", []() -> GGObject* { return stringWithText("#ff0000"); }, {1, 0, 0, 1}},
        {"mixed hex", []() -> GGObject* { return stringWithText("#FF8000"); }, {1, k128, 0, 1}},
        {"component text",
         []() -> GGObject* { return stringWithText("{0.25,0.5,0.75,0.125}"); },
         {0.25f, 0.5f, 0.75f, 0.125f}},
        {"integer with alpha",
         []() -> GGObject* { return numberWithInt(static_cast<int32_t>(0x80FF0000u)); },
         {1, 0, 0, k128}},
        {"integer without alpha", []() -> GGObject* { return numberWithInt(0x00FF00); }, {0, 1, 0, 0}},
        {"colour name gives opaque black", []() -> GGObject* { return stringWithText("red"); }, {0, 0, 0, 1}},
        {"empty text gives opaque black", []() -> GGObject* { return stringWithText(""); }, {0, 0, 0, 1}},
        {"point gives the fallback",
         []() -> GGObject* {
             return pointObject({1, 2});
         },
         fallback},
        {"missing gives the fallback", noValue, fallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectColor(holding(c.make)->getColor("v", fallback), c.expected);
    }
}

// Each getter returns the stored object only when it is of its own container kind. The text
// "[1,2]" is not parsed into an array, and a dictionary is not accepted as an array or the other
// way round.
TEST(GGDictionaryGetContainers, ReturnTheValueOnlyForItsOwnKind)
{
    GGArray* list = array();
    GGDictionary* inner = dictionary();
    GGArray* otherList = array();
    GGDictionary* otherInner = dictionary();

    GGDictionary* dict = dictionary();
    dict->setObject("list", list);
    dict->setObject("inner", inner);
    dict->setObject("text", stringWithText("[1,2]"));

    EXPECT_EQ(dict->getArray("list", otherList), list);
    EXPECT_EQ(dict->getArray("inner", otherList), otherList);
    EXPECT_EQ(dict->getArray("text", otherList), otherList);
    EXPECT_EQ(dict->getArray("missing", otherList), otherList);
    EXPECT_EQ(dict->getDictionary("inner", otherInner), inner);
    EXPECT_EQ(dict->getDictionary("list", otherInner), otherInner);
    EXPECT_EQ(dict->getDictionary("text", otherInner), otherInner);
    // A null fallback is accepted and returned as it is for a missing key.
    EXPECT_EQ(dict->getDictionary("missing", nullptr), nullptr);
}

// A value is stored under the empty key, so these checks show that a null key is not treated as ""
// and every getter falls back.
TEST(GGDictionaryGetters, NullKeyGivesTheFallback)
{
    GGDictionary* dict = dictionary();
    dict->setInt("", 5);
    GGString* fallback = stringWithText("fallback");

    EXPECT_EQ(dict->getInt(nullptr, -1), -1);
    EXPECT_FLOAT_EQ(dict->getFloat(nullptr, -1), -1);
    EXPECT_TRUE(dict->getBool(nullptr, true));
    EXPECT_EQ(dict->getString(nullptr, fallback), fallback);
    expectPoint(dict->getPoint(nullptr, {-1, -2}), {-1, -2});
    expectRect(dict->getRect(nullptr, {-1, -2, -3, -4}), {-1, -2, -3, -4});
    expectColor(dict->getColor(nullptr, {0.5f, 0.5f, 0.5f, 0.5f}), {0.5f, 0.5f, 0.5f, 0.5f});
    EXPECT_EQ(dict->getArray(nullptr, nullptr), nullptr);
    EXPECT_EQ(dict->getDictionary(nullptr, nullptr), nullptr);
}

// setInt and setFloat keep the kind of number they were given, which the isInt and isFloat checks
// confirm. setPoint stores a point object that getPoint returns unchanged.
TEST(GGDictionarySetters, StoreValuesTheGettersReadBack)
{
    GGDictionary* dict = dictionary();
    dict->setInt("count", 100000);
    dict->setFloat("scale", 0.75f);
    dict->setPoint("at", {3, -4});

    GGNumber* count = asNumber(dict->objectFor("count"));
    // asNumber gives null when the object is not a number; ASSERT stops the test before it is
    // dereferenced.
    ASSERT_NE(count, nullptr);
    EXPECT_TRUE(count->isInt());
    EXPECT_EQ(dict->getInt("count", 0), 100000);
    // The dictionary took over the creation reference: it holds the only one.
    EXPECT_EQ(count->refCount(), 1);

    GGNumber* scale = asNumber(dict->objectFor("scale"));
    ASSERT_NE(scale, nullptr);
    EXPECT_TRUE(scale->isFloat());
    EXPECT_FLOAT_EQ(dict->getFloat("scale", 0), 0.75f);

    ASSERT_TRUE(isPointObject(dict->objectFor("at")));
    EXPECT_EQ(dict->objectFor("at")->refCount(), 1);
    expectPoint(dict->getPoint("at", {}), {3, -4});
}

// The keys x, y, w and h are each read with getInt's rules, so the text "3" gives 3 and the float
// 4.9 truncates to 4. rectValue builds corners from them: (3,4) and (3+10, 4+20), which is
// (13,24).
TEST(GGDictionaryGeometry, PointSizeAndRectFormsReadWithIntegerRules)
{
    GGDictionary* dict = dictionary();
    dict->setObject("x", stringWithText("3"));
    dict->setFloat("y", 4.9f);
    dict->setInt("w", 10);
    dict->setObject("h", stringWithText("20"));

    expectPoint(dict->pointValue({-1, -1}), {3, 4});
    expectPoint(dict->sizeValue(), {10, 20});
    expectRect(dict->rectValue(), {3, 4, 13, 24});

    GGDictionary* empty = dictionary();
    // With no keys present each coordinate reads as 0, so the {-1,-1} passed to pointValue does
    // not show through.
    expectPoint(empty->pointValue({-1, -1}), {0, 0});
    expectPoint(empty->sizeValue(), {0, 0});
    expectRect(empty->rectValue(), {0, 0, 0, 0});
}

} // namespace
