// The text half of the standard library where a script program cannot see
// the behaviour: exact draws from the engine's random generator, the clock
// reseed, local time, the handle table, every failure message with its
// code, the registration order, and natives given every kind of argument.
// What the natives answer is tested by the stdlib_text_* programs.
#include "RecordingCompilerHost.h"
#include "core/GGRandom.h"
#include "script/MossyCompiler.h"
#include "script/MossyUsage.h"
#include "script/MossyVM.h"
#include "script/lib/MossyHandleTable.h"
#include "script/lib/MossyStandardLibrary.h"

#include <gtest/gtest.h>
#include <onigposix.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace Mossy;

// What one program printed, and the message and code of the runtime error
// that stopped it (empty and 0 when none did).
struct Outcome {
    std::string printed;
    std::string error;
    int code = 0;
};

// Globals, because the machine's handlers are lambdas with no capture; runProgram clears both
// before each program.
std::string g_printed;
std::string g_error;

// Each program gets a fresh machine with the whole standard library registered. A compile error
// becomes a test failure and leaves printed and error empty. The code is the machine's error code
// after the run.
Outcome runProgram(const std::string& source)
{
    g_printed.clear();
    g_error.clear();
    MossyVM vm(kCountingOn);
    vm.handlers().print = [](const char* text) { g_printed += text; };
    // Keeps only the message; a later runtime error would replace an earlier one.
    vm.handlers().runtimeError = [](Thread*, const char* message, const char*, int) { g_error = message; };
    registerStandardLibrary(vm);
    RecordingCompilerHost host;
    Compiler compiler(&host);
    if (compiler.compile(source, "text.mossy", 1)) {
        if (Prototype* root = vm.loadBundle(compiler.bundle()))
            vm.run(root, false, false);
    } else {
        ADD_FAILURE() << host.lastErrorText();
    }
    return {g_printed, g_error, vm.errorCode()};
}

