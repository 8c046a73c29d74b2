// GGString and GGMutableString: factories, value conversions, byte-based
// queries, splitting, number recognition, random identifiers and in-place
// edits.
#include "core/GGArray.h"
#include "core/GGData.h"
#include "core/GGNumber.h"
#include "core/GGRandom.h"
#include "core/GGRef.h"
#include "core/GGString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Copies each element's text into a std::string so a whole split result compares against one
// vector; an element that asString rejects becomes a marker text, so a wrong element type shows up
// in the failure message instead of as a null dereference.
std::vector<std::string> texts(const GGArray* array)
{
    std::vector<std::string> out;
    for (GGObject* obj : *array) {
        const GGString* string = asString(obj);
        out.emplace_back(string ? string->text() : "<not a string>");
    }
    return out;
}

using Fields = std::vector<std::string>;

// Wraps GGString::make in GGRef::adopt, so the case table below holds its strings through GGRef
// members rather than as bare autoreleased pointers.
GGRef<GGString> owned(std::string_view bytes) { return GGRef<GGString>::adopt(GGString::make(bytes)); }

} // namespace

TEST(GGStringFactory, StringWithTextCopiesAndIsAutoreleased)
{
    // The buffer is changed right after the call, and the expectation still sees the old text, so
    // stringWithText copied the bytes rather than keeping the pointer. The text is six bytes long,
    // escaped pair included.
    char buffer[] = "h\xc3\xa9llo";
    GGString* string = stringWithText(buffer);
    buffer[0] = 'j';
    EXPECT_STREQ(string->text(), "h\xc3\xa9llo");
    EXPECT_EQ(string->length(), 6) << "length counts bytes";
    EXPECT_TRUE(string->hasText());
    // The string's single reference is the one registered for autorelease, so the test neither
    // retains nor releases it.
    EXPECT_EQ(string->refCount(), 1);
    EXPECT_EQ(string->autoreleaseCount(), 1);
}

TEST(GGStringFactory, NullTextGivesStringWithoutText)
{
    // A null text still yields an object: hasText tells it apart from an empty string, while
    // text() reads as "" and length as 0.
    GGString* string = stringWithText(nullptr);
    ASSERT_NE(string, nullptr);
    EXPECT_FALSE(string->hasText());
    EXPECT_STREQ(string->text(), "");
    EXPECT_EQ(string->length(), 0);
}

