// The Mossy lexer: token codes and values for operators, keywords, numbers,
// strings and the special names, the line each token carries, every failure
// message with its line, and termination on arbitrary bytes.
#include "script/MossyLexer.h"
#include "script/MossyTokens.h"

#include "core/GGRef.h"
#include "core/GGString.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>

using namespace Mossy;

namespace {

// Tokens in a compact form: literals as kind(value), line ends as EOL,
// printable characters as themselves, other codes below 256 as #code, and
// the rest by their table name.
std::string describe(int32_t code, const TokenValue& value)
{
    // 64 bytes is enough for "int(" plus any 32-bit integer, or for a float printed with nine
    // significant digits.
    char text[64];
    switch (code) {
    case TK_EOL: return "EOL";
    case TK_IDENTIFIER: return "id(" + std::string(value.string->view()) + ")";
    case TK_STRING_LITERAL: return "str(" + std::string(value.string->view()) + ")";
    case TK_INTEGER: std::snprintf(text, sizeof text, "int(%d)", value.integer); return text;
    case TK_FLOAT:
        // Nine significant digits expose float rounding, so 1.2 prints as 1.20000005, which the
        // number rows rely on; a value past float range prints as inf.
        std::snprintf(text, sizeof text, "float(%.9g)", static_cast<double>(value.number));
        return text;
    default: break;
    }
    // Space and DEL are excluded, so only visible ASCII prints bare.
    if (code > ' ' && code < 127)
        return std::string(1, static_cast<char>(code));
    // Bytes above 127 arrive as negative codes and land here too, so 0xC3 prints as #-61.
    if (code < 256)
        return "#" + std::to_string(code);
    // Named codes start at 258; any code from 256 up without a name gives an empty string.
    return nameOfToken(code);
}

// tokens and lines are parallel space-separated lists, one entry per token, so a row's expected
// line numbers match its tokens one for one.
struct Lexed {
    std::string tokens;
    std::string lines;
    bool failed = false;
    int errorLine = 0;
    std::string message;
};

// Reads tokens up to end of input (0). Every token but the final line end
// consumes at least one byte, so more calls than bytes + 2 mean a hang.
Lexed lex(std::string_view source, int startLine = 1)
{
    RecordingLexerHost host;
    Lexer lexer(host);
    // adopt takes over the reference that make returns without adding another, so file holds the
    // only one.
    const GGRef<GGString> file = GGRef<GGString>::adopt(GGString::make("test.mossy"));
    lexer.reset(source, file.get(), startLine);
    Lexed result;
    // The bound guards against a lexer that never returns 0: a failing test is reported instead of
    // a loop that never ends.
    for (size_t calls = 0;; ++calls) {
        if (calls > source.size() + 2) {
            ADD_FAILURE() << "no end of input after " << calls << " tokens";
            break;
        }
        const int32_t code = lexer.nextToken();
        if (code == 0)
            break;
        // No separator before the first entry, so an input that yields no tokens gives empty
        // strings.
        const char* separator = result.tokens.empty() ? "" : " ";
        result.tokens += separator + describe(code, lexer.value());
        result.lines += separator + std::to_string(lexer.tokenLine());
    }
    // After the end, a further call must still return 0 rather than restart or read past the text.
    EXPECT_EQ(lexer.nextToken(), 0) << "end of input is not kept";
    // The host records only the failure state, so the tokens read before an error remain in result
    // for the failure rows to compare.
    result.failed = host.failed();
    result.errorLine = host.errorLine();
    result.message = host.errorMessage();
    return result;
}

struct TokenCase {
    const char* name;
    std::string_view source;
    const char* tokens;
};

// Each row runs separately under its name, so one bad row does not hide the others.
void checkTokens(const TokenCase& row)
{
    SCOPED_TRACE(row.name);
    const Lexed lexed = lex(row.source);
    EXPECT_FALSE(lexed.failed) << lexed.message;
    EXPECT_EQ(lexed.tokens, row.tokens);
}

} // namespace

