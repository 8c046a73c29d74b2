// The source preprocessor (comments, directives, conditions, macros with
// arguments, numbered errors and size limits) and the scratch-buffer ring its
// output lives in.
#include "LogCapture.h"
#include "core/GGPreprocessor.h"
#include "core/GGScratchBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

// output is empty when preprocess returns null. errors holds only what was logged during that one
// call.
struct Outcome {
    std::optional<std::string> output;
    std::vector<std::string> errors;
};

// Passing a null buffer and zero size lets preprocess choose its own output storage. The result is
// copied at once, because the scratch ring reuses its slots on later takes.
Outcome run(const std::string& text, const char* fileName = nullptr)
{
    // Scoped to this call, so each outcome lists only the errors from its own text.
    LogCapture capture;
    const char* output = preprocess(text.c_str(), nullptr, 0, fileName);
    return {output ? std::optional<std::string>(output) : std::nullopt, capture.errors()};
}

// Macros outlive a preprocess call (see MacrosStayForLaterTexts), so they are cleared around each
// test.
class Preprocessor : public testing::Test {
  protected:
    void SetUp() override { clearMacros(); }
    void TearDown() override { clearMacros(); }
};

struct OutputCase {
    const char* name;
    const char* text;
    const char* expected;
};

// Every directive line keeps its line feed but loses its text, so output lines stay aligned with
// input lines. Conditions have no precedence and run left to right: with only A defined, "A || B
// && C" is (1 || B) && C, which is false, while "B && C || A" is true. A macro counts as false
// when its body is empty or 0, and as true when its body is a string.
const OutputCase kOutputCases[] = {
    {"CommentIsDroppedAndIndentFolded", "  x = 1 // note\n", " x = 1 \n"},
    {"TabsAndCarriageReturnsInTheIndentFold", "\t \r\tx\n", " x\n"},
    {"DefineLineBecomesEmpty", "#define TWO 2\na = TWO\n", "\na = 2\n"},
    {"ArgumentsSkipLeadingBlanks", "#define ADD($a,$b) ($a+$b)\nADD(1, 2)\n", "\n(1+2)\n"},
    {"QuotedArgumentKeepsOnePairOfQuotes", "#define SAY($a) print(\"$a\")\nSAY(\"hi\")\n",
     "\nprint(\"hi\")\n"},
    {"QuotedArgumentOutsideQuotesKeepsItsQuotes", "#define Q($a) $a\nQ(\"hi\")\n", "\n\"hi\"\n"},
    {"EmptyBodyIsFalse", "#define D\n#ifdef D\nx\n#endif\ny\n", "\n\n\n\ny\n"},
    {"ZeroBodyIsFalse", "#define Z 0\n#if Z\nx\n#endif\n", "\n\n\n\n"},
    {"StringBodyIsTrue", "#define S \"\"\n#if S\nx\n#endif\n", "\n\nx\n\n"},
    {"ConditionsRunLeftToRight", "#define A 1\n#if A || B && C\nx\n#endif\n", "\n\n\n\n"},
    {"OrAfterAndIsEvaluatedLast", "#define A 1\n#if B && C || A\nx\n#endif\n", "\n\nx\n\n"},
    {"OperandWithoutOperatorReplacesTheResult", "#define A 1\n#if A B\nx\n#endif\n", "\n\n\n\n"},
    {"NegationAndNumbers", "#if !UNDEFINED && 0 || 10\nx\n#endif\n", "\nx\n\n"},
    {"EmptyConditionIsFalse", "#if\nx\n#endif\n", "\n\n\n"},
    {"CommentEndsTheCondition", "#define A 1\n#if A // only with A\nx\n#endif\n", "\n\nx\n\n"},
    {"IfndefEmitsWhenUndefined", "#ifndef U\nx\n#endif\n", "\nx\n\n"},
    {"ElseSwitchesSections", "#ifdef U\na\n#else\nb\n#endif\n", "\n\n\nb\n\n"},
    {"InnerElseKeepsAnOuterSkip", "#if 0\n#if 1\na\n#else\nb\n#endif\nc\n#else\nd\n#endif\n",
     "\n\n\n\n\n\n\n\nd\n\n"},
    {"SkippedLinesKeepTheirIndentSpace", "#if 0\n   hidden\n#endif\n", "\n \n\n"},
    {"DefinitionsAreIgnoredWhileSkipping", "#if 0\n#define X 1\n#endif\nX\n", "\n\n\nX\n"},
    {"UnknownDirectiveBecomesAHash", "#include x\n", "#\n"},
    {"IndentedDirectiveKeepsItsSpace", "  #define X 1\nX\n", " \n1\n"},
    {"LastDirectiveWithoutLineFeed", "a\n#pragma", "a\n#\n"},
    {"LastDefineWithoutLineFeed", "#define X 1", "\n"},
    {"DirectiveBackslashCarriesOntoTheNextLine", "#define X 1 // a\\\nb\nX\n", "\n1 \n"},
    {"CommentInsideAStringIsKept", "s = \"a // b\" // c\n", "s = \"a // b\" \n"},
    {"StringEndsAtTheLineEnd", "#define TWO 2\ns = \"abc\nTWO\n", "\ns = \"abc\n2\n"},
    {"EscapedQuoteDoesNotEndTheString", "#define TWO 2\n\"a\\\"TWO\" TWO\n", "\n\"a\\\"TWO\" 2\n"},
    {"CommentBackslashSwallowsTheNextLine", "a // x\\\nb\nc\n", "a \nc\n"},
    {"CarriageReturnsAreDroppedFromBodiesOnly", "#define TWO 2\r\na = TWO\r\n", "\na = 2\r\n"},
    {"IdentifiersStartWithALetterOrUnderscore", "#define x 9\n1x x1 _x x\n", "\n19 x1 _x 9\n"},
    {"BodiesAreRescanned", "#define A B+B\n#define B 7\nA\n", "\n\n7+7\n"},
    {"ArgumentsAreExpandedAtOnce", "#define ONE 1\n#define ID($a) <$a>\nID(ONE)\n", "\n\n<1>\n"},
    {"NestedParenthesesStayInOneArgument", "#define F($a) <$a>\nF((1,2))\n", "\n<(1,2)>\n"},
    {"CallSpanningLinesJoinsThem", "#define ADD($a,$b) ($a+$b)\nADD(1,\n 2) x\ny\n", "\n(1+2) x\ny\n"},
    {"JoinedArguments", "#define ALL($_) [$_]\nALL(1, 2,3)\n", "\n[1,2,3]\n"},
    {"DoubleDollarIsAPlainDollar", "#define M($a) $$a\nM(x)\n", "\n$x\n"},
    {"SecondDollarIsExaminedAgain", "#define M($a) $$$a\nM(x)\n", "\n$$x\n"},
    {"BlanksBeforeTheParenthesis", "#define F($a) <$a>\nF  (1)\n", "\n<1>\n"},
    {"DollarInAMacroWithoutArgumentsIsText", "#define P $1\nP\n", "\n$1\n"},
    {"SecondDefinitionReplacesTheFirst", "#define X 1\n#define X 2\nX\n", "\n\n2\n"},
    {"TrailingCommentOfADefinitionIsDropped", "#define X 5 // five\nX\n", "\n5 \n"},
    {"MacroTextInsideStringsIsLeftAlone", "#define TWO 2\n\"TWO\" TWO\n", "\n\"TWO\" 2\n"},
    {"ControlAndHighBytesPassThrough", "a\x01\x7f\xff\xc3\xa9 \x1b\n", "a\x01\x7f\xff\xc3\xa9 \x1b\n"},
    {"UnterminatedCommentAndString", "x \"abc\n// open", "x \"abc\n"},
};

