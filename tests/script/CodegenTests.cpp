// Code generation as the listing shows it: the instruction shapes of
// expressions, references, stores, statements and loops, the constant
// table, the closing return and the generation-time errors.
#include "RecordingCompilerHost.h"
#include "script/MossyCompiler.h"
#include "script/MossyListing.h"
#include "script/MossyOptimizer.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace Mossy;

namespace {

struct Compiled {
    bool ok = false;
    std::string error;
    // Stays 0 when compilation fails without the host recording any error.
    int errorLine = 0;
    // Listing of each function after resolution.
    std::vector<std::vector<std::string>> listings;
    // Raw instruction words of the first function only, so tests can mask out opcode and flag bits
    // that the text listing does not show.
    std::vector<uint32_t> rootWords;
};

// Each call builds a fresh host and compiler, so nothing carries from one case to the next. The
// flags go to setOptimizationFlags before compile runs. On failure only the last reported error is
// kept, and the result comes back with empty listings and words.
Compiled compileSource(std::string_view source, int flags = 0)
{
    Compiled result;
    RecordingCompilerHost host;
    Compiler compiler(&host);
    compiler.setOptimizationFlags(flags);
    result.ok = compiler.compile(source, "test.mossy", 1);
    if (!result.ok) {
        // If the compiler failed without reporting, error stays empty and errorLine stays 0.
        if (!host.errors.empty()) {
            result.errorLine = host.errors.back().line;
            result.error = host.errors.back().message;
        }
        return result;
    }
    // Listings follow the order of compiler.functions(). Index 0 is the root, and nested functions
    // follow, so later tests pick a function by this index.
    for (const Function* function : compiler.functions())
        result.listings.push_back(listingLines(*function));
    // front() is read as the root function, which relies on a successful compile yielding at least
    // one function.
    for (const Opcode& node : compiler.functions().front()->code)
        result.rootWords.push_back(node.word);
    return result;
}

// The root function's lines from the first instruction or label on.
std::string code(const Compiled& compiled, size_t function = 0)
{
    std::string text;
    // at() throws std::out_of_range when the index is past the last function, instead of reading
    // past the vector.
    for (const std::string& line : compiled.listings.at(function)) {
        // Only instruction and label lines start with "[" (line number in brackets), so .const
        // lines and any header lines are dropped.
        if (line.starts_with("["))
            text += line + "\n";
    }
    return text;
}

// Collects just the ".const" lines of one function, in listing order, which is the order of their
// indices.
std::string constants(const Compiled& compiled, size_t function = 0)
{
    std::string text;
    for (const std::string& line : compiled.listings.at(function)) {
        if (line.starts_with(".const"))
            text += line + "\n";
    }
    return text;
}

// One table row: a failure label, the source, the optimization flags passed to compileSource, and
// the exact text code() must return.
struct CodeCase {
    const char* name;
    std::string_view source;
    int flags;
    const char* code;
};

// ASSERT_TRUE returns from this helper on the first row that fails to compile, so later rows in
// the same list are not checked. SCOPED_TRACE tags every failure with the row's name.
void checkCode(std::initializer_list<CodeCase> rows)
{
    for (const CodeCase& row : rows) {
        SCOPED_TRACE(row.name);
        const Compiled compiled = compileSource(row.source, row.flags);
        ASSERT_TRUE(compiled.ok) << compiled.error;
        EXPECT_EQ(code(compiled), row.code);
    }
}

} // namespace