TEST(MossyTokens, CodesAndNamesFollowTheFixedNumbering)
{
    // Every named code, in order from TK_IDENTIFIER; the numbers are part of
    // the grammar and of compiled code, so none may move.
    constexpr const char* kNames[] = {"TK_IDENTIFIER",
                                      "TK_INTEGER",
                                      "TK_FLOAT",
                                      "TK_STRING_LITERAL",
                                      "TK_DIVEQ",
                                      "TK_EQEQ",
                                      "TK_3WAYSCMP",
                                      "TK_LEQ",
                                      "TK_NEWSLOT",
                                      "TK_SHIFTL",
                                      "TK_USHIFTL",
                                      "TK_GEQ",
                                      "TK_USHIFTR",
                                      "TK_SHIFTR",
                                      "TK_NEQ",
                                      "TK_VARPARAMS",
                                      "TK_LAND",
                                      "TK_LOR",
                                      "TK_DOUBLE_COLON",
                                      "TK_ANDEQ",
                                      "TK_OREQ",
                                      "TK_MULEQ",
                                      "TK_MODEQ",
                                      "TK_MINUSEQ",
                                      "TK_MINUSMINUS",
                                      "TK_PLUSEQ",
                                      "TK_PLUSPLUS",
                                      "TK_CASE",
                                      "TK_DEFAULT",
                                      "TK_TRUE",
                                      "TK_FALSE",
                                      "TK_NULL",
                                      "TK_IF",
                                      "TK_ELSE",
                                      "TK_FUNCTION",
                                      "TK_LOCAL",
                                      "TK_RETURN",
                                      "TK_IN",
                                      "TK_FOREACH",
                                      "TK_FOR",
                                      "TK_INDEX",
                                      "TK_DO",
                                      "TK_WHILE",
                                      "TK_UNTIL",
                                      "TK_CONST",
                                      "TK_DOTDOTDOT",
                                      "TK_DELETE",
                                      "TK_BREAK",
                                      "TK_CONTINUE",
                                      "TK_INCLUDE",
                                      "TK_IMPORT",
                                      "TK_ADDFOLDER",
                                      "TK_PRAGMA",
                                      "TK_SAFEDOT",
                                      "TK_SAFEINDEX",
                                      "TK_GLOBAL",
                                      "TK_RETURN_FUNCTION",
                                      "TK_QUICK_FUNCTION",
                                      "UNARY",
                                      "TK_NOT",
                                      "TK_BNOT",
                                      "TK_UMINUS"};
    // 258 is the first named code, so kNames[i] is the name of code 258 + i.
    for (int32_t i = 0; i < static_cast<int32_t>(std::size(kNames)); ++i)
        EXPECT_EQ(nameOfToken(258 + i), kNames[i]) << "code " << 258 + i;
    // The line-end token uses the line-feed character's own code, 10.
    EXPECT_EQ(TK_EOL, 10);
    EXPECT_EQ(TK_DOTDOTDOT, 303);
    EXPECT_EQ(TK_QUICK_FUNCTION, 315);
    EXPECT_EQ(TK_UMINUS, 319);
}

TEST(MossyTokens, NameOfTokenIsOneCharacterBelow256AndEmptyPastTheTable)
{
    EXPECT_EQ(nameOfToken('+'), "+");
    // The line-end token's name is the line feed itself, not "TK_EOL", because codes below 256
    // name their own character.
    EXPECT_EQ(nameOfToken(TK_EOL), "\n");
    // 257 falls between the single-byte codes and the table's first entry, and 320 is one past
    // TK_UMINUS, so both give empty names.
    EXPECT_EQ(nameOfToken(257), "");
    EXPECT_EQ(nameOfToken(320), "");
}