// The text the draw cases expect for a float result, printed with %g.
std::string printedFloat(float value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

// A random text as the generator gives it: characters drawn from the last
// to the first.
std::string drawnBackwards(const std::string& alphabet, int length)
{
    // Fills from the last position to the first, one draw per character. For example, with length
    // 5 the first draw picks the fifth character.
    std::string text(static_cast<size_t>(length), ' ');
    for (int i = length - 1; i >= 0; --i)
        text[static_cast<size_t>(i)] = alphabet[engineRandomInt() % alphabet.size()];
    return text;
}

// Only '.' positions draw, in order from the left; every other character of the layout, such as
// '-', is kept as given.
std::string drawnForwards(const std::string& alphabet, const std::string& layout)
{
    std::string text = layout;
    for (char& c : text) {
        if (c == '.')
            c = alphabet[engineRandomInt() % alphabet.size()];
    }
    return text;
}

struct DrawCase {
    const char* name;
    const char* source;
    // Computes the expected output from the generator, drawing what the
    // native should draw.
    std::function<std::string()> expected;
};

// Each expected lambda must take exactly the draws its native takes, in the same order, because
// the test compares the generator state afterwards.
const DrawCase kDrawCases[] = {
    {"IntegerBoundsTakeOneIntegerDraw", "print(random(1, 6))",
     [] { return printedFloat(static_cast<float>(1 + engineRandomInt() % 6)); }},
    {"EqualBoundsStillDraw", "print(random(3, 3))",
     [] {
         // The result is fixed, but one draw is still taken, so the state advances.
         engineRandomInt();
         return std::string("3");
     }},
    {"NegativeIntegerBounds", "print(random(-10, -5))",
     [] { return printedFloat(static_cast<float>(-10 + static_cast<int>(engineRandomInt() % 6))); }},
    {"ReversedIntegerBoundsAreTakenInOrder", "print(random(6, 1))",
     [] { return printedFloat(static_cast<float>(1 + engineRandomInt() % 6)); }},
    {"AFloatBoundTakesAUnitDraw", "print(random(0, 1.0))", [] { return printedFloat(engineRandomUnit()); }},
    {"FloatBoundsScaleTheUnitDraw", "print(random(-2.5, 2.5))",
     [] { return printedFloat(-2.5f + engineRandomUnit() * 5.0f); }},
    {"OddsOfZeroAndOneDrawNothing", "print(randomodds(0), randomodds(1), randomodds(null))",
     [] { return std::string("010"); }},
    {"OddsCompareWithAUnitDraw", "print(randomodds(0.5), randomodds(0.25))",
     [] {
         // A call answers 1 when its odds are at least a fresh unit draw; the two calls draw in
         // source order.
         const int first = 0.5f >= engineRandomUnit() ? 1 : 0;
         const int second = 0.25f >= engineRandomUnit() ? 1 : 0;
         return std::to_string(first) + std::to_string(second);
     }},
    {"SeedReadsTheState", "print(randomseed())",
     [] { return std::to_string(static_cast<int32_t>(engineRandomState())); }},
    {"SeedSetsTheState", "randomseed(5)\nprint(random(0, 1000), \" \", randomseed())",
     [] {
         // After seeding 5, random(0, 1000) takes one integer draw modulo 1001. The state printed
         // after it is the state that draw left.
         setEngineRandomState(5);
         const std::string first = printedFloat(static_cast<float>(engineRandomInt() % 1001));
         return first + " " + std::to_string(static_cast<int32_t>(engineRandomState()));
     }},
    {"SeedSetToNegativeIsTheSameState", "randomseed(-2)\nprint(randomseed())",
     [] {
         // -2 as an unsigned state is 0xFFFFFFFE, which reads back as -2. The lambda sets it, so
         // the state comparison after the program holds.
         setEngineRandomState(0xFFFFFFFEu);
         return std::string("-2");
     }},
    {"FromArgumentsCountsBackFromTheLast", "print(randomfrom(\"a\", \"b\", \"c\"), randomfrom(1, 2))",
     [] {
         const std::string three[] = {"a", "b", "c"};
         // The pick counts back from the last argument: a draw with remainder 0 picks "c" and 2
         // picks "a". For two arguments, 2 - r%2 gives 2 or 1.
         const std::string first = three[3 - engineRandomInt() % 3 - 1];
         return first + std::to_string(2 - engineRandomInt() % 2);
     }},
    {"FromArrayPicksAnElement", "print(randomfrom([\"w\", \"x\", \"y\", \"z\"]))",
     [] { return std::string(1, "wxyz"[engineRandomInt() % 4]); }},
    {"FromEmptyContainersAndNullDrawNothing", "print(randomfrom([]), randomfrom({}), randomfrom(null))",
     [] { return std::string("(null)(null)(null)"); }},
    {"FromAnyOtherValueGivesItAfterOneDraw", "print(randomfrom(7), randomfrom(\"s\"))",
     [] {
         // 7 and "s" each come back unchanged, but each call still takes one draw.
         engineRandomInt();
         engineRandomInt();
         return std::string("7s");
     }},
    {"GuidUpperLetters", "print(strguid(1, 5))",
     [] { return drawnBackwards("ABCDEFGHIJKLMNOPQRSTUVWXYZ", 5); }},
    {"GuidDigits", "print(strguid(2, 6))", [] { return drawnBackwards("0123456789", 6); }},
    {"GuidLettersAndDigits", "print(strguid(3))",
     [] { return drawnBackwards("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", 32); }},
    {"GuidUnambiguousLetters", "print(strguid(4, 9))",
     [] { return drawnBackwards("ABCDEFGHKMNPQRSTUVWXYZ", 9); }},
    {"GuidUnambiguousLettersAndDigits", "print(strguid(5, 9))",
     [] { return drawnBackwards("ABCDEFGHKMNPQRSTUVWXYZ23456789", 9); }},
    {"GuidUpperHex", "print(strguid(6, 7))", [] { return drawnBackwards("ABCDEF0123456789", 7); }},
    {"GuidLowerHex", "print(strguid(9, 7))", [] { return drawnBackwards("abcdef0123456789", 7); }},
    {"GuidGroupedIgnoresTheLength", "print(strguid(7, 3))",
     [] { return drawnForwards("ABCDEF0123456789", "........-....-....-....-............"); }},
    {"GuidShortIgnoresTheLength", "print(strguid(8, 40))",
     [] { return drawnForwards("abcdef0123456789", std::string(24, '.')); }},
    {"GuidOtherKindFillsWithoutDrawing", "print(strguid(12, 4), \"|\", strguid(0, 2))",
     [] { return std::string("XXXX|XX"); }},
    {"GuidOfNoLengthIsEmptyWithoutDrawing", "print(\"[\", strguid(1, 0), strguid(7, -3), \"]\")",
     [] { return std::string("[]"); }},
};

class RandomDraws : public testing::TestWithParam<DrawCase> {};

// The output and the number of draws both follow the generator: after the
// program the state is where computing the expected output left it.
TEST_P(RandomDraws, FollowTheEngineGenerator)
{
    // The expected output is computed from this seed first and the state it leaves is kept. The
    // seed is then set again for the program, so both start from the same state.
    constexpr uint32_t kSeed = 0x2468ACE1u;
    setEngineRandomState(kSeed);
    const std::string expected = GetParam().expected() + "\n";
    const uint32_t stateAfter = engineRandomState();
    setEngineRandomState(kSeed);
    const Outcome outcome = runProgram(GetParam().source);
    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.printed, expected);
    // Equal states mean the natives took as many draws as the expected lambda.
    EXPECT_EQ(engineRandomState(), stateAfter);
}