// Every row uses flags 0. Names and constants share one index sequence, so "x += 1" puts the
// constant at 0 and x at 1. The listing comment after each operand shows what the index resolves
// to.
TEST(MossyCodegen, ExpressionShapes)
{
    checkCode({
        {"op= with a constant rides in OP_MATH_REF", "x += 1", 0,
         "[1]   OP_PUSH_VARREF 1 // x\n[1]   OP_MATH_REF 0\n[1]   OP_POP 1\n[2]   OP_RETURN 0\n"},
        {"op= with a value pushes it first", "x += y", 0,
         "[1]   OP_PUSH_VAR 0 // y\n[1]   OP_PUSH_VARREF 1 // x\n[1]   OP_MATH_REF 511\n[1]   OP_POP 1\n"
         "[2]   OP_RETURN 0\n"},
        {"small int ternary is one instruction", "local c = 1\nlocal r = c ? 1 : 0", 0,
         "[1]   OP_PUSH_CONST 0 // (int)1\n[1]   OP_STORE_LOCAL 1 // c\n[2]   OP_PUSH_LOCAL 1 // c\n"
         "[2]   OP_TERNARY 129\n[2]   OP_STORE_LOCAL 2 // r\n[3]   OP_RETURN 0\n"},
        {"large ternary branch uses jumps", "local r = c ? 200 : 0", 0,
         "[1]   OP_PUSH_VAR 0 // c\n[1]   OP_JUMP_FALSE 0 // $false000001:\n[1]   OP_PUSH_CONST 1 // "
         "(int)200\n"
         "[1]   OP_JUMP 0 // $exit000002:\n[1] $false000001::\n[1]   OP_PUSH_CONST 2 // (int)0\n"
         "[1] $exit000002::\n[1]   OP_STORE_LOCAL 1 // r\n[2]   OP_RETURN 0\n"},
        {"elvis keeps the condition", "local r = a ?: b", 0,
         "[1]   OP_PUSH_VAR 0 // a\n[1]   OP_DUP_TOP 0\n[1]   OP_JUMP_TRUE 0 // $exit000002:\n[1]   OP_POP "
         "1\n"
         "[1]   OP_PUSH_VAR 1 // b\n[1] $exit000002::\n[1]   OP_STORE_LOCAL 1 // r\n[2]   OP_RETURN 0\n"},
        {"and leaves the left value when it is falsy", "local r = a && b", 0,
         "[1]   OP_PUSH_VAR 0 // a\n[1]   OP_JUMP_TOPFALSE 0 // $land000001:\n[1]   OP_POP 1\n"
         "[1]   OP_PUSH_VAR 1 // b\n[1] $land000001::\n[1]   OP_STORE_LOCAL 1 // r\n[2]   OP_RETURN 0\n"},
        {"prefix increment pushes the result", "local i = 0\nlocal j = ++i", 0,
         "[1]   OP_PUSH_CONST 0 // (int)0\n[1]   OP_STORE_LOCAL 1 // i\n[2]   OP_PUSH_LOCALREF 1 // i\n"
         "[2]   OP_INC_REF 1\n[2]   OP_STORE_LOCAL 2 // j\n[3]   OP_RETURN 0\n"},
        {"postfix decrement keeps the old value", "local i = 0\nlocal j = i--", 0,
         "[1]   OP_PUSH_CONST 0 // (int)0\n[1]   OP_STORE_LOCAL 1 // i\n[2]   OP_PUSH_LOCAL 1 // i\n"
         "[2]   OP_PUSH_LOCALREF 1 // i\n[2]   OP_DEC_REF 1\n[2]   OP_STORE_LOCAL 2 // j\n[3]   OP_RETURN "
         "0\n"},
        {"root names and safe index", "local v = ::t?.k", 0,
         "[1]   OP_PUSH_GLOBAL 0 // t\n[1]   OP_PUSH_CONST 1 // \"k\"\n[1]   OP_INDEX 0\n"
         "[1]   OP_STORE_LOCAL 1 // v\n[2]   OP_RETURN 0\n"},
        {"table and array literals", "local t = {a = 1}\nlocal a = [1, 2]", 0,
         "[1]   OP_NEW_TABLE 0\n[1]   OP_DUP_TOP 0\n[1]   OP_PUSH_CONST 0 // (int)1\n[1]   OP_NEW_SLOT 1 // "
         "a\n"
         "[1]   OP_NEW_TABLE 1\n[1]   OP_STORE_LOCAL 1 // t\n[2]   OP_PUSH_CONST 0 // (int)1\n"
         "[2]   OP_PUSH_CONST 2 // (int)2\n[2]   OP_NEW_ARRAY 2\n[2]   OP_STORE_LOCAL 2 // a\n[3]   "
         "OP_RETURN 0\n"},
        {"method call on an index", "t.f(1)", 0,
         "[1]   OP_PUSH_CONST 0 // (int)1\n[1]   OP_PUSH_VAR 1 // t\n[1]   OP_PUSH_CONST 2 // \"f\"\n"
         "[1]   OP_INDEX 0\n[1]   OP_CALL 1\n[2]   OP_RETURN 0\n"},
        {"assigning to a call result stores nothing", "f() = 1", 0,
         "[1]   OP_PUSH_CONST 0 // (int)1\n[1]   OP_PUSH_VAR 1 // f\n[1]   OP_FCALL 0\n[2]   OP_RETURN 0\n"},
        {"indexed store", "t[1] = 2", 0,
         "[1]   OP_PUSH_CONST 0 // (int)2\n[1]   OP_PUSH_VAR 1 // t\n[1]   OP_PUSH_CONST 2 // (int)1\n"
         "[1]   OP_STORE_INDEXED 0\n[2]   OP_RETURN 0\n"},
    });
}