TEST(MossyLexer, OperatorsAreMatchedGreedily)
{
    // The longest-match row shows that there is no three-character "<<=" or "!==": the lexer takes
    // the longest token it knows and leaves "=" for the next one. Also "..." is read as the
    // two-dot token followed by a dot.
    const TokenCase rows[] = {
        {"every operator", "/= == <=> <= <- << >= >>> >> != && || :: &= |= *= %= -= -- += ++ .. ?. ?[ @{",
         "TK_DIVEQ TK_EQEQ TK_3WAYSCMP TK_LEQ TK_NEWSLOT TK_SHIFTL TK_GEQ TK_USHIFTR TK_SHIFTR TK_NEQ "
         "TK_LAND "
         "TK_LOR TK_DOUBLE_COLON TK_ANDEQ TK_OREQ TK_MULEQ TK_MODEQ TK_MINUSEQ TK_MINUSMINUS TK_PLUSEQ "
         "TK_PLUSPLUS TK_DOTDOTDOT TK_SAFEDOT TK_SAFEINDEX TK_QUICK_FUNCTION EOL"},
        {"single characters", "( ) , ; [ ] ^ { } ~ ! % & * + - . / : < = > ? |",
         "( ) , ; [ ] ^ { } ~ ! % & * + - . / : < = > ? | EOL"},
        {"longest match first", "<<= ... >>>= <== !== +++ ---",
         "TK_SHIFTL = TK_DOTDOTDOT . TK_USHIFTR = TK_LEQ = "
         "TK_NEQ = TK_PLUSPLUS + TK_MINUSMINUS - EOL"},
        {"no blanks needed", "a<-b?.c?[d]",
         "id(a) TK_NEWSLOT id(b) TK_SAFEDOT id(c) TK_SAFEINDEX id(d) ] EOL"},
        {"bytes that start no token", "# $ \\ `", "# $ \\ ` EOL"},
        {"at with parenthesis leaves it for the parser", "@(x) x", "TK_FUNCTION ( id(x) ) id(x) EOL"},
        {"at alone returns a value", "@x @ {", "TK_RETURN_FUNCTION id(x) TK_RETURN_FUNCTION { EOL"},
        {"question mark apart from the dot", "a ? .5", "id(a) ? . int(5) EOL"},
    };
    for (const TokenCase& row : rows)
        checkTokens(row);
}

TEST(MossyLexer, KeywordsAndIdentifiers)
{
    // "script" is a second spelling of function, and "and", "or", "not" give the same codes as
    // "&&", "||" and "!"; keywords match only in the case shown.
    const TokenCase rows[] = {
        {"statement keywords", "if else function script return local in for foreach do while until",
         "TK_IF TK_ELSE TK_FUNCTION TK_FUNCTION TK_RETURN TK_LOCAL TK_IN TK_FOR TK_FOREACH TK_DO TK_WHILE "
         "TK_UNTIL EOL"},
        {"value and compiler keywords",
         "true false null const delete break continue case default include import addfolder PRAGMA global",
         "TK_TRUE TK_FALSE TK_NULL TK_CONST TK_DELETE TK_BREAK TK_CONTINUE TK_CASE TK_DEFAULT TK_INCLUDE "
         "TK_IMPORT TK_ADDFOLDER TK_PRAGMA TK_GLOBAL EOL"},
        {"word operators", "and or not", "TK_LAND TK_LOR ! EOL"},
        {"case matters", "If pragma NULL", "id(If) id(pragma) id(NULL) EOL"},
        {"letters digits underscores", "_a1 b_2 __x iffy", "id(_a1) id(b_2) id(__x) id(iffy) EOL"},
        {"double underscore names outside the list", "__line__ __LINE __FOO__",
         "id(__line__) id(__LINE) id(__FOO__) EOL"},
    };
    for (const TokenCase& row : rows)
        checkTokens(row);
}

TEST(MossyLexer, Numbers)
{
    // The octal rows show that a leading 0 followed by 8 or 9 switches to decimal, while an 8 or 9
    // after other octal digits is an error, checked in the failure rows.
    const TokenCase rows[] = {
        {"hex", "0x1F 0XfF 0xabcdef", "int(31) int(255) int(11259375) EOL"},
        {"hex without digits is zero", "0x 0xg", "int(0) int(0) id(g) EOL"},
        {"eight hex digits wrap", "0xFFFFFFFF 0x80000000 0x7fffffff",
         "int(-1) int(-2147483648) int(2147483647) EOL"},
        {"octal", "017 00 0777", "int(15) int(0) int(511) EOL"},
        {"leading zero before 8 or 9 is decimal", "08 09 0", "int(8) int(9) int(0) EOL"},
        {"octal ends at a dot", "07.5", "int(7) . int(5) EOL"},
        {"decimal wraps in 32 bits", "2147483647 2147483648 4294967296 4294967297",
         "int(2147483647) int(-2147483648) int(0) int(1) EOL"},
        {"floats", "1.5 0.25 1. 1.2", "float(1.5) float(0.25) float(1) float(1.20000005) EOL"},
        {"second dot ends the conversion", "1.2.3", "float(1.20000005) EOL"},
        {"two dots make a range", "1..5 1.5..2",
         "int(1) TK_DOTDOTDOT int(5) float(1.5) TK_DOTDOTDOT int(2) EOL"},
        {"no leading dot", ".5", ". int(5) EOL"},
        {"no exponent", "1e5 2.5e3", "int(1) id(e5) float(2.5) id(e3) EOL"},
    };
    for (const TokenCase& row : rows)
        checkTokens(row);

    // One followed by 400 zeros: 10^400 is 2^400 times 5^400, so it is a multiple of 2^32, wraps
    // to int 0 as an integer, and overflows float range to inf with ".5" added.
    const std::string huge = "1" + std::string(400, '0');
    checkTokens({"float too large is infinite", huge + ".5", "float(inf) EOL"});
    checkTokens({"huge integer wraps", huge, "int(0) EOL"});
}