TEST_F(Preprocessor, TransformsEachLine)
{
    for (const OutputCase& test : kOutputCases) {
        SCOPED_TRACE(test.name);
        // Rows define the same names, such as TWO and X, so one row's definitions would otherwise
        // change the next row's output.
        clearMacros();
        const Outcome outcome = run(test.text);
        EXPECT_EQ(outcome.errors, std::vector<std::string>{});
        EXPECT_EQ(outcome.output, std::optional<std::string>(test.expected));
    }
}

// The text is a std::string because some rows are built at run time with repeatedText.
struct ErrorCase {
    const char* name;
    std::string text;
    const char* error;
};

std::string repeated(char c, size_t count) { return std::string(count, c); }

std::string repeatedText(const std::string& piece, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += piece;
    return text;
}

// The location is the line number counted from 1 after "file", which stands in when no file name
// is passed. Only one error is expected per row, so preprocessing stops at the first one.
// DeeplyNestedCall reaches the depth limit before the text ends, despite its 100000 unclosed
// calls.
const ErrorCase kErrorCases[] = {
    {"ElseOutsideASection", "#else\n", "Internal Preprocessor error: 496 (file:1)"},
    {"EndifOutsideASection", "a\n#endif\n", "Internal Preprocessor error: 510 (file:2)"},
    {"EndifOneTooMany", "#if 1\n#endif\n#endif\n", "Internal Preprocessor error: 510 (file:3)"},
    {"DefineWithoutAName", "#define (x)\n", "Internal Preprocessor error: 468 (file:1)"},
    {"MacroWithArgumentsUsedBare", "#define F($a) $a\nF x\n", "Internal Preprocessor error: 341 (file:2)"},
    {"TextEndsInsideArguments", "#define F($a) $a\nF(1\n\n", "Internal Preprocessor error: 203 (file:4)"},
    {"MissingArgument", "#define F($a) $b\nF(1)\n", "Internal Preprocessor error: 318 (file:2)"},
    {"DollarBeforeADigit", "#define F($a) $1\nF(1)\n", "Internal Preprocessor error: 327 (file:2)"},
    {"DollarEndsTheBody", "#define F($a) x$\nF(1)\n", "Internal Preprocessor error: 327 (file:2)"},
    {"DoubleDollarEndsTheBody", "#define F($a) x$$\nF(1)\n", "Internal Preprocessor error: 327 (file:2)"},
    {"MacroThatUsesItself", "#define A x A\nA\n", "Macro expansion nested too deeply (file:2)"},
    {"MutuallyRecursiveMacros", "#define A B\n#define B A\nA\n",
     "Macro expansion nested too deeply (file:3)"},
    {"DeeplyNestedCall", "#define F($a) $a\n" + repeatedText("F(", 100000) + "\n",
     "Macro expansion nested too deeply (file:2)"},
    {"LaterLinesAreNotReadAfterAnError", "#define F($a) $a\nF\nok\n",
     "Internal Preprocessor error: 341 (file:2)"},
};