TEST(MossyCodegen, StatementShapes)
{
    checkCode({
        {"local without value generates nothing", "local a\nlocal b = 2", 0,
         "[2]   OP_PUSH_CONST 0 // (int)2\n[2]   OP_STORE_LOCAL 2 // b\n[3]   OP_RETURN 0\n"},
        {"global enters a root slot", "global g = 1", 0,
         "[1]   OP_PUSH_CONST 0 // (int)1\n[1]   OP_PUSH_CONST 1 // \"g\"\n[1]   OP_NEW_THIS_SLOT 1\n"
         "[2]   OP_RETURN 0\n"},
        {"new slot and delete", "a <- 1\n::b <- null\nt.c <- 2", 0,
         "[1]   OP_PUSH_CONST 0 // (int)1\n[1]   OP_PUSH_CONST 1 // \"a\"\n[1]   OP_NEW_THIS_SLOT 0\n"
         "[2]   OP_PUSH_NULL 0\n[2]   OP_PUSH_CONST 2 // \"b\"\n[2]   OP_NEW_THIS_SLOT 1\n"
         "[3]   OP_PUSH_CONST 3 // (int)2\n[3]   OP_PUSH_VAR 4 // t\n[3]   OP_PUSH_CONST 5 // \"c\"\n"
         "[3]   OP_STORE_INDEXED 1\n[4]   OP_RETURN 0\n"},
        {"if with else", "if (a) b = 1 else b = 2", 0,
         "[1]   OP_PUSH_VAR 0 // a\n[1]   OP_JUMP_FALSE 0 // $else000001:\n[1]   OP_PUSH_CONST 1 // (int)1\n"
         "[1]   OP_STORE_VAR 2 // b\n[1]   OP_JUMP 0 // $end000002:\n[1] $else000001::\n"
         "[1]   OP_PUSH_CONST 3 // (int)2\n[1]   OP_STORE_VAR 2 // b\n[1] $end000002::\n[2]   OP_RETURN 0\n"},
        {"empty then-statement", "if (c);", 0,
         "[1]   OP_PUSH_VAR 0 // c\n[1]   OP_JUMP_FALSE 0 // $end000002:\n[1] $end000002::\n[2]   OP_RETURN "
         "0\n"},
        {"while with break and continue", "while (a) {\nbreak\ncontinue\n}", 0,
         "[4] $while_top000001::\n[1]   OP_PUSH_VAR 0 // a\n[4]   OP_JUMP_FALSE 0 // $while_exit000002:\n"
         "[2]   OP_JUMP 0 // $while_exit000002:\n[3]   OP_JUMP 0 // $while_top000001:\n"
         "[4]   OP_JUMP 0 // $while_top000001:\n[4] $while_exit000002::\n[5]   OP_RETURN 0\n"},
        {"range loop continues at the increment", "for (local i = 1 .. 3) { continue }", 0,
         "[1]   OP_PUSH_CONST 0 // (int)1\n[1]   OP_STORE_LOCAL 1 // i\n[1] $for_top000001::\n"
         "[1]   OP_PUSH_LOCAL 1 // i\n[1]   OP_PUSH_CONST 2 // (int)3\n[1]   OP_GT 0\n"
         "[1]   OP_JUMP_TRUE 0 // $for_exit000002:\n[1]   OP_JUMP 0 // $for_next000003:\n"
         "[1] $for_next000003::\n[1]   OP_PUSH_LOCALREF 1 // i\n[1]   OP_INC_REF 0\n"
         "[1]   OP_JUMP 0 // $for_top000001:\n[1] $for_exit000002::\n[2]   OP_RETURN 0\n"},
        {"foreach with hidden locals continues at the top", "foreach (local k, v in t) { continue }", 0,
         "[1]   OP_SET_LOCAL 0 // @index_var3@\n[1]   OP_PUSH_VAR 1 // t\n"
         "[1]   OP_STORE_LOCAL 4 // @container_var4@\n[1] $foreach_top000001::\n"
         "[1]   OP_PUSH_LOCAL 4 // @container_var4@\n[1]   OP_ITERATEKV 3 // $foreach_exit000002:\n"
         "[1]   OP_STORE_LOCAL 1 // k\n[1]   OP_STORE_LOCAL 2 // v\n[1]   OP_JUMP 0 // $foreach_top000001:\n"
         "[1]   OP_JUMP 0 // $foreach_top000001:\n[1] $foreach_exit000002::\n[2]   OP_RETURN 0\n"},
    });
}