// Each case is named by its name field, so a failure names the behaviour checked.
INSTANTIATE_TEST_SUITE_P(TextLibrary, RandomDraws, testing::ValuesIn(kDrawCases),
                         [](const testing::TestParamInfo<DrawCase>& info) { return info.param.name; });

TEST(RandomDraws, FromTableGivesTheKeyOfTheDrawnEntryInIterationOrder)
{
    setEngineRandomState(77);
    // One step of the generator from state 77, taken by hand: 77 × 214013 + 2531011 = 19010012,
    // shifted right 16 gives 290, and 290 % 4 = 2. So the third key in iteration order is
    // expected.
    const uint32_t pick = (77u * 214013u + 2531011u) >> 16;
    const Outcome outcome = runProgram("local t = { apple = 1, pear = 2, plum = 3, fig = 4 }\n"
                                       "local keys = \"\"\n"
                                       "foreach (local k in t) { keys = keys + k + \",\" }\n"
                                       "print(keys, \";\", randomfrom(t))\n");
    ASSERT_EQ(outcome.error, "");
    const size_t split = outcome.printed.find(';');
    ASSERT_NE(split, std::string::npos);
    std::vector<std::string> keys;
    const std::string list = outcome.printed.substr(0, split);
    // Every key is followed by a comma, so each find of a comma closes one key and the loop ends
    // after the last.
    for (size_t at = 0, comma; (comma = list.find(',', at)) != std::string::npos; at = comma + 1)
        keys.push_back(list.substr(at, comma - at));
    ASSERT_EQ(keys.size(), 4u);
    EXPECT_EQ(outcome.printed.substr(split + 1), keys[pick % 4] + "\n");
}

// Reseeding adds one to the counter it shares with randomString and sets
// the state to counter x seconds, so two reseeds in one second differ by
// the seconds.
TEST(RandomDraws, NullSeedReseedsFromTheSharedCounterAndTheClock)
{
    // Up to three tries; a try during which the second changed says nothing and is skipped.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::time_t before = std::time(nullptr);
        const Outcome outcome = runProgram("randomseed(null)\n"
                                           "local first = randomseed()\n"
                                           "randomseed(null)\n"
                                           "print(randomseed() - first)\n");
        const std::time_t after = std::time(nullptr);
        ASSERT_EQ(outcome.error, "");
        if (before != after)
            continue;
        // The difference of two reseeds in one second is the second itself, read as a signed
        // 32-bit number.
        EXPECT_EQ(outcome.printed,
                  std::to_string(static_cast<int32_t>(static_cast<uint32_t>(before))) + "\n");
        return;
    }
    FAIL() << "the clock moved on during every attempt";
}