TEST_F(Preprocessor, ReportsEachErrorWithFileAndLine)
{
    for (const ErrorCase& test : kErrorCases) {
        SCOPED_TRACE(test.name);
        clearMacros();
        const Outcome outcome = run(test.text);
        // On any error the whole output is withheld, not just the failing line.
        EXPECT_EQ(outcome.output, std::nullopt);
        EXPECT_EQ(outcome.errors, std::vector<std::string>{test.error});
    }
}

TEST_F(Preprocessor, ErrorNamesTheGivenFile)
{
    // The given name replaces "file" in the location.
    const Outcome outcome = run("ok\n#endif\n", "Boot.mossy");
    EXPECT_EQ(outcome.errors, std::vector<std::string>{"Internal Preprocessor error: 510 (Boot.mossy:2)"});
}

// Each limit as a pair: the largest accepted input, then one past it.
struct LimitCase {
    const char* name;
    std::string atLimit;
    std::string pastLimit;
    const char* error;
};

std::string macroChain(int count)
{
    std::string text;
    for (int i = 1; i < count; ++i)
        text += "#define M" + std::to_string(i) + " M" + std::to_string(i + 1) + "\n";
    text += "#define M" + std::to_string(count) + " end\nM1\n";
    return text;
}

// Wraps x in count nested calls: nestedCalls(3) expands to "[[[x]]]".
std::string nestedCalls(int count)
{
    return "#define F($a) [$a]\n" + repeatedText("F(", count) + "x" + repeatedText(")", count) + "\n";
}

// Passes count arguments "1,1,...": 25 are accepted and the 26th fails.
std::string callWithArguments(int count)
{
    std::string text = "#define F($a) $a\nF(";
    for (int i = 0; i < count; ++i)
        text += i == 0 ? "1" : ",1";
    return text + ")\n";
}