TEST(MossyLexer, StringsAndCharacterConstants)
{
    const TokenCase rows[] = {
        {"simple escapes", R"("\"\'\\\a\b\f\n\r\t\v")", "str(\"'\\\a\b\f\n\r\t\v) EOL"},
        {"engine strings end at a NUL escape", R"("a\0b")", "str(a) EOL"},
        {"hex escape keeps the low byte of up to four digits", R"("\x41\x4142\x41g\x123456")",
         "str(ABAg456) EOL"},
        {"unicode escape is UTF-8", R"("\u41\u00e9\u20AC\u12345")",
         "str(A\xc3\xa9\xe2\x82\xac\xe1\x88\xb4"
         "5) EOL"},
        {"empty string", R"("")", "str() EOL"},
        {"bytes above 127 inside strings", "\"\xc3\xa9\"", "str(\xc3\xa9) EOL"},
        {"character constants", R"('a' '\n' '\'' '"' '\0')", "int(97) int(10) int(39) int(34) int(0) EOL"},
        {"character constants sign-extend", R"('\xff' '\x80' '\x7f')", "int(-1) int(-128) int(127) EOL"},
        {"verbatim strings keep backslashes and double quotes", "@\"a\\b\"\"c\" x", "str(a\\b\"c) id(x) EOL"},
        {"verbatim strings span lines", "@\"a\nb\"", "str(a\nb) EOL"},
    };
    for (const TokenCase& row : rows)
        checkTokens(row);
}

TEST(MossyLexer, EmptyLiteralsShareTheEmptyString)
{
    RecordingLexerHost host;
    Lexer lexer(host);
    lexer.reset(R"("")", nullptr, 1);
    ASSERT_EQ(lexer.nextToken(), TK_STRING_LITERAL);
    // Every empty literal points at the one shared emptyString() object rather than at a new
    // allocation.
    EXPECT_EQ(lexer.value().string.get(), emptyString());
}

TEST(MossyLexer, SpecialNamesBecomeStringLiterals)
{
    // With the recording host, the name outside any function comes out as $root$, and the
    // function-name string is followed by a colon and the line.
    const TokenCase rows[] = {
        {"line", "\n__LINE__", "EOL str(2) EOL"},
        {"file", "__FILE__", "str(test.mossy) EOL"},
        {"function outside any function", "x\n__FUNC__", "id(x) EOL str($root$:2) EOL"},
        {"location", "a\nb\n__LOC__", "id(a) EOL id(b) EOL str(test.mossy:3) EOL"},
    };
    for (const TokenCase& row : rows)
        checkTokens(row);
}

TEST(MossyLexer, LineUsesTheTokenLineAndFuncAsksTheHost)
{
    // Any lexer error fails the test, and the reported name comes from this host rather than from
    // the lexer.
    class NamedFunction final : public LexerHost {
      public:
        void lexerError(int, const char*) override { ADD_FAILURE() << "unexpected lexer error"; }
        GGString* currentFunctionName() override { return m_name.get(); }

      private:
        GGRef<GGString> m_name = GGRef<GGString>::adopt(GGString::make("walkHome"));
    };
    NamedFunction host;
    Lexer lexer(host);
    const GGRef<GGString> file = GGRef<GGString>::adopt(GGString::make("Boot.mossy"));
    // Two blank lines: the name is read two lines later than the line it
    // reports, because the line is taken before the skipping.
    lexer.reset("a\n\n\n__FUNC__ __LINE__ __LOC__", file.get(), 20);
    ASSERT_EQ(lexer.nextToken(), TK_IDENTIFIER);
    ASSERT_EQ(lexer.nextToken(), TK_EOL);
    ASSERT_EQ(lexer.nextToken(), TK_STRING_LITERAL);
    // The line after the colon is 21, not 23: the name's line is taken before the blank lines are
    // skipped, while __LINE__ and __LOC__ below report the token's own line, 23.
    EXPECT_STREQ(lexer.value().string->text(), "walkHome:21");
    ASSERT_EQ(lexer.nextToken(), TK_STRING_LITERAL);
    EXPECT_STREQ(lexer.value().string->text(), "23");
    ASSERT_EQ(lexer.nextToken(), TK_STRING_LITERAL);
    EXPECT_STREQ(lexer.value().string->text(), "Boot.mossy:23");
}

TEST(MossyLexer, CompileTimeIsTheCurrentTimeInSeconds)
{
    RecordingLexerHost host;
    Lexer lexer(host);
    lexer.reset("__COMPILETIME__", nullptr, 1);
    // The two time readings bracket the lexing call, so a correct value in whole seconds must fall
    // between them.
    const long before = static_cast<long>(std::time(nullptr));
    ASSERT_EQ(lexer.nextToken(), TK_STRING_LITERAL);
    const long after = static_cast<long>(std::time(nullptr));
    const std::string text(lexer.value().string->view());
    // The digits-only check comes before stol, so text that is not a number shows up as a readable
    // failure instead of an exception.
    ASSERT_EQ(text.find_first_not_of("0123456789"), std::string::npos) << text;
    const long seconds = std::stol(text);
    EXPECT_GE(seconds, before);
    EXPECT_LE(seconds, after);
}

TEST(MossyLexer, LineEndsAndTokenLines)
{
    struct Case {
        const char* name;
        std::string_view source;
        const char* tokens;
        const char* lines;
        int startLine = 1;
    };
    const Case rows[] = {
        {"a run of line feeds is one line end", "a\n\n\nb", "id(a) EOL id(b) EOL", "1 1 2 4"},
        {"carriage returns break a run", "a\r\n\r\n\r\nb", "id(a) EOL EOL EOL id(b) EOL", "1 1 2 3 4 4"},
        {"blank with a space breaks a run", "a\n \nb", "id(a) EOL EOL id(b) EOL", "1 1 2 3 3"},
        {"a trailing line feed still gets the final line end", "a\n", "id(a) EOL EOL", "1 1 2"},
        {"empty text is one line end", "", "EOL", "1"},
        {"leading line feeds", "\n\nx", "EOL id(x) EOL", "1 2 3"},
        {"block comment lines count but the token keeps its start", "a /* x\n y */ b\nc",
         "id(a) id(b) EOL id(c) EOL", "1 1 2 3 3"},
        {"line comment stops before the line feed", "a // note\n// more\nb", "id(a) EOL EOL id(b) EOL",
         "1 1 2 3 3"},
        {"comments at the end of the text", "a //", "id(a) EOL", "1 1"},
        {"verbatim line feeds count", "@\"x\ny\" z", "str(x\ny) id(z) EOL", "1 2 2"},
        {"lines start at the given number", "a\nb", "id(a) EOL id(b) EOL", "40 40 41 41", 40},
        {"a NUL byte ends the text", std::string_view("a\0b", 3), "id(a) EOL", "1 1"},
    };
    for (const Case& row : rows) {
        SCOPED_TRACE(row.name);
        const Lexed lexed = lex(row.source, row.startLine);
        EXPECT_FALSE(lexed.failed) << lexed.message;
        EXPECT_EQ(lexed.tokens, row.tokens);
        EXPECT_EQ(lexed.lines, row.lines);
    }
}

TEST(MossyLexer, BytesAbove127AreNegativeCodes)
{
    // The parser takes a negative code as the end of input; the lexer itself
    // goes on reading after it.
    const Lexed lexed = lex("a\xc3"
                            "b");
    EXPECT_FALSE(lexed.failed);
    EXPECT_EQ(lexed.tokens, "id(a) #-61 id(b) EOL");
}

TEST(MossyLexer, FailuresReportTheirMessageAndTokenLine)
{
    struct Case {
        const char* name;
        std::string_view source;
        const char* message;
        int line;
        const char* tokensBefore = "";
    };
    const Case rows[] = {
        {"unclosed block comment", "a\n/* never\nclosed", "missing \"*/\" in comment", 2, "id(a) EOL"},
        {"comment closed by its own opening slash", "/*/", "missing \"*/\" in comment", 1},
        {"control byte", "a \x01", "unexpected character(control)", 1, "id(a)"},
        {"delete byte", "\x7f", "unexpected character(control)", 1},
        {"vertical tab", "\v", "unexpected character(control)", 1},
        {"nine hex digits", "0x123456789", "too many digits for an Hex number", 1},
        {"octal with 8", "018", "invalid octal number", 1},
        {"octal with 9 after a run", "07779", "invalid octal number", 1},
        {"unfinished string", "\"abc", "unfinished string", 1},
        {"unfinished character constant", "'a", "unfinished string", 1},
        {"unfinished verbatim string keeps its first line", "@\"abc\n\ndef", "unfinished string", 1},
        {"line feed in a string", "\"ab\ncd\"", "newline in a constant", 1},
        {"line feed in a character constant", "'\n'", "newline in a constant", 1},
        {"hex escape without digits", R"("\xg")", "hexadecimal number expected", 1},
        {"unicode escape without digits", R"("\u")", "hexadecimal number expected", 1},
        {"unknown escape", R"("\q")", "unrecognised escape char", 1},
        {"backslash at the end of the text", "\"\\", "unrecognised escape char", 1},
        {"empty character constant", "''", "empty constant", 1},
        {"two characters", "'ab'", "constant too long", 1},
        {"UTF-8 in a character constant", R"('\u00e9')", "constant too long", 1},
        {"the token line, not the current line", "a\n\n\n\"x\n", "newline in a constant", 2, "id(a) EOL"},
    };
    for (const Case& row : rows) {
        SCOPED_TRACE(row.name);
        const Lexed lexed = lex(row.source);
        EXPECT_TRUE(lexed.failed);
        EXPECT_EQ(lexed.message, row.message);
        EXPECT_EQ(lexed.errorLine, row.line);
        EXPECT_EQ(lexed.tokens, row.tokensBefore);
    }
}

TEST(MossyLexer, LimitsComeInPairs)
{
    // Each limit appears both ways: eight hex digits or one byte is accepted, and one more digit
    // or byte fails.
    checkTokens({"eight hex digits", "0x12345678", "int(305419896) EOL"});
    EXPECT_EQ(lex("0x123456789").message, "too many digits for an Hex number");
    checkTokens({"one byte", "'a'", "int(97) EOL"});
    EXPECT_EQ(lex("'ab'").message, "constant too long");
    checkTokens({"four escape digits", R"("\x0041")", "str(A) EOL"});
}

// The failed text leaves the lexer returning 0, and reset must clear that state and take the new
// start line, 5.
TEST(MossyLexer, ResetStartsAFreshTextAfterAFailure)
{
    RecordingLexerHost host;
    Lexer lexer(host);
    lexer.reset("'", nullptr, 1);
    EXPECT_EQ(lexer.nextToken(), 0);
    EXPECT_TRUE(host.failed());
    lexer.reset("b", nullptr, 5);
    EXPECT_EQ(lexer.nextToken(), TK_IDENTIFIER);
    EXPECT_EQ(lexer.tokenLine(), 5);
    EXPECT_EQ(lexer.nextToken(), TK_EOL);
    EXPECT_EQ(lexer.nextToken(), 0);
}

TEST(MossyLexer, AnyBytesEndInTokensOrOneFailure)
{
    // Each byte alone, between letters, and after an opening quote, plus a
    // fixed pseudo-random stream: the lexer always reaches end of input.
    for (int byte = 0; byte < 256; ++byte) {
        SCOPED_TRACE(byte);
        const char c = static_cast<char>(byte);
        // Each byte is also tried inside a string, after an escape backslash, in a verbatim
        // string, after a hex prefix and inside an open comment, so every branch meets every byte.
        // The call guard in lex reports any hang.
        for (const std::string& text :
             {std::string(1, c), "a" + std::string(1, c) + "b", "\"" + std::string(1, c),
              "'\\" + std::string(1, c), "@\"" + std::string(1, c), "0x" + std::string(1, c),
              "/*" + std::string(1, c)})
            lex(text);
    }
    // A fixed seed gives the same stream on each run, so any failure can be repeated.
    uint32_t state = 12345;
    std::string noise;
    for (int i = 0; i < 20000; ++i) {
        state = state * 1103515245 + 12345;
        // Only the top byte of the 32-bit state is kept, as its low bits vary less.
        noise += static_cast<char>(state >> 24);
    }
    // The step of 997 gives 21 runs, starting at 0 through 19940, each beginning partway into the
    // stream.
    for (size_t start = 0; start < noise.size(); start += 997)
        lex(std::string_view(noise).substr(start));
}