// a + 1 + 1.5 + true adds no new entries: the 1, 1.5 and true reuse indices 0, 1 and 3 stored by
// the earlier locals, so the table ends with four constants.
TEST(MossyCodegen, ConstantsAreReusedAndNamesEntered)
{
    const Compiled compiled = compileSource("local a = 1\nlocal b = 1.5\nlocal c = \"a\"\nlocal d = true\n"
                                            "local e = a + 1 + 1.5 + true");
    ASSERT_TRUE(compiled.ok) << compiled.error;
    EXPECT_EQ(constants(compiled),
              ".const 0 int 1\n.const 1 float 1.5\n.const 2 string \"a\"\n.const 3 bool 1\n");
}

TEST(MossyCodegen, EmptyBodyReturnsOnLineZero)
{
    const Compiled compiled = compileSource("");
    ASSERT_TRUE(compiled.ok) << compiled.error;
    EXPECT_EQ(code(compiled), "[0]   OP_RETURN 0\n");
}

TEST(MossyCodegen, CallOfAnIndexSetsTheMethodFlag)
{
    // Only t.f(1) produces an OP_INDEX; f(1) calls a plain variable. A count of exactly 1 shows
    // the flag is set on the index that feeds a call.
    const Compiled compiled = compileSource("t.f(1)\nf(1)");
    ASSERT_TRUE(compiled.ok) << compiled.error;
    int flagged = 0;
    // The mask strips flag bits before comparing the opcode, so a flagged OP_INDEX still matches.
    for (const uint32_t word : compiled.rootWords) {
        if ((word & kOpcodeMask) == OP_INDEX)
            flagged += (word & kMethodCallFlag) ? 1 : 0;
    }
    EXPECT_EQ(flagged, 1);
}

