// The engine's format language: printf conversions plus "%@" for engine
// strings, with width and precision, and no length limit in the factories.
#include "core/GGFormat.h"
#include "core/GGRef.h"
#include "core/GGString.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

TEST(FormatText, ObjectConversionPrintsStringText)
{
    // These strings are shared by several rows, which only read them.
    GGString* abc = stringWithText("abc");
    GGString* abcdef = stringWithText("abcdef");
    // A string built from a null pointer has no text, and a row below prints it as nothing. A null
    // GGString pointer prints "null" instead.
    GGString* withoutText = stringWithText(nullptr);
    // Typed as GGString* so that %@ receives a null string pointer.
    GGString* nullString = nullptr;
    struct Case {
        const char* name;
        // Each row's call is deferred into a function so that it runs inside that row's
        // SCOPED_TRACE.
        std::function<std::string()> format;
        const char* expected;
    };
    // Width, precision and the star forms act on %@ as they do on %s. Precision cuts the text, a
    // negative star width left-justifies, and a negative star precision counts as no precision.
    const Case cases[] = {
        {"plain", [&] { return formatText("%@", abc); }, "abc"},
        {"null pointer", [&] { return formatText("%@", nullString); }, "null"},
        {"string without text", [&] { return formatText("<%@>", withoutText); }, "<>"},
        {"mutable string", [&] { return formatText("%@", mutableStringWithString(abc)); }, "abc"},
        {"precision", [&] { return formatText("%.2@", abcdef); }, "ab"},
        {"precision longer than text", [&] { return formatText("%.10@", abc); }, "abc"},
        {"precision zero", [&] { return formatText("[%.0@]", abc); }, "[]"},
        {"width", [&] { return formatText("%5@", stringWithText("ab")); }, "   ab"},
        {"left-justified width", [&] { return formatText("%-5@|", stringWithText("ab")); }, "ab   |"},
        {"width and precision", [&] { return formatText("%5.1@", stringWithText("xyz")); }, "    x"},
        {"star width", [&] { return formatText("%*@", 6, stringWithText("ab")); }, "    ab"},
        {"star precision", [&] { return formatText("%.*@", 3, abcdef); }, "abc"},
        {"negative star width left-justifies", [&] { return formatText("%*@|", -6, stringWithText("ab")); },
         "ab    |"},
        {"negative star precision is ignored", [&] { return formatText("%.*@", -1, abcdef); }, "abcdef"},
        {"negative star precision on %s", [&] { return formatText("%.*s", -2, "text"); }, "text"},
        {"width on null", [&] { return formatText("%6@", nullString); }, "  null"},
        {"two objects", [&] { return formatText("%@%@", abc, abcdef); }, "abcabcdef"},
        {"mixed with other conversions",
         [&] { return formatText("[%d %s %@ %g %x %%]", 7, "s", abc, 1.5, 255); }, "[7 s abc 1.5 ff %]"},
        {"arguments after an object", [&] { return formatText("%@=%d,%s", abc, -12, "end"); }, "abc=-12,end"},
        {"star width before object", [&] { return formatText("%*d|%@", 4, 7, abc); }, "   7|abc"},
        {"long long and object", [&] { return formatText("%lld %@", 1234567890123LL, abc); },
         "1234567890123 abc"},
        {"no conversions", [&] { return formatText("plain text"); }, "plain text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.format(), c.expected);
    }
}

TEST(FormatText, LongOutputIsNotCut)
{
    const std::string longText(20000, 'q');
    GGString* longString = stringWithText(longText.c_str());

    // A 20000-byte %s argument comes back whole.
    EXPECT_EQ(formatText("%s", longText.c_str()), longText);
    EXPECT_EQ(formatText("%@|%@", longString, longString), longText + "|" + longText);
    // A width of 25000 on a one-character string gives 24999 spaces and then the character; only
    // the size is checked.
    EXPECT_EQ(formatText("%25000@", stringWithText("x")).size(), 25000u);

    GGString* made = stringWithFormat("<%@>", longString);
    // The 20000 bytes plus the two angle brackets.
    EXPECT_EQ(made->length(), 20002);
    EXPECT_EQ(made->view(), "<" + longText + ">");
}

TEST(FormatAppend, AddsToWhatIsAlreadyThere)
{
    std::string out = "ab";
    // "ab" is kept, and "3" then "c" are appended after it.
    formatAppend(out, "%d%@", 3, stringWithText("c"));
    EXPECT_EQ(out, "ab3c");

    std::string big(9000, 'a');
    formatAppend(big, "%s", std::string(9000, 'b').c_str());
    EXPECT_EQ(big.size(), 18000u);
    // The four bytes around the join, two 'a's then two 'b's, show that the 9000 new bytes went
    // after the old ones.
    EXPECT_EQ(big.substr(8998, 4), "aabb");
}