// ExpansionLength: B expands to A, a space and A again, which is 4999+1+4999 = 9999 bytes at the
// limit and 10001 bytes one past it. The other rows step one character, argument or macro past the
// largest accepted value.
const LimitCase kLimitCases[] = {
    {"NameLength", repeated('n', 999) + "\n", repeated('n', 1000) + "\n",
     "Internal Preprocessor error: 154 (file:1)"},
    {"DirectiveNameLength", "#" + repeated('n', 999) + "\n", "#" + repeated('n', 1000) + "\n",
     "Internal Preprocessor error: 154 (file:1)"},
    {"ConditionDigits", "#if " + repeated('1', 999) + "\n#endif\n",
     "#if " + repeated('1', 1000) + "\n#endif\n", "Internal Preprocessor error: 167 (file:1)"},
    {"BodyLength", "#define B " + repeated('b', 9999) + "\n", "#define B " + repeated('b', 10000) + "\n",
     "Internal Preprocessor error: 181 (file:1)"},
    {"ArgumentCount", callWithArguments(25), callWithArguments(26),
     "Internal Preprocessor error: 337 (file:2)"},
    {"ArgumentLength", "#define F($a) $a\nF(" + repeated('1', 9999) + ")\n",
     "#define F($a) $a\nF(" + repeated('1', 10000) + ")\n", "Macro argument too long (file:2)"},
    {"ExpansionLength", "#define A " + repeated('1', 4999) + "\n#define B A A\nB\n",
     "#define A " + repeated('1', 5000) + "\n#define B A A\nB\n", "Macro expansion too long (file:3)"},
    {"MacroChainDepth", macroChain(64), macroChain(65), "Macro expansion nested too deeply (file:66)"},
    {"NestedCallDepth", nestedCalls(64), nestedCalls(65), "Macro expansion nested too deeply (file:2)"},
};

TEST_F(Preprocessor, LimitsHoldAtTheEdgeAndFailOnePast)
{
    for (const LimitCase& test : kLimitCases) {
        SCOPED_TRACE(test.name);
        // Cleared before each of the two runs, because both texts define the same macro names.
        clearMacros();
        const Outcome atLimit = run(test.atLimit);
        EXPECT_EQ(atLimit.errors, std::vector<std::string>{});
        EXPECT_NE(atLimit.output, std::nullopt);
        clearMacros();
        const Outcome pastLimit = run(test.pastLimit);
        EXPECT_EQ(pastLimit.output, std::nullopt);
        EXPECT_EQ(pastLimit.errors, std::vector<std::string>{test.error});
    }
}

TEST_F(Preprocessor, ChainAtTheDepthLimitExpandsFully)
{
    // Each of the 64 define lines leaves an empty line, and M1 then resolves through all 64 macros
    // to "end".
    EXPECT_EQ(run(macroChain(64)).output, repeated('\n', 64) + "end\n");
    EXPECT_EQ(run(nestedCalls(3)).output, "\n[[[x]]]\n");
}

TEST_F(Preprocessor, MacrosStayForLaterTexts)
{
    // Macros defined under one file name stay visible to later texts. macroNamed finds them, with
    // the name and body stored without the line feed.
    ASSERT_EQ(run("#define SHARED 42\n", "Defines.mossy").output, "\n");
    EXPECT_EQ(run("x = SHARED\n").output, "x = 42\n");
    const GGMacro* macro = macroNamed("SHARED");
    ASSERT_NE(macro, nullptr);
    EXPECT_EQ(macro->name()->view(), "SHARED");
    EXPECT_EQ(macro->body()->view(), "42");
    EXPECT_EQ(macro->parameters(), GGMacroParameters::None);
}

TEST_F(Preprocessor, ParameterListDecidesTheMode)
{
    // Named parameters give Listed and "$_" gives Joined. Empty parentheses also give Listed, with
    // an empty body. L's body uses $a, which is not in its list, yet the definition succeeds; the
    // error comes only when such a macro is used.
    ASSERT_NE(run("#define L( $x, $y) $a\n#define J( $_) $_\n#define E()\n").output, std::nullopt);
    EXPECT_EQ(macroNamed("L")->parameters(), GGMacroParameters::Listed);
    EXPECT_EQ(macroNamed("J")->parameters(), GGMacroParameters::Joined);
    EXPECT_EQ(macroNamed("E")->parameters(), GGMacroParameters::Listed);
    EXPECT_EQ(macroNamed("E")->body()->length(), 0);
}

// There is no limit on how deep #if sections nest, and open sections are not reported when the
// text ends. Each #if line leaves an empty line.
TEST_F(Preprocessor, DeepConditionalNestingIsJustACount)
{
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += "#if 1\n";
    text += "x\n";
    const Outcome outcome = run(text);
    EXPECT_EQ(outcome.errors, std::vector<std::string>{});
    EXPECT_EQ(outcome.output, repeated('\n', 100000) + "x\n");
}

TEST_F(Preprocessor, NullTextGivesNullSilently)
{
    LogCapture capture;
    EXPECT_EQ(preprocess(nullptr, nullptr, 0, nullptr), nullptr);
    EXPECT_TRUE(capture.errors().empty());
}