TEST(MossyCodegen, NamedFunctionsAreStoredByNameInRootAndInALocalElsewhere)
{
    // Function 0 is the root, and function 1 is f, whose body declares g. The root stores f by
    // name with OP_STORE_ROOT, while inside f the name g becomes local slot 1.
    const Compiled compiled = compileSource("function f() {\nfunction g() {}\n}");
    ASSERT_TRUE(compiled.ok) << compiled.error;
    const std::string root = code(compiled);
    EXPECT_TRUE(root.starts_with("[1]   OP_PUSH_FUNCTION 0 // ")) << root;
    EXPECT_TRUE(root.ends_with("\n[1]   OP_STORE_ROOT 1 // f\n[2]   OP_RETURN 0\n")) << root;
    EXPECT_TRUE(code(compiled, 1).ends_with("\n[2]   OP_STORE_LOCAL 1 // g\n[3]   OP_RETURN 0\n"))
        << code(compiled, 1);
}

TEST(MossyCodegen, NamesDeclaredLaterAreFoundAtGeneration)
{
    // x is declared as a root local only after both functions. Function 1 is g and function 2 is
    // h, in source order.
    const Compiled compiled = compileSource("function g() { return x }\nfunction h() { x = 2 }\nlocal x = 1");
    ASSERT_TRUE(compiled.ok) << compiled.error;
    // g reads x through its enclosing function; h stores by name.
    EXPECT_EQ(code(compiled, 1), "[1]   OP_PUSH_UPVAR 1 // x\n[1]   OP_RETURN 1\n[2]   OP_RETURN 0\n");
    EXPECT_EQ(code(compiled, 2),
              "[2]   OP_PUSH_CONST 0 // (int)2\n[2]   OP_STORE_VAR 1 // x\n[3]   OP_RETURN 0\n");
}

// The compile fails once the table reaches 512 entries. Each element is a distinct constant, and
// the element count is one more.
TEST(MossyCodegen, ConstantTableHoldsAtMost511)
{
    const auto source = [](int count) {
        std::string text = "local a = [";
        for (int i = 0; i < count; ++i)
            text += (i ? "," : "") + std::to_string(i + 1000);
        return text + "]";
    };
    // The array's element count is a constant too, and equals one of the elements' values only by chance:
    // pick element values that never collide with the count.
    const Compiled fits = compileSource(source(510));
    EXPECT_TRUE(fits.ok) << fits.error;
    const Compiled overflows = compileSource(source(511));
    EXPECT_FALSE(overflows.ok);
    EXPECT_EQ(overflows.error, "Too many const values: 512");
}

TEST(MossyCodegen, ErrorsNameTheFileOfTheFunction)
{
    RecordingCompilerHost host;
    // The imported file has no error of its own. The break on the main file's second line must be
    // reported against main.mossy, not against the last file read.
    host.files["lib.mossy"] = "x = 1\ny = 2\n";
    Compiler compiler(&host);
    // The compile fails with exactly one recorded error.
    EXPECT_FALSE(compiler.compile("import(\"lib.mossy\")\nbreak", "main.mossy", 1));
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_EQ(host.errors[0].file, "main.mossy");
    EXPECT_EQ(host.errors[0].line, 2);
}

TEST(MossyCodegen, GenerationErrors)
{
    const struct {
        const char* name;
        std::string_view source;
        const char* message;
        int line;
    } rows[] = {
        {"break outside a loop", "a = 1\nbreak", "Using 'break' in a non-breakable block.", 2},
        {"continue outside a loop", "continue", "Using 'continue' in a non-breakable block.", 1},
        {"global over a local", "local g\n\nglobal g = 1", "Can't use global with local variable 'g'.", 3},
        {"new slot over a local", "local s\ns <- 1", "Can't use <- with local variable 's'.", 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // errorLine and error come from the last error the host recorded, as compileSource keeps
        // only that one.
        const Compiled compiled = compileSource(row.source);
        EXPECT_FALSE(compiled.ok);
        EXPECT_EQ(compiled.error, row.message);
        EXPECT_EQ(compiled.errorLine, row.line);
    }
}