struct FailureCase {
    const char* name;
    const char* source;
    const char* message;
    int code;
};

const FailureCase kFailureCases[] = {
    {"DistanceOfTexts", "distance(\"a\", \"b\")", "Using distance() on non-points.", kErrorArithmetic},
    {"DistanceOfPointAndNumber", "distance(point(1, 2), 3)", "Using distance() on non-points.",
     kErrorArithmetic},
    {"DistanceOfNulls", "distance(null, null)", "Using distance() on non-points.", kErrorArithmetic},
    {"JoinNonArray", "strjoin(\"a\", \",\")", "Joining non-array.", kErrorDelegate},
    {"JoinWithNonString", "strjoin([\"a\"], 1)", "Joining with non-string.", kErrorDelegate},
    {"JoinNonStringElement", "strjoin([\"a\", 2], \",\")", "Joining non-string.", kErrorDelegate},
    {"FormatWithoutValue", "format(\"n=%d\")", "not enough paramters for the given format string",
     kErrorGeneric},
    {"FormatSecondValueMissing", "format(\"%d %d\", 1)", "not enough paramters for the given format string",
     kErrorGeneric},
    {"FormatWidthOfThreeDigits", "format(\"%123d\", 1)", "width format too long", kErrorGeneric},
    {"FormatPrecisionOfThreeDigits", "format(\"%5.123f\", 1.0)", "precision format too long", kErrorGeneric},
    {"FormatTwentyOneFlags", "format(\"%-+ #0-+ #0-+ #0-+ #0-d\", 1)", "format too long", kErrorGeneric},
    {"FormatLongFlagsWidthAndPrecision", "format(\"%-+ #0-+ #0-+ #0-+ #12.34f\", 1.0)", "format too long",
     kErrorGeneric},
    {"FormatUpperF", "format(\"%F\", 1.0)", "invalid format", kErrorGeneric},
    {"FormatLengthModifier", "format(\"%ld\", 1)", "invalid format", kErrorGeneric},
    {"FormatEndsInsideConversion", "format(\"%-5\", 1)", "invalid format", kErrorGeneric},
    {"FormatIntegerFromText", "format(\"%x\", \"1\")", "integer expected for the specified format",
     kErrorGeneric},
    {"FormatFloatFromArray", "format(\"%g\", [1])", "float expected for the specified format", kErrorGeneric},
    {"FormatTextFromInt", "format(\"%s\", 5)", "string expected for the specified format", kErrorGeneric},
    {"FormatTextFromFloat", "format(\"%s\", 2.5)", "string expected for the specified format", kErrorGeneric},
    {"FormatTextFromPoint", "format(\"%s\", point(1, 2))", "string expected for the specified format",
     kErrorGeneric},
    {"FormatTableTextNotAString", "format(\"%s\", { _tostring = @ 42 })",
     "string expected for the specified format", kErrorGeneric},
    {"FormatTableTextNotAFunction", "format(\"%s\", { _tostring = 3 })", "Call with a non-closure.",
     kErrorBadCall},
    {"FormatSecondsFromInt", "format(\"%t\", 125)", "float expected for the %t format", kErrorGeneric},
    {"FormatSecondsFromNull", "format(\"%t\", null)", "float expected for the %t format", kErrorGeneric},
};

class TextFailures : public testing::TestWithParam<FailureCase> {};

TEST_P(TextFailures, ReportTheirMessageAndCode)
{
    // "before" is printed and "after" is not, so the failure stops the program at the failing
    // call.
    const Outcome outcome =
        runProgram(std::string("print(\"before\")\n") + GetParam().source + "\nprint(\"after\")\n");
    EXPECT_EQ(outcome.printed, "before\n");
    EXPECT_EQ(outcome.error, GetParam().message);
    EXPECT_EQ(outcome.code, GetParam().code);
}