TEST(GGStringFactory, StringWithBytesTakesAPrefixOrTheWholeText)
{
    struct Case {
        const char* name;
        int32_t count;
        const char* expected;
    };
    // Only counts from 1 to 5 cut the text. Zero, a negative count and any count at or past the
    // six-byte length all take the whole "abcdef".
    const Case cases[] = {
        {"prefix", 3, "abc"},
        {"one byte", 1, "a"},
        {"zero takes all", 0, "abcdef"},
        {"negative takes all", -2, "abcdef"},
        {"exact length takes all", 6, "abcdef"},
        {"past the end takes all", 50, "abcdef"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GGString* string = stringWithBytes("abcdef", c.count);
        EXPECT_STREQ(string->text(), c.expected);
        EXPECT_EQ(string->length(), static_cast<int32_t>(std::strlen(c.expected)));
    }
}

TEST(GGStringFactory, StringWithDataStopsAtTheFirstNul)
{
    // The third byte is NUL, so the string ends after two bytes even though the data holds five.
    const char withNul[] = {'a', 'b', '\0', 'c', 'd'};
    GGString* cut = stringWithData(dataWithBytes(withNul, sizeof withNul));
    EXPECT_STREQ(cut->text(), "ab");
    EXPECT_EQ(cut->length(), 2);

    // These bytes hold no NUL at all, yet the string reads as exactly three bytes.
    const char plain[] = {'x', 'y', 'z'};
    GGString* whole = stringWithData(dataWithBytes(plain, sizeof plain));
    EXPECT_STREQ(whole->text(), "xyz") << "the bytes get a terminating NUL of their own";
    EXPECT_EQ(whole->length(), 3);
}

TEST(GGStringFactory, FormatAndRepeatedCharacter)
{
    // %@ takes an object argument and writes its text, mixed with ordinary printf conversions: 5,
    // "x" and "abc" joined by dashes give 7 bytes.
    GGString* formatted = stringWithFormat("%d-%s-%@", 5, "x", stringWithText("abc"));
    EXPECT_STREQ(formatted->text(), "5-x-abc");
    EXPECT_EQ(formatted->length(), 7);
    EXPECT_EQ(formatted->autoreleaseCount(), 1);

    EXPECT_STREQ(stringOfCharacter('z', 4)->text(), "zzzz");
    EXPECT_EQ(stringOfCharacter('z', 4)->length(), 4);
    // A repeat count of zero gives an empty text rather than null.
    EXPECT_STREQ(stringOfCharacter('z', 0)->text(), "");
}

TEST(GGStringFactory, MutableCopiesAreIndependent)
{
    GGString* source = stringWithText("abc");
    GGMutableString* copy = mutableStringWithString(source);
    copy->appendText("def");
    EXPECT_STREQ(source->text(), "abc");
    EXPECT_STREQ(copy->text(), "abcdef");
    EXPECT_STREQ(copy->className(), "GGMutableString");

    // A null source gives an empty mutable string, not a null pointer.
    GGMutableString* fromNull = mutableStringWithString(nullptr);
    EXPECT_STREQ(fromNull->text(), "");
    EXPECT_EQ(fromNull->length(), 0);

    // appending builds a new autoreleased mutable string and leaves its source as it was.
    GGMutableString* joined = appending(source, "xyz");
    EXPECT_STREQ(joined->text(), "abcxyz");
    EXPECT_EQ(joined->length(), 6);
    EXPECT_STREQ(source->text(), "abc");
    EXPECT_EQ(joined->autoreleaseCount(), 1);
}

TEST(GGString, NumericConversionsParseLikeScanf)
{
    struct Case {
        const char* text;
        int32_t intValue;
        float floatValue;
        uint32_t unsignedValue;
    };
    // Parsing follows scanf: leading spaces are skipped and reading stops at the first byte that
    // does not fit, so "17abc" gives 17 and "3.75" gives int 3. "1e3" reaches 1000 only as a
    // float, and no digits give 0. Read as unsigned, "-7" wraps to 2^32 - 7 = 4294967289.
    const Case cases[] = {
        {"42", 42, 42.0f, 42u},  {"-7", -7, -7.0f, 4294967289u},
        {"3.75", 3, 3.75f, 3u},  {"  12", 12, 12.0f, 12u},
        {"1e3", 1, 1000.0f, 1u}, {"17abc", 17, 17.0f, 17u},
        {"abc", 0, 0.0f, 0u},    {"", 0, 0.0f, 0u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        GGString* string = stringWithText(c.text);
        EXPECT_EQ(string->intValue(), c.intValue);
        EXPECT_FLOAT_EQ(string->floatValue(), c.floatValue);
        EXPECT_EQ(string->unsignedValue(), c.unsignedValue);
    }
}

TEST(GGString, PointValueReadsParenthesesOrBraces)
{
    // The fallback must come back whenever a point cannot be read, so it is chosen to differ from
    // every point a case expects.
    const GGPoint fallback{-1, -2};
    struct Case {
        const char* text;
        GGPoint expected;
    };
    // Either "(" or "{" opens a point, a space after the comma is accepted, and "{1,2" with no
    // closing brace still reads as (1,2). A missing opener ("7,8"), a single number, or a second
    // field that is not a number gives the fallback.
    const Case cases[] = {
        {"(1.5,2)", {1.5f, 2}}, {"{3,4}", {3, 4}},   {"(-0.5,1e2)", {-0.5f, 100}},
        {"{3, 4}", {3, 4}},     {"(1,x)", fallback}, {"{5}", fallback},
        {"(5)", fallback},      {"7,8", fallback},   {"{1,2", {1, 2}},
        {"", fallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(stringWithText(c.text)->pointValue(fallback), c.expected);
    }
}

TEST(GGString, StringValueIsACopyAndDumpQuotesWithoutEscaping)
{
    // stringValue returns a separate autoreleased copy. dump wraps the text in quotes but leaves
    // the inner quotes and the newline as they are; a string without text dumps as two quotes, and
    // the indent argument 3 adds nothing here.
    GGString* string = stringWithText("say \"hi\"\n");
    GGString* copy = string->stringValue();
    EXPECT_NE(copy, string);
    EXPECT_STREQ(copy->text(), string->text());
    EXPECT_EQ(copy->autoreleaseCount(), 1);
    EXPECT_STREQ(string->dump(0)->text(), "\"say \"hi\"\n\"");
    EXPECT_STREQ(stringWithText(nullptr)->dump(3)->text(), "\"\"");
}

TEST(GGString, IsEqualComparesEveryByte)
{
    struct Case {
        const char* name;
        GGRef<GGString> left;
        GGRef<GGString> right;
        bool equal;
    };
    // Each pair is checked in both orders, so isEqual must agree with itself either way. A prefix
    // is unequal even though its bytes all match, and the comparison is exact, so case counts.
    const Case cases[] = {
        {"same text", owned("abc"), owned("abc"), true},
        {"different last byte", owned("abc"), owned("abd"), false},
        {"prefix", owned("abc"), owned("ab"), false},
        {"same length, different first byte", owned("xbc"), owned("abc"), false},
        {"empty texts", owned(""), owned(""), true},
        {"case matters", owned("abc"), owned("ABC"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.left->isEqual(c.right.get()), c.equal);
        EXPECT_EQ(c.right->isEqual(c.left.get()), c.equal);
    }
}

TEST(GGString, IsEqualTreatsMissingTextAsNull)
{
    // isEqual tells a string without text from an empty one: two missing texts match, a missing
    // text against "" fails in both directions, and a null object never matches.
    GGString* withoutText = stringWithText(nullptr);
    EXPECT_TRUE(withoutText->isEqual(stringWithText(nullptr))) << "two nulls are equal";
    EXPECT_FALSE(withoutText->isEqual(stringWithText(""))) << "one null is not";
    EXPECT_FALSE(stringWithText("")->isEqual(withoutText));
    EXPECT_FALSE(stringWithText("a")->isEqual(nullptr));
}

TEST(GGString, IsEqualToTextReadsMissingTextAsEmpty)
{
    // isEqualToText is looser than isEqual: a missing text on either side reads as "", so "" and
    // null match here even though isEqual keeps them apart.
    EXPECT_TRUE(stringWithText("abc")->isEqualToText("abc"));
    EXPECT_FALSE(stringWithText("abc")->isEqualToText("abcd"));
    EXPECT_FALSE(stringWithText("abc")->isEqualToText("ab"));
    EXPECT_FALSE(stringWithText("abc")->isEqualToText(nullptr));
    EXPECT_TRUE(stringWithText("")->isEqualToText(nullptr));
    EXPECT_TRUE(stringWithText(nullptr)->isEqualToText(""));
    EXPECT_TRUE(stringWithText(nullptr)->isEqualToText(nullptr));
}

TEST(GGString, FindGivesTheFirstByteIndex)
{
    struct Case {
        const char* text;
        const char* pattern;
        bool ignoreCase;
        int32_t expected;
    };
    // find returns the byte offset of the first match, or -1. Ignoring case folds letters only, so
    // "[" still has to match "[". A null pattern gives -1 whether or not case is ignored. "llo" is
    // found at 3 because the offset counts both escaped bytes before it.
    const Case cases[] = {
        {"Hello World", "World", false, 6},
        {"Hello World", "world", false, -1},
        {"Hello World", "world", true, 6},
        {"aXb", "xB", true, 1},
        {"abcabc", "ca", false, 2},
        {"abcabc", "abc", false, 0},
        {"a[b", "A[B", true, 0},
        {"abc", "abcd", false, -1},
        {"", "a", false, -1},
        {"abc", nullptr, false, -1},
        {"abc", nullptr, true, -1},
        {"h\xc3\xa9llo", "llo", false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" find \"" << (c.pattern ? c.pattern : "(null)")
                                        << "\" ignoreCase=" << c.ignoreCase);
        EXPECT_EQ(stringWithText(c.text)->find(c.pattern, c.ignoreCase), c.expected);
    }
}

TEST(GGString, SubstringClampsItsBounds)
{
    struct Case {
        int32_t from;
        int32_t to;
        const char* expected;
    };
    // to is an inclusive index, and a negative to counts back from the end: it ends at length - 1
    // + to, so with six bytes -1 ends at index 4 ("bcde" from 1) and -2 at index 3 ("d" from 3). A
    // negative from clamps to 0, a to past the end clamps to the last byte, and an end before the
    // start, down to INT32_MIN, gives "".
    const Case cases[] = {
        {2, 1, ""},   {-3, 2, "abc"}, {1, -1, "bcde"},    {0, 5, "abcdef"},  {3, 100, "def"},
        {0, 0, "a"},  {5, 5, "f"},    {2, -1, "cde"},     {-1, -1, "abcde"}, {6, 8, ""},
        {3, -2, "d"}, {4, -2, ""},    {0, INT32_MIN, ""},
    };
    GGString* string = stringWithText("abcdef");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "substring(" << c.from << ", " << c.to << ")");
        GGString* part = string->substring(c.from, c.to);
        EXPECT_STREQ(part->text(), c.expected);
        EXPECT_EQ(part->length(), static_cast<int32_t>(std::strlen(c.expected)));
    }
}

TEST(GGString, SubstringFromRunsToTheEnd)
{
    struct Case {
        int32_t from;
        const char* expected;
    };
    // A from equal to the length gives "", and a negative from clamps to 0, giving the whole text.
    const Case cases[] = {{0, "abcdef"}, {2, "cdef"}, {5, "f"}, {6, ""}, {-2, "abcdef"}};
    GGString* string = stringWithText("abcdef");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        EXPECT_STREQ(string->substringFrom(c.from)->text(), c.expected);
    }
}

TEST(GGString, SplitLinesAcceptsEveryLineEnd)
{
    struct Case {
        const char* name;
        const char* text;
        Fields expected;
    };
    // Each of "\r\n", "\n" and "\r" ends a line. A terminator at the very end adds no field, but
    // an empty line before it does. "\n\r" counts as two separate ends with an empty line between
    // them, unlike "\r\n".
    const Case cases[] = {
        {"mixed ends and an empty line", "a\r\nb\n\nc", {"a", "b", "", "c"}},
        {"final terminator adds nothing", "a\n", {"a"}},
        {"carriage return alone", "a\rb", {"a", "b"}},
        {"empty line before final terminator", "a\n\n", {"a", ""}},
        {"lone terminator", "\n", {""}},
        {"no terminator", "x", {"x"}},
        {"crlf empty line", "a\r\n\r\nb", {"a", "", "b"}},
        {"newline then carriage return", "a\n\rb", {"a", "", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(texts(stringWithText(c.text)->splitLines()), c.expected);
    }
}

TEST(GGString, SplitAtKeepsEmptyFields)
{
    struct Case {
        const char* text;
        Fields expected;
    };
    // splitAt keeps every empty field, leading and trailing ones included: an empty text gives one
    // empty field and a lone comma gives two.
    const Case cases[] = {
        {"a,b,", {"a", "b", ""}}, {"", {""}},      {",a", {"", "a"}}, {"a", {"a"}},
        {"a,,b", {"a", "", "b"}}, {",", {"", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(texts(stringWithText(c.text)->splitAt(',')), c.expected);
    }
}

TEST(GGString, SplitAtAnyCountsARunOnce)
{
    struct Case {
        const char* text;
        const char* separators;
        Fields expected;
    };
    // A run of any mix of the separators splits only once. A leading run yields one empty first
    // field, but a trailing run adds nothing, unlike splitAt.
    const Case cases[] = {
        {"  a  b ", " ", {"", "a", "b"}}, {"a b", " ", {"a", "b"}},         {"a", " ", {"a"}},
        {"a,;b;", ",;", {"a", "b"}},      {";a;;,b", ",;", {"", "a", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" at any of \"" << c.separators << '"');
        EXPECT_EQ(texts(stringWithText(c.text)->splitAtAny(c.separators)), c.expected);
    }
}

TEST(GGString, SplitWordsSeparatesAtWhitespace)
{
    // Whitespace works like splitAtAny: the leading space gives an empty first field, the trailing
    // space adds none, and "\r\n" counts as one run.
    EXPECT_EQ(texts(stringWithText(" one\ttwo\r\nthree ")->splitWords()),
              (Fields{"", "one", "two", "three"}));
    EXPECT_EQ(texts(stringWithText("single")->splitWords()), (Fields{"single"}));
}

TEST(GGString, SplitResultsAreAutoreleasedWithSharedEmptyFields)
{
    // Empty fields are the shared emptyString() object, checked by pointer, not fresh strings, and
    // this holds for all three split methods. The array itself is autoreleased once.
    GGArray* fields = stringWithText(",a,")->splitAt(',');
    ASSERT_EQ(fields->count(), 3);
    EXPECT_EQ(fields->autoreleaseCount(), 1);
    EXPECT_EQ(fields->objectAt(0), emptyString());
    EXPECT_EQ(fields->objectAt(2), emptyString());

    GGArray* lines = stringWithText("a\n\nb")->splitLines();
    ASSERT_EQ(lines->count(), 3);
    EXPECT_EQ(lines->objectAt(1), emptyString());

    GGArray* words = stringWithText(" a")->splitWords();
    ASSERT_EQ(words->count(), 2);
    EXPECT_EQ(words->objectAt(0), emptyString());
}

TEST(GGString, NumberValueRecognisesIntegersAndFloats)
{
    enum class Expect { Null, SharedInt, SharedFloat, NewInt, NewFloat };
    struct Case {
        const char* text;
        Expect expect;
        float value;
    };
    // numberValue accepts only an optional leading '-', digits and at most one '.'. A lone '-'
    // reads as 0, while '+', spaces, exponents, a second dot or a lone '.' give null. Small whole
    // values such as -5, 0 and 255 come back as shared numbers, for ints and for whole-valued
    // floats alike. 1000, 256.0, 300.0 and fractions are newly made. Integers wrap at 32 bits, so
    // "4294967297" becomes 1 and is shared.
    const Case cases[] = {
        {"12", Expect::SharedInt, 12},
        {"-5", Expect::SharedInt, -5},
        {"-", Expect::SharedInt, 0},
        {"0", Expect::SharedInt, 0},
        {"255", Expect::SharedInt, 255},
        {"1000", Expect::NewInt, 1000},
        {"4294967297", Expect::SharedInt, 1},
        {"1.0", Expect::SharedFloat, 1},
        {"-3.0", Expect::SharedFloat, -3},
        {"0.0", Expect::SharedFloat, 0},
        {"5.", Expect::SharedFloat, 5},
        {"255.0", Expect::SharedFloat, 255},
        {"256.0", Expect::NewFloat, 256},
        {"300.0", Expect::NewFloat, 300},
        {"-.5", Expect::NewFloat, -0.5f},
        {".5", Expect::NewFloat, 0.5f},
        {"2.25", Expect::NewFloat, 2.25f},
        {".", Expect::Null, 0},
        {"", Expect::Null, 0},
        {"1.2.3", Expect::Null, 0},
        {"+5", Expect::Null, 0},
        {" 5", Expect::Null, 0},
        {"5 ", Expect::Null, 0},
        {"5-", Expect::Null, 0},
        {"--5", Expect::Null, 0},
        {"1e3", Expect::Null, 0},
        {"abc", Expect::Null, 0},
        {"\xc3\xa9"
         "5",
         Expect::Null, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << '"');
        GGNumber* number = stringWithText(c.text)->numberValue();
        // The value is cut to an integer only to look up the shared numbers; the newly made cases
        // compare the full float instead.
        const auto value = static_cast<int32_t>(c.value);
        switch (c.expect) {
        case Expect::Null: EXPECT_EQ(number, nullptr); break;
        case Expect::SharedInt: EXPECT_EQ(number, sharedIntNumber(value)); break;
        case Expect::SharedFloat: EXPECT_EQ(number, sharedFloatNumber(value)); break;
        case Expect::NewInt:
        case Expect::NewFloat:
            ASSERT_NE(number, nullptr);
            EXPECT_EQ(number->isFloat(), c.expect == Expect::NewFloat);
            EXPECT_FLOAT_EQ(number->floatValue(), c.value);
            // A newly made number is not immortal and is autoreleased once, unlike the shared ones
            // compared by pointer above.
            EXPECT_FALSE(number->isImmortal());
            EXPECT_EQ(number->autoreleaseCount(), 1);
            break;
        }
    }
}

TEST(RandomString, DrawsFromTheAlphabetOfItsKind)
{
    struct Case {
        int kind;
        const char* alphabet;
    };
    // Kinds 4 and 5 leave out I, J, L and O, and kind 5 also leaves out 0 and 1. 300 characters
    // per kind make it likely that a character outside the alphabet would appear.
    const Case cases[] = {
        {1, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"},           {2, "0123456789"},
        {3, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"}, {4, "ABCDEFGHKMNPQRSTUVWXYZ"},
        {5, "ABCDEFGHKMNPQRSTUVWXYZ23456789"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind);
        GGString* string = randomString(c.kind, 300);
        ASSERT_EQ(string->length(), 300);
        const std::string_view alphabet(c.alphabet);
        // ASSERT stops at the first bad character, so a wrong alphabet reports once instead of up
        // to 300 times.
        for (char ch : string->view())
            ASSERT_NE(alphabet.find(ch), std::string_view::npos) << "unexpected character '" << ch << "'";
        EXPECT_EQ(string->autoreleaseCount(), 1);
    }
}

TEST(RandomString, UnknownKindFillsWithX)
{
    // Kinds such as 0, 10, 42 and -1 fill the text with 'X'. A length of 0 gives "" even for a
    // known kind.
    for (int kind : {0, 10, 42, -1}) {
        SCOPED_TRACE(kind);
        EXPECT_STREQ(randomString(kind, 5)->text(), "XXXXX");
    }
    EXPECT_STREQ(randomString(1, 0)->text(), "");
}

TEST(RandomString, KindSevenIsAGroupedIdentifier)
{
    // Kind 7 ignores the length asked for and always gives 36 bytes. Dashes sit only at 8, 13, 18
    // and 23, which makes groups of 8, 4, 4, 4 and 12.
    GGString* id = randomString(7, 5);
    ASSERT_EQ(id->length(), 36);
    for (int i = 0; i < 36; ++i) {
        SCOPED_TRACE(i);
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        EXPECT_EQ(id->text()[i] == '-', dash);
    }
}

TEST(RandomString, RestoresTheEngineRandomState)
{
    // Both kinds, including the grouped one, must leave the engine state exactly as set. Putting
    // it back to 0 afterwards keeps this value out of later tests.
    setEngineRandomState(123456789u);
    randomString(1, 20);
    randomString(7, 0);
    EXPECT_EQ(engineRandomState(), 123456789u);
    setEngineRandomState(0);
}

TEST(RandomString, DrawsFromTheGeneratorSeededByTheClockCounter)
{
    // randomString seeds with the next counter value times the time, so the
    // seed is the one nextClockSeed just returned plus the time once more.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // The clock is read before and after, and the two readings must match; otherwise the time
        // part of the seed is unknown and the attempt is retried.
        const auto before = static_cast<uint32_t>(std::time(nullptr));
        const uint32_t previousSeed = nextClockSeed();
        const std::string drawn(randomString(2, 32)->view());
        if (static_cast<uint32_t>(std::time(nullptr)) != before)
            continue;

        // Replays the generator: starting from the seed, each step multiplies by 214013 and adds
        // 2531011 modulo 2^32. Each digit is the state shifted right by 16, taken modulo 10.
        uint32_t state = previousSeed + before;
        std::string expected;
        for (int i = 0; i < 32; ++i) {
            state = state * 214013u + 2531011u;
            expected += static_cast<char>('0' + (state >> 16) % 10);
        }
        EXPECT_EQ(drawn, expected);
        return;
    }
    FAIL() << "the clock kept ticking over during the call";
}

TEST(RandomString, SuccessiveCallsDiffer)
{
    // Two calls made back to back, most likely within one second, must still differ, so the seed
    // cannot depend on the time alone.
    const std::string first(randomString(1, 20)->view());
    const std::string second(randomString(1, 20)->view());
    EXPECT_NE(first, second);
}

TEST(GGMutableString, AppendOperationsGrowTheText)
{
    // Null arguments, a NUL character, and counts of zero or below add nothing. What is left is
    // "abcdefghhh12kl", 14 bytes.
    GGMutableString* string = mutableStringWithString(stringWithText("ab"));
    string->append(stringWithText("cd"));
    string->append(nullptr);
    string->appendText("ef");
    string->appendText(nullptr);
    string->appendCharacter('g');
    string->appendCharacter('\0');
    string->appendRepeated('h', 3);
    string->appendRepeated('i', 0);
    string->appendRepeated('j', -2);
    string->appendFormat("%d%@%s", 12, stringWithText("k"), "l");
    EXPECT_STREQ(string->text(), "abcdefghhh12kl");
    EXPECT_EQ(string->length(), 14);
}

TEST(GGMutableString, ManySmallAppendsKeepEveryByte)
{
    GGMutableString* string = mutableStringWithString(nullptr);
    std::string expected;
    // 2000 rounds of 4 bytes make 8000 bytes, enough for the buffer to grow many times. The strlen
    // check shows no stray NUL inside and a terminator right after the last byte.
    for (int i = 0; i < 2000; ++i) {
        string->appendText("abc");
        string->appendCharacter(static_cast<char>('0' + i % 10));
        expected += "abc";
        expected += static_cast<char>('0' + i % 10);
    }
    EXPECT_EQ(string->view(), expected);
    EXPECT_EQ(string->length(), static_cast<int32_t>(expected.size()));
    EXPECT_EQ(std::strlen(string->text()), expected.size());
}

TEST(GGMutableString, AppendFormatFitsItsTextIntoTenThousandBytes)
{
    // appendFormat adds at most 9999 formatted bytes: 9999 fit whole, while 10000 lose the last
    // one. Both results are 10000 long because of the leading ">".
    const std::string fits(9999, 'a');
    const std::string tooLong(10000, 'b');

    GGMutableString* first = mutableStringWithString(stringWithText(">"));
    first->appendFormat("%s", fits.c_str());
    EXPECT_EQ(first->length(), 10000);
    EXPECT_EQ(first->view(), ">" + fits);

    GGMutableString* second = mutableStringWithString(stringWithText(">"));
    second->appendFormat("%s", tooLong.c_str());
    EXPECT_EQ(second->length(), 10000) << "the formatted text is cut to 9999 bytes";
    EXPECT_EQ(second->view(), ">" + tooLong.substr(0, 9999));
}

TEST(GGMutableString, ReplaceAllContinuesAfterEachReplacement)
{
    struct Case {
        const char* name;
        const char* text;
        const char* pattern;
        const char* replacement;
        int32_t count;
        const char* expected;
    };
    // Scanning resumes after each inserted replacement, so "aaaa" with "aa" to "a" makes two
    // replacements, not three, and a replacement that holds the pattern is never scanned again. An
    // empty or null pattern, or a null replacement, changes nothing and returns 0.
    const Case cases[] = {
        {"shrinking overlap", "aaaa", "aa", "a", 2, "aa"},
        {"empty pattern", "aaaa", "", "x", 0, "aaaa"},
        {"growing", "abcabc", "b", "XYZ", 2, "aXYZcaXYZc"},
        {"to nothing", "abab", "ab", "", 2, ""},
        {"replacement contains pattern", "aXa", "a", "aa", 2, "aaXaa"},
        {"absent", "abc", "x", "y", 0, "abc"},
        {"null pattern", "abc", nullptr, "y", 0, "abc"},
        {"null replacement", "abc", "b", nullptr, 0, "abc"},
        {"whole text", "abc", "abc", "z", 1, "z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GGMutableString* string = mutableStringWithString(stringWithText(c.text));
        EXPECT_EQ(string->replaceAll(c.pattern, c.replacement), c.count);
        EXPECT_STREQ(string->text(), c.expected);
        EXPECT_EQ(string->length(), static_cast<int32_t>(std::strlen(c.expected)));
    }
}

TEST(GGMutableString, RemoveFirstAndLastCharacter)
{
    // removeFirstCharacter returns the byte it took off. On an empty string both calls give '\0'
    // rather than failing.
    GGMutableString* string = mutableStringWithString(stringWithText("abc"));
    EXPECT_EQ(string->lastCharacter(), 'c');
    EXPECT_EQ(string->removeFirstCharacter(), 'a');
    EXPECT_STREQ(string->text(), "bc");
    EXPECT_EQ(string->length(), 2);
    EXPECT_EQ(string->removeFirstCharacter(), 'b');
    EXPECT_EQ(string->removeFirstCharacter(), 'c');
    EXPECT_EQ(string->length(), 0);
    EXPECT_EQ(string->removeFirstCharacter(), '\0');
    EXPECT_EQ(string->lastCharacter(), '\0');
    EXPECT_STREQ(string->text(), "");
}

TEST(GGMutableString, StripEnclosingNeedsTheCharacterAtBothEnds)
{
    struct Case {
        const char* text;
        char c;
        bool stripped;
        const char* expected;
    };
    // A byte is stripped only when it matches at both ends, and only one pair goes: '(' does not
    // pair with ')', four quotes lose only the outer two, "''" strips to empty, and an empty text
    // has no ends to strip.
    const Case cases[] = {
        {"\"x\"", '"', true, "x"},  {"\"x", '"', false, "\"x"},
        {"x\"", '"', false, "x\""}, {"''", '\'', true, ""},
        {"", '"', false, ""},       {"axa", 'a', true, "x"},
        {"(x)", '(', false, "(x)"}, {"\"\"\"\"", '"', true, "\"\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        GGMutableString* string = mutableStringWithString(stringWithText(c.text));
        EXPECT_EQ(string->stripEnclosing(c.c), c.stripped);
        EXPECT_STREQ(string->text(), c.expected);
        EXPECT_EQ(string->length(), static_cast<int32_t>(std::strlen(c.expected)));
    }
}
