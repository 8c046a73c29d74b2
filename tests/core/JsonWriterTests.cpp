// The text writer: exact output bytes (two passes, indentation, CRLF),
// escapes and "%g" numbers, objects it cannot write, round trips through the
// reader, and the file writing behind writeDictionaryFile.
#include "LogCapture.h"
#include "ScratchFolder.h"

#include "core/GGArray.h"
#include "core/GGData.h"
#include "core/GGDictionary.h"
#include "core/GGFileIO.h"
#include "core/GGGeometryObjects.h"
#include "core/GGJson.h"
#include "core/GGLog.h"
#include "core/GGNumber.h"
#include "core/GGString.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <span>
#include <string>
#include <vector>

namespace {

// Gives the depth-0 bare text, or "<null>" when textForDictionary returns null, so a failed write
// shows up as a readable mismatch in EXPECT_EQ instead of a null dereference.
std::string bareText(const GGDictionary* dict)
{
    GGString* text = textForDictionary(dict, 0, GGTextForm::Bare);
    return text ? std::string(text->view()) : std::string("<null>");
}

// Appends the objects in the order given, so the array's element order is the order written in the
// braces.
GGArray* arrayOf(std::initializer_list<GGObject*> objects)
{
    GGArray* list = array();
    for (GGObject* obj : objects)
        list->append(obj);
    return list;
}

// Insertion order plays no part in the expected text: count, name and scale come out sorted by
// key, then box, then list, nothing, pos and sub sorted by key. Inside sub, k comes before inner.
// Array elements keep their order. Each nesting level adds four spaces, and every line ends in
// CRLF.
TEST(TextForDictionary, WritesScalarsFirstThenEverythingElseInKeyOrder)
{
    GGDictionary* sub = dictionary();
    sub->setInt("k", 2);
    sub->setObject("inner", arrayOf({numberWithInt(1)}));
    GGDictionary* element = dictionary();
    element->setInt("k", 2);

    GGDictionary* dict = dictionary();
    dict->setObject("sub", sub);
    dict->setObject("name", stringWithText("a \"quoted\" word"));
    dict->setPoint("pos", {1, 2});
    dict->setInt("count", 3);
    dict->setObject("nothing", nullObject());
    dict->setObject("box", rectObject({0, 0, 10, 20}));
    dict->setFloat("scale", 1.5f);
    dict->setObject("list",
                    arrayOf({numberWithInt(1), stringWithText("x"), element, arrayOf({numberWithInt(3)})}));

    // Nested containers open on the key's line ("list: [") and close at the parent's indent. For
    // example, the element dictionary sits at depth 1 inside list, so its k is indented eight
    // spaces and its brace four.
    EXPECT_EQ(bareText(dict), "count: 3\r\n"
                              "name: \"a \\\"quoted\\\" word\"\r\n"
                              "scale: 1.5\r\n"
                              "box: ((0,0),(10,20))\r\n"
                              "list: [\r\n"
                              "    1\r\n"
                              "    \"x\"\r\n"
                              "    {\r\n"
                              "        k: 2\r\n"
                              "    }\r\n"
                              "    [\r\n"
                              "        3\r\n"
                              "    ]\r\n"
                              "]\r\n"
                              "nothing: NULL\r\n"
                              "pos: (1,2)\r\n"
                              "sub: {\r\n"
                              "    k: 2\r\n"
                              "    inner: [\r\n"
                              "        1\r\n"
                              "    ]\r\n"
                              "}\r\n");
}

// Entries are indented by 4 × depth spaces. In braced form the opening brace is never indented and
// the closing brace sits one level shallower than the entries. So at depth 2 the entries get eight
// spaces and the "}" gets four; at depth 0 and at depth 1 both braces start at column zero.
TEST(TextForDictionary, BracedFormIndentsByDepth)
{
    GGDictionary* dict = dictionary();
    dict->setInt("a", 1);
    dict->setObject("l", arrayOf({numberWithInt(2)}));

    struct Case {
        const char* name;
        int depth;
        GGTextForm form;
        const char* expected;
    };
    const Case cases[] = {
        {"bare at depth 0", 0, GGTextForm::Bare, "a: 1\r\nl: [\r\n    2\r\n]\r\n"},
        {"braced at depth 0", 0, GGTextForm::Braced, "{\r\na: 1\r\nl: [\r\n    2\r\n]\r\n}\r\n"},
        {"braced at depth 1", 1, GGTextForm::Braced,
         "{\r\n    a: 1\r\n    l: [\r\n        2\r\n    ]\r\n}\r\n"},
        {"braced at depth 2", 2, GGTextForm::Braced,
         "{\r\n        a: 1\r\n        l: [\r\n            2\r\n        ]\r\n    }\r\n"},
        {"bare at depth 1", 1, GGTextForm::Bare, "    a: 1\r\n    l: [\r\n        2\r\n    ]\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GGString* text = textForDictionary(dict, c.depth, c.form);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->view(), c.expected);
    }

    // An empty dictionary yields an empty string rather than null, so callers can tell "nothing to
    // write" from a failure.
    GGString* empty = textForDictionary(dictionary(), 0, GGTextForm::Bare);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->view(), "");
}

// Only the double quote, backslash, LF and CR become escape pairs. Tab, single quote and
// multi-byte UTF-8 pass through byte for byte, so the reader has to accept a raw tab inside
// quotes.
TEST(TextForDictionary, EscapesOnlyLineBreaksQuotesAndBackslashes)
{
    struct Case {
        const char* name;
        const char* text;
        const char* written;
    };
    const Case cases[] = {
        {"plain", "abc", "\"abc\""},
        {"empty", "", "\"\""},
        {"double quote", "say \"hi\"", R"("say \"hi\"")"},
        {"backslash", "a\\b", R"("a\\b")"},
        {"line feed", "a\nb", R"("a\nb")"},
        {"carriage return", "a\rb", R"("a\rb")"},
        {"tab is written as it is", "a\tb", "\"a\tb\""},
        {"single quote is written as it is", "it's", "\"it's\""},
        {"UTF-8 is written as it is", "caf\xC3\xA9", "\"caf\xC3\xA9\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GGDictionary* dict = dictionary();
        dict->setObject("s", stringWithText(c.text));
        EXPECT_EQ(bareText(dict), std::string("s: ") + c.written + "\r\n");
    }
}

// Integers go through "%d" and floats through "%g". "%g" keeps six significant digits, drops
// trailing zeros and switches to exponent form when the exponent is below -4 or at least 6. So
// 123456789 becomes 1.23457e+08 and 1e6 becomes 1e+06. Points and rects format each component the
// same way, with commas and no spaces.
TEST(TextForDictionary, WritesNumbersWithPercentDAndPercentG)
{
    struct Case {
        const char* name;
        // A captureless lambda converts to this function pointer, so each case builds a fresh
        // object when the loop runs.
        GGObject* (*make)();
        const char* written;
    };
    const Case cases[] = {
        {"integer", []() -> GGObject* { return numberWithInt(-42); }, "-42"},
        {"largest integer", []() -> GGObject* { return numberWithInt(std::numeric_limits<int32_t>::max()); },
         "2147483647"},
        {"float", []() -> GGObject* { return numberWithFloat(1.5f); }, "1.5"},
        {"six significant digits", []() -> GGObject* { return numberWithFloat(3.14159265f); }, "3.14159"},
        {"a tenth", []() -> GGObject* { return numberWithFloat(0.1f); }, "0.1"},
        {"integral float", []() -> GGObject* { return numberWithFloat(-2.0f); }, "-2"},
        {"small float", []() -> GGObject* { return numberWithFloat(1.0e-7f); }, "1e-07"},
        {"large float", []() -> GGObject* { return numberWithFloat(123456789.0f); }, "1.23457e+08"},
        {"point",
         []() -> GGObject* {
             return pointObject({0.5f, -1.0f / 3.0f});
         },
         "(0.5,-0.333333)"},
        {"rect",
         []() -> GGObject* {
             return rectObject({-1, 2.25f, 1e6f, 4});
         },
         "((-1,2.25),(1e+06,4))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GGDictionary* dict = dictionary();
        dict->setObject("v", c.make());
        EXPECT_EQ(bareText(dict), std::string("v: ") + c.written + "\r\n");
    }
}

// Both writers report an object they have no form for: the text writer puts
// "ERROR" in its place and goes on, the binary writer gives up.
TEST(DictionaryWriters, ReportObjectsTheyCannotWrite)
{
    // Covers one data object and one line object. Both go through the same path: one is stored as
    // a dictionary value and one as an array element.
    struct Case {
        const char* name;
        GGObject* (*make)();
        const char* className;
    };
    const Case cases[] = {
        {"data", []() -> GGObject* { return dataWithLength(4); }, "GGData"},
        {"line", []() -> GGObject* { return lineObject(); }, "GGLineObject"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string warning =
            std::string("Error trying to emit ") + c.className + " in a GGDictionary!";
        GGDictionary* dict = dictionary();
        dict->setInt("a", 1);
        dict->setObject("odd", c.make());
        // make() is called again, so the array holds a second object distinct from the "odd"
        // value.
        dict->setObject("list", arrayOf({c.make()}));

        // The capture is made just before the text write, so the two expected warnings are the
        // array element's and the value's. The array's comes first because list sorts before odd.
        LogCapture capture;
        EXPECT_EQ(bareText(dict), "a: 1\r\nlist: [\r\n    ERROR\r\n]\r\nodd: ERROR\r\n");
        EXPECT_EQ(capture.warnings(), (std::vector<std::string>{warning, warning}));

        // A separate capture keeps the binary writer's warnings apart from the text writer's. Only
        // the first one is checked, since the binary writer stops at the first object it cannot
        // write.
        LogCapture binaryCapture;
        EXPECT_EQ(binaryForDictionary(dict), nullptr);
        ASSERT_FALSE(binaryCapture.warnings().empty());
        EXPECT_EQ(binaryCapture.warnings().front(), warning);
    }
}

// Deep comparison of two value trees; a float is compared with the value its
// "%g" text reads back as, which is all the text form keeps.
void expectSameTree(const GGObject* written, const GGObject* read, const std::string& path)
{
    ASSERT_NE(read, nullptr) << path;
    ASSERT_EQ(written->baseKind(), read->baseKind()) << path << ": " << read->className();
    switch (written->baseKind()) {
    case kKindDictionary: {
        // Entries are compared by position, so the read dictionary's entries() must come out in
        // the same order as the written one's.
        const auto& a = static_cast<const GGDictionary*>(written)->entries();
        const auto& b = static_cast<const GGDictionary*>(read)->entries();
        ASSERT_EQ(a.size(), b.size()) << path;
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i].key->view(), b[i].key->view()) << path;
            expectSameTree(a[i].value.get(), b[i].value.get(), path + "." + std::string(a[i].key->view()));
        }
        break;
    }
    case kKindArray: {
        const auto* a = static_cast<const GGArray*>(written);
        const auto* b = static_cast<const GGArray*>(read);
        ASSERT_EQ(a->count(), b->count()) << path;
        for (int32_t i = 0; i < a->count(); ++i)
            expectSameTree(a->objectAt(i), b->objectAt(i), path + "[" + std::to_string(i) + "]");
        break;
    }
    case kKindString:
    case kKindMutableString:
        EXPECT_EQ(static_cast<const GGString*>(written)->view(), static_cast<const GGString*>(read)->view())
            << path;
        break;
    case kKindNumber: {
        const auto* a = static_cast<const GGNumber*>(written);
        const auto* b = static_cast<const GGNumber*>(read);
        // Whether a number is an int or a float must survive the trip as well as its value.
        ASSERT_EQ(a->isFloat(), b->isFloat()) << path;
        if (a->isFloat()) {
            // Example: pi is stored as 3.14159265f and written as "3.14159", so the read value
            // must equal strtof("3.14159"), not the original float.
            char text[32];
            std::snprintf(text, sizeof text, "%g", static_cast<double>(a->floatValue()));
            EXPECT_EQ(b->floatValue(), std::strtof(text, nullptr)) << path;
        } else {
            EXPECT_EQ(a->intValue(), b->intValue()) << path;
        }
        break;
    }
    case kKindPointObject:
        EXPECT_EQ(static_cast<const GGPointObject*>(written)->point(),
                  static_cast<const GGPointObject*>(read)->point())
            << path;
        break;
    case kKindRectObject:
        EXPECT_EQ(static_cast<const GGRectObject*>(written)->rect(),
                  static_cast<const GGRectObject*>(read)->rect())
            << path;
        break;
    // A null object carries nothing beyond its kind, which was already checked above.
    case kKindNullObject: break;
    // Data and line objects are written as ERROR, so a tree that contains one cannot round-trip
    // and counts as a failure.
    default: ADD_FAILURE() << path << ": unexpected " << written->className();
    }
}

// The strings mimic other syntax (a keyword, NULL, leading-zero digits, comment markers, point
// text). They must read back as strings, which shows the quotes alone decide their type. It also
// includes int32 extremes, empty containers inside an array, and arrays nested three deep.
GGDictionary* sampleTree()
{
    GGDictionary* inner = dictionary();
    inner->setObject("text", stringWithText("say \"hi\"\\ now\nnext\rline\ttab"));
    inner->setObject("list", arrayOf({dictionary(), array(), nullObject(), numberWithInt(-255)}));

    GGDictionary* dict = dictionary();
    dict->setObject("empty", stringWithText(""));
    dict->setObject("keyword", stringWithText("YES"));
    dict->setObject("null word", stringWithText("NULL"));
    dict->setObject("digits", stringWithText("0012"));
    dict->setObject("comment", stringWithText("; not a comment // nor this"));
    dict->setObject("pointText", stringWithText("(1,2)"));
    dict->setObject("utf8", stringWithText("caf\xC3\xA9"));
    dict->setInt("zero", 0);
    dict->setInt("big", 123456789);
    dict->setInt("max", std::numeric_limits<int32_t>::max());
    dict->setInt("min", std::numeric_limits<int32_t>::min());
    dict->setFloat("pi", 3.14159265f);
    dict->setFloat("negative", -0.0625f);
    dict->setPoint("at", {-1.5f, 0.25f});
    dict->setObject("box", rectObject({0, -10, 1280.5f, 720}));
    dict->setObject("nothing", nullObject());
    dict->setObject("inner", inner);
    dict->setObject("mixed", arrayOf({numberWithInt(1), numberWithFloat(2.5f), stringWithText("three"),
                                      pointObject({4, 5}), arrayOf({arrayOf({stringWithText("deep")})})}));
    return dict;
}

TEST(TextForDictionary, ReadsBackAsTheSameTree)
{
    // "null word" is the one key with a space: see KeyWithASpaceDoesNotReadBack.
    GGDictionary* dict = sampleTree();
    // The key is removed and re-added under a name without a space, keeping the NULL-text string
    // value in the tree.
    dict->removeObject("null word");
    dict->setObject("nullWord", stringWithText("NULL"));

    // Clearing first means lastParseError afterwards reflects only the parses in this test.
    clearLastParseError();
    GGObject* read = GGJson::parse(textForDictionary(dict, 0, GGTextForm::Bare), nullptr);
    expectSameTree(dict, read, "root");
    EXPECT_EQ(lastParseError(), nullptr);

    // Braced text at depth 0 must also parse, and to the same tree as the bare form.
    GGObject* braced = GGJson::parse(textForDictionary(dict, 0, GGTextForm::Braced), nullptr);
    expectSameTree(dict, braced, "braced");
    EXPECT_EQ(lastParseError(), nullptr);
}

TEST(TextForDictionary, KeyWithASpaceDoesNotReadBack)
{
    GGDictionary* dict = dictionary();
    dict->setInt("a b", 1);
    EXPECT_EQ(bareText(dict), "a b: 1\r\n");

    clearLastParseError();
    LogCapture capture;
    EXPECT_EQ(GGJson::parse(textForDictionary(dict, 0, GGTextForm::Bare), nullptr), nullptr);
    ASSERT_NE(lastParseError(), nullptr);
    EXPECT_EQ(lastParseError()->view(), "BJSON Parse error: Missing = or : around line 1");
    // Cleared again so the stored error does not carry into tests that expect none.
    clearLastParseError();
}

TEST(WriteDictionaryFile, WritesTheBareTextOrTheBinaryForm)
{
    ScratchFolder folder;
    ASSERT_TRUE(folder.made());
    GGDictionary* dict = sampleTree();

    const std::string textPath = folder.file("tree.txt");
    // The text file must hold exactly the depth-0 bare text, CRLFs included.
    ASSERT_TRUE(writeDictionaryFile(textPath.c_str(), dict, 0, GGValueForm::Text));
    EXPECT_EQ(fileBytes(textPath), bareText(dict));

    const std::string binaryPath = folder.file("tree.bin");
    // The binary file must equal binaryForDictionary's bytes for the same tree.
    ASSERT_TRUE(writeDictionaryFile(binaryPath.c_str(), dict, 0, GGValueForm::Binary));
    GGData* binary = binaryForDictionary(dict);
    ASSERT_NE(binary, nullptr);
    const std::span<const uint8_t> expected = binary->span();
    EXPECT_EQ(fileBytes(binaryPath), std::string(expected.begin(), expected.end()));
}

TEST(WriteFile, AFailedWriteLeavesThePreviousContent)
{
    ScratchFolder folder;
    ASSERT_TRUE(folder.made());
    const std::string path = folder.file("Prefs.json");

    // The first write succeeds, so there is earlier content for the failed write to preserve.
    ASSERT_TRUE(writeFile(path.c_str(), bytesOf("first version\r\n"), 0));

    {
        LogCapture capture;
        // Makes the next write fail after 4 bytes. It is set back to -1 right after, before
        // anything else writes, so later writes in this test are not cut short.
        setWriteFailureAfterBytes(4);
        EXPECT_FALSE(writeFile(path.c_str(), bytesOf("second, longer version\r\n"), 0));
        setWriteFailureAfterBytes(-1);
        EXPECT_FALSE(capture.warnings().empty()) << "a failed save is reported";
    }
    // The failed write leaves the old bytes in place and no extra file in the folder: only
    // Prefs.json is listed.
    EXPECT_EQ(fileBytes(path), "first version\r\n");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"Prefs.json"});

    // Replacing the content with shorter text must leave no tail of the longer earlier version.
    ASSERT_TRUE(writeFile(path.c_str(), bytesOf("third\r\n"), 0));
    EXPECT_EQ(fileBytes(path), "third\r\n");
}

} // namespace