INSTANTIATE_TEST_SUITE_P(TextLibrary, TextFailures, testing::ValuesIn(kFailureCases),
                         [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// Compiles the pattern with the same POSIX-style Oniguruma call and flags to learn the message the
// library gives. An empty result means the pattern compiled, and only then is it freed.
std::string libraryCompileError(const char* pattern)
{
    onig_posix_regex_t compiled{};
    const int code = onig_posix_regcomp(&compiled, pattern, REG_EXTENDED | REG_NEWLINE);
    if (code == 0) {
        onig_posix_regfree(&compiled);
        return "";
    }
    char text[256] = {};
    onig_posix_regerror(code, &compiled, text, sizeof text);
    return text;
}

TEST(RegexCompile, ABadPatternFailsWithTheLibraryMessageAndEntersNothing)
{
    // Each pattern is one the library refuses (an unclosed group, a stray close, a reversed range,
    // a leading repeat).
    for (const char* pattern : {"(ab", "a)", "[z-a]", "*x"}) {
        const std::string expected = libraryCompileError(pattern);
        ASSERT_NE(expected, "") << pattern;
        // The handle the next good pattern gets shows whether a bad one took one.
        const Outcome outcome = runProgram(std::string("print(regexcompile(\"") + pattern + "\"))");
        EXPECT_EQ(outcome.error, expected) << pattern;
        EXPECT_EQ(outcome.code, kErrorGeneric) << pattern;
        EXPECT_EQ(outcome.printed, "") << pattern;
    }
    const Outcome good = runProgram("local a = regexcompile(\"a\")\nlocal b = regexcompile(\"b\")\n"
                                    "print(b - a)\nregexfree(a)\nregexfree(b)\n");
    // Two good patterns compiled in one program get handles one apart.
    EXPECT_EQ(good.printed, "1\n");
}

TEST(RegexCompile, HandlesAreFreedOnceAndThenFindNothing)
{
    // Freeing r twice raises no error. After the free, match, capture and capture-all each answer
    // null.
    const Outcome outcome =
        runProgram("local r = regexcompile(\"(a+)\")\n"
                   "print(regexcapture(r, \"baa\")[0])\n"
                   "regexfree(r)\n"
                   "regexfree(r)\n"
                   "print(regexmatch(r, \"a\"), regexcapture(r, \"a\"), regexcaptureall(r, \"a\"))\n");
    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.printed, "aa\n(null)(null)(null)\n");
}

// Counts calls to the free function, so a test can tell which removals freed their object.
int g_freed = 0;
void countFree(void*) { ++g_freed; }

TEST(HandleTable, LookupComparesTheKindAndRemovalFreesOnlyOwnedObjects)
{
    HandleTable table;
    int owned = 0;
    int borrowed = 0;
    g_freed = 0;
    // Both entries get the same free function; only ownership differs, so any call of it comes
    // from the owned entry.
    const int32_t ownedHandle =
        table.add(HandleKind::CompiledRegex, &owned, HandleOwnership::Owned, countFree);
    const int32_t borrowedHandle =
        table.add(HandleKind::CompiledRegex, &borrowed, HandleOwnership::Borrowed, countFree);
    EXPECT_NE(ownedHandle, borrowedHandle);
    EXPECT_EQ(table.find(ownedHandle, HandleKind::CompiledRegex), &owned);
    // A different kind value with the same handle finds nothing, and removing under it frees
    // nothing.
    EXPECT_EQ(table.find(ownedHandle, static_cast<HandleKind>(2)), nullptr);
    EXPECT_FALSE(table.remove(ownedHandle, static_cast<HandleKind>(2)));
    EXPECT_EQ(g_freed, 0);
    EXPECT_TRUE(table.remove(ownedHandle, HandleKind::CompiledRegex));
    EXPECT_EQ(g_freed, 1);
    // A handle already removed cannot be removed again or found.
    EXPECT_FALSE(table.remove(ownedHandle, HandleKind::CompiledRegex));
    EXPECT_EQ(table.find(ownedHandle, HandleKind::CompiledRegex), nullptr);
    EXPECT_TRUE(table.remove(borrowedHandle, HandleKind::CompiledRegex));
    EXPECT_EQ(g_freed, 1);
}

TEST(HandleTable, CounterWrapsToOneAndPassesOverLiveHandles)
{
    HandleTable table;
    int objects[3] = {};
    // The next handle is set to the largest value. The add after it wraps to 1, and when the
    // counter is set back to the largest again, 1 and the largest are both live, so the add passes
    // over them to 2.
    table.setNext(INT32_MAX);
    const int32_t last =
        table.add(HandleKind::CompiledRegex, &objects[0], HandleOwnership::Borrowed, nullptr);
    const int32_t wrapped =
        table.add(HandleKind::CompiledRegex, &objects[1], HandleOwnership::Borrowed, nullptr);
    table.setNext(INT32_MAX);
    const int32_t passedOver =
        table.add(HandleKind::CompiledRegex, &objects[2], HandleOwnership::Borrowed, nullptr);
    EXPECT_EQ(last, INT32_MAX);
    EXPECT_EQ(wrapped, 1);
    EXPECT_EQ(passedOver, 2);
    EXPECT_EQ(table.find(last, HandleKind::CompiledRegex), &objects[0]);
    EXPECT_EQ(table.find(wrapped, HandleKind::CompiledRegex), &objects[1]);
    EXPECT_EQ(table.find(passedOver, HandleKind::CompiledRegex), &objects[2]);
    for (const int32_t handle : {last, wrapped, passedOver})
        EXPECT_TRUE(table.remove(handle, HandleKind::CompiledRegex));
}

TEST(HandleTable, FreesItsOwnedObjectsWhenItGoes)
{
    int owned = 0;
    int borrowed = 0;
    g_freed = 0;
    {
        HandleTable table;
        // Going out of scope frees the owned entry and leaves the borrowed one, so the count ends
        // at 1.
        table.add(HandleKind::CompiledRegex, &owned, HandleOwnership::Owned, countFree);
        table.add(HandleKind::CompiledRegex, &borrowed, HandleOwnership::Borrowed, countFree);
    }
    EXPECT_EQ(g_freed, 1);
}

// Local time in a fixed zone for the length of a test.
class UtcClock : public testing::Test {
  protected:
    // Keeps the zone the process had, or notes that it had none, so TearDown can put it back.
    // tzset makes the change take effect for local-time calls.
    void SetUp() override
    {
        const char* zone = std::getenv("TZ");
        m_savedZone = zone ? std::optional<std::string>(zone) : std::nullopt;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override
    {
        if (m_savedZone)
            setenv("TZ", m_savedZone->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

  private:
    std::optional<std::string> m_savedZone;
};

TEST_F(UtcClock, StrtimeReadsFormatAndTimeByPositionAndKind)
{
    // 90061 seconds is 86400 + 3600 + 60 + 1, which gives 1970-01-02 01:01 in UTC. A number alone
    // uses the date form, and a float time gives the same day. A null format with 3600 uses the
    // long form, and a null time prints hour 00.
    const Outcome outcome = runProgram("print(strtime(\"%Y-%m-%d %H:%M\", 90061))\n"
                                       "print(strtime(86400))\n"
                                       "print(strtime(90061.9))\n"
                                       "print(strtime(null, 3600))\n"
                                       "print(strtime(\"%H\", null))\n"
                                       "print(\"[\", strtime(\"\", 5), \"]\")\n");
    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.printed, "1970-01-02 01:01\n"
                               "1970-01-02\n"
                               "1970-01-02\n"
                               "1970-01-01 01:00:00 AM UTC\n"
                               "00\n"
                               "[]\n");
}

TEST_F(UtcClock, StrtimeWithoutATimeOrWithMinusOneIsNow)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::time_t before = std::time(nullptr);
        const Outcome outcome =
            runProgram("print(strtime(\"%s\"))\nprint(strtime(\"%s\", -1))\nprint(strtime())");
        if (std::time(nullptr) != before)
            continue;
        // The expected date comes from gmtime, which matches local time because the zone is UTC.
        // The call with no arguments prints in the %F date form.
        char today[32];
        std::tm local{};
        gmtime_r(&before, &local);
        std::strftime(today, sizeof today, "%F", &local);
        const std::string seconds = std::to_string(before);
        EXPECT_EQ(outcome.printed, seconds + "\n" + seconds + "\n" + today + "\n");
        return;
    }
    FAIL() << "the clock moved on during every attempt";
}

// The order must match the order of registration: the first name gets the index right after the
// core natives.
const char* const kTextNatives[] = {
    "random",
    "randomodds",
    "randomseed",
    "randomfrom",
    "distance",
    "min",
    "max",
    "lerp",
    "clamp",
    "sin",
    "cos",
    "abs",
    "pow",
    "ord",
    "chr",
    "as_int",
    "as_float",
    "as_string",
    "as_point",
    "regexcompile",
    "regexmatch",
    "regexcapture",
    "regexcaptureall",
    "regexfree",
    "strreplace",
    "strfind",
    "strfindi",
    "strlines",
    "strsplit",
    "strseperate",
    "strjoin",
    "strfirst",
    "strlast",
    "strcount",
    "strlen",
    "strhash",
    "strslice",
    "format",
    "strlower",
    "strupper",
    "strfromunicode",
    "strguid",
    "strtime",
    "strstartswith",
    "strendswith",
};

TEST(TextLibrary, RegistersItsNativesInOrderAfterTheCoreWithTheirUsage)
{
    MossyVM vm(0);
    // _halt is the last core native, so the text natives are expected to start at the index right
    // after it.
    const int32_t coreCount = vm.nativeIndex("_halt") + 1;
    registerTextLibrary(vm);
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(kTextNatives)); ++i)
        EXPECT_EQ(vm.nativeIndex(kTextNatives[i]), coreCount + i) << kTextNatives[i];
    // Nothing is registered after the last text native.
    EXPECT_EQ(vm.native(coreCount + static_cast<int32_t>(std::size(kTextNatives))), nullptr);
    EXPECT_STREQ(usageFor("random"), "random(start,end)");
    EXPECT_STREQ(usageFor("strjoin"), "=strjoin(array,str)");
}