// Each W line expands to 10 words of 14 bytes, 9 spaces and a line feed, which is 150 bytes. 2000
// lines make 300001 bytes, far beyond the given 64, so a buffer taken from the ring must grow.
TEST_F(Preprocessor, GivenScratchBufferGrowsWithTheOutput)
{
    std::string text = "#define W wide_wide_wide\n";
    std::string expected = "\n";
    for (int i = 0; i < 2000; ++i) {
        text += "W W W W W W W W W W\n";
        expected += "wide_wide_wide wide_wide_wide wide_wide_wide wide_wide_wide wide_wide_wide "
                    "wide_wide_wide wide_wide_wide wide_wide_wide wide_wide_wide wide_wide_wide\n";
    }
    char* buffer = scratchBuffer(64);
    ASSERT_NE(buffer, nullptr);
    LogCapture capture;
    const char* output = preprocess(text.c_str(), buffer, 64, nullptr);
    ASSERT_NE(output, nullptr);
    EXPECT_TRUE(capture.errors().empty());
    EXPECT_EQ(output, expected);
}

TEST_F(Preprocessor, BufferOutsideTheRingThatIsTooSmallFails)
{
    // A stack buffer is outside the ring and cannot grow, so output longer than 16 bytes fails.
    char buffer[16];
    LogCapture capture;
    EXPECT_EQ(preprocess("a line longer than sixteen bytes\n", buffer, sizeof buffer, nullptr), nullptr);
    EXPECT_EQ(capture.errors(), std::vector<std::string>{"Output buffer is too small"});
    capture.clear();
    // After the failure the same buffer still works; "short\n" and its terminator fit in 16 bytes.
    EXPECT_STREQ(preprocess("short\n", buffer, sizeof buffer, nullptr), "short\n");
}

TEST(ScratchBuffer, NonPositiveSizeGivesNull)
{
    EXPECT_EQ(scratchBuffer(0), nullptr);
    EXPECT_EQ(scratchBuffer(-5), nullptr);
}

TEST(ScratchBuffer, SlotComesBackAfterThirtyTwoTakes)
{
    // Laps of small requests first, so every slot has shrunk to a capacity
    // that a request of 100 to 120 bytes reuses as it is.
    for (int i = 0; i < 32 * 24; ++i)
        ASSERT_NE(scratchBuffer(100), nullptr);
    char* first = scratchBuffer(100);
    ASSERT_NE(first, nullptr);
    std::strcpy(first, "kept");
    // The ring hands out its 32 slots in turn, so the next 31 takes all land elsewhere and the
    // 32nd returns to the first slot.
    for (int i = 0; i < 31; ++i)
        ASSERT_NE(scratchBuffer(100), first);
    // Same slot, its capacity fits, so the same memory with its old text.
    char* again = scratchBuffer(120);
    EXPECT_EQ(again, first);
    EXPECT_STREQ(again, "kept");
}

TEST(ScratchBuffer, GrowKeepsTheTextAndRefusesOutsideBuffers)
{
    char* buffer = scratchBuffer(8);
    ASSERT_NE(buffer, nullptr);
    std::strcpy(buffer, "abc");
    // Growing a ring buffer keeps its text, and the returned pointer replaces the old one.
    char* grown = growScratchBuffer(buffer, 100000);
    ASSERT_NE(grown, nullptr);
    EXPECT_STREQ(grown, "abc");
    char outside[8];
    // A buffer not taken from the ring cannot be grown, so the result is null.
    EXPECT_EQ(growScratchBuffer(outside, 16), nullptr);
}

TEST(ScratchBuffer, ReleaseEmptiesTheSlot)
{
    char* buffer = scratchBuffer(8);
    ASSERT_NE(buffer, nullptr);
    releaseScratchBuffer(buffer);
    // Once released, the pointer no longer belongs to a slot, so growing it fails.
    EXPECT_EQ(growScratchBuffer(buffer, 16), nullptr);
}

TEST(ScratchBuffer, ReleasingAnOutsideBufferFreesTheLastTaken)
{
    char* buffer = scratchBuffer(8);
    ASSERT_NE(buffer, nullptr);
    char outside[8];
    // The outside pointer matches no slot, yet the most recently taken slot is freed, as the
    // failed grow of buffer shows.
    releaseScratchBuffer(outside);
    EXPECT_EQ(growScratchBuffer(buffer, 16), nullptr);
}

} // namespace