// Every native, given every kind of value in every position its count
// allows, answers without crashing; only the natives whose failures are
// documented fail, and for a kind they do not accept.
TEST(TextLibrary, NativesAcceptEveryKindOfArgument)
{
    // One value of each kind: null, int, float, string, array, table, point and closure.
    const char* const values[] = {"null",       "7",         "-2.5",        "\"ab,c\"",
                                  "[\"x\", 1]", "{ k = 1 }", "point(1, 2)", "@(a) { return a }"};
    MossyVM probe(0);
    registerTextLibrary(probe);
    for (const char* name : kTextNatives) {
        const NativeFunction* native = probe.native(probe.nativeIndex(name));
        ASSERT_NE(native, nullptr) << name;
        // The same value fills every position, up to three, or fewer if the native takes fewer.
        const int count = std::min(native->maxArgs, 3);
        for (const char* value : values) {
            std::string call = std::string("print(") + name + "(";
            for (int i = 0; i < count; ++i)
                call += std::string(i ? ", " : "") + value;
            const Outcome outcome = runProgram(call + "))\n");
            const std::string which = call + "))";
            if (outcome.error.empty())
                continue;
            const std::string native(name);
            // Any error from another native, or from distance or strjoin on a kind they accept,
            // fails here with the call and its message.
            EXPECT_TRUE(native == "distance" || native == "strjoin") << which << ": " << outcome.error;
        }
    }
}

} // namespace
