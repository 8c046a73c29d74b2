// The Mossy grammar and the tree it builds: where lines may break,
// precedence, statement forms, constant folding, scopes and slots, function
// naming, named constants, compile-time statements and every message.
#include "TreeText.h"

#include "LogCapture.h"
#include "RecordingCompilerHost.h"
#include "script/MossyCompiler.h"
#include "script/MossyTree.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

using namespace Mossy;

namespace {

struct Parsed {
    bool ok = false;
    std::string tree;
    std::string error;
    std::string errorFile;
    int errorLine = 0;
};

// The error fields come from the last host error even if the compile succeeds; the tree is filled
// only on success, from the first function, which is the root.
Parsed parse(std::string_view source)
{
    Parsed result;
    RecordingCompilerHost host;
    Compiler compiler(&host);
    result.ok = compiler.compile(source, "test.mossy", 1);
    if (!host.errors.empty()) {
        result.errorFile = host.errors.back().file;
        result.errorLine = host.errors.back().line;
        result.error = host.errors.back().message;
    }
    if (result.ok)
        result.tree = treeText(compiler.functions().front()->body);
    return result;
}

struct TreeCase {
    const char* name;
    std::string_view source;
    const char* tree;
};

struct ErrorCase {
    const char* name;
    std::string_view source;
    const char* message;
    // This is the line the host reports for the error, which is the line of the offending token.
    int line;
};

// A failed parse still compares its empty tree, so a failing row shows both the error and the tree
// mismatch.
void checkTrees(std::initializer_list<TreeCase> rows)
{
    for (const TreeCase& row : rows) {
        SCOPED_TRACE(row.name);
        const Parsed parsed = parse(row.source);
        EXPECT_TRUE(parsed.ok) << parsed.error;
        EXPECT_EQ(parsed.tree, row.tree);
    }
}

// Every row also expects the file name given to parse, which checks that errors carry the
// compile's file.
void checkErrors(std::initializer_list<ErrorCase> rows)
{
    for (const ErrorCase& row : rows) {
        SCOPED_TRACE(row.name);
        const Parsed parsed = parse(row.source);
        EXPECT_FALSE(parsed.ok);
        EXPECT_EQ(parsed.error, row.message);
        EXPECT_EQ(parsed.errorLine, row.line);
        EXPECT_EQ(parsed.errorFile, "test.mossy");
    }
}

} // namespace

// Tree text is prefix form: name/N is local slot N, name^N is a name N function levels up, and '-'
// marks an absent part such as a missing return value or else branch.
TEST(MossyParser, LineBreaksAreAllowedWhereScriptsUseThem)
{
    checkTrees({
        {"after a two-operand operator", "x = a +\nb", "(= x (+ a b))"},
        {"after an assignment", "x =\na", "(= x a)"},
        {"after a new-slot arrow", "x <-\na", "(<- x a)"},
        {"after a local's =", "local a =\nb", "(local a/1 b)"},
        {"after a global's =", "global g =\nb", "(global g b)"},
        {"after ? and :", "x = c ?\na :\nb", "(= x (? c a b))"},
        {"around arguments", "f(\na\n,\nb\n)", "(callstmt f a b)"},
        {"around array elements", "x = [\na\nb\n]", "(= x (array a b))"},
        {"after if's )", "if (c)\nx = 1", "(if c (= x 1))"},
        {"after while's )", "while (c)\n{ x = 1 }", "(while c { (= x 1) })"},
        {"after a function header", "function f()\n{ }", "(def - f() {  })"},
        {"after do", "do\n{ x = 1 } while (c)", "(do { (= x 1) } c)"},
        {"statements need no separator", "x = 1 y = 2", "(= x 1); (= y 2)"},
        {"semicolons end statements", "x = 1; y = 2;", "(= x 1); (= y 2)"},
        {"a return value on the next line is a statement", "return\nx = 1", "(return -); (= x 1)"},
    });
}

TEST(MossyParser, LineBreaksWhereTheGrammarHasNoneAreSyntaxErrors)
{
    checkErrors({
        {"before an operator", "x = a\n+ b", "syntax error, unexpected '+', expecting $end", 2},
        {"inside a condition's parentheses", "if (a\n) x = 1", "syntax error, unexpected TK_EOL", 1},
        {"after const's =", "const LINE_BREAK_CONST =\n1", "syntax error, unexpected TK_EOL", 1},
        {"before else", "if (c) x = 1\nelse x = 2", "syntax error, unexpected TK_ELSE, expecting $end", 2},
        {"before a do loop's until", "do { x = 1 }\nuntil (c)",
         "syntax error, unexpected TK_UNTIL, expecting $end", 2},
        {"an argument list of a line end", "f(\n)", "syntax error, unexpected ')'", 2},
        {"while without braces", "while (c) x = 1", "syntax error, unexpected TK_IDENTIFIER, expecting '{'",
         1},
        {"foreach without braces", "foreach (v in t) x = 1",
         "syntax error, unexpected TK_IDENTIFIER, expecting '{'", 1},
        {"foreach body brace on the next line", "foreach (v in t)\n{ }",
         "syntax error, unexpected TK_EOL, expecting '{'", 1},
        {"for body brace on the next line", "for (i = 0 .. 3)\n{ }",
         "syntax error, unexpected TK_EOL, expecting '{'", 1},
        {"import closed by a semicolon", "import(\"a.mossy\");",
         "syntax error, unexpected ';', expecting TK_EOL", 1},
    });
}

// else and until bind only on the same line; a do body with nothing after it on its line loops for
// ever, shown with a '-' condition, and a while on the next line starts a loop of its own.
TEST(MossyParser, ElseAndLoopClosersOnTheSameLineParse)
{
    checkTrees({
        {"else after a simple statement", "if (c) x = 1 else x = 2", "(if c (= x 1) else (= x 2))"},
        {"else after a brace", "if (c) { x = 1 } else { x = 2 }", "(if c (= x 1) else (= x 2))"},
        {"dangling else binds inward", "if (a) if (b) x = 1 else x = 2",
         "(if a (if b (= x 1) else (= x 2)))"},
        {"do until negates", "do { x = 1 } until (c)", "(do { (= x 1) } (! c))"},
        {"do for ever", "do { x = 1 }\n", "(do { (= x 1) } -)"},
        {"a while on the next line is a loop of its own", "do { x = 1 }\nwhile (c) { }",
         "(do { (= x 1) } -); (while c {  })"},
    });
}

// x++ as a statement builds the same (++ x) node as ++x, foreach over a range becomes a for node
// with step 1, and a nested block adds no node of its own.
TEST(MossyParser, StatementFormsBuildTheirNodes)
{
    checkTrees({
        {"call statement", "a.b(1, 2)", "(callstmt (. a \"b\") 1 2)"},
        {"call of a call result", "f(1)(2)", "(callstmt (call f 1) 2)"},
        {"new slot and delete", "t.x <- 1 t.y <- delete", "(<- (. t \"x\") 1); (<- (. t \"y\") delete)"},
        {"index target", "t[i] = 1", "(= ([] t i) 1)"},
        {"root target", "::g = 1", "(= ::g 1)"},
        {"compound statements", "x += 1 x %= 2 x |= 3 x &= 4", "(+= x 1); (%= x 2); (|= x 3); (&= x 4)"},
        {"increments build the prefix node", "++x x++ --x x--", "(++ x); (++ x); (-- x); (-- x)"},
        {"global without value", "global g", "(global g null)"},
        {"break and continue", "while (c) { break continue }", "(while c { break; continue })"},
        {"c-style for", "for (i = 0; i < n; i += 1) { }", "(for i 0 (< i n) (+= i 1) {  })"},
        {"foreach value", "foreach (v in t) { }", "(foreach - v t {  })"},
        {"foreach key and value", "foreach (k, v in t) { }", "(foreach k v t {  })"},
        {"foreach over a range", "foreach (i in 1 .. n) { }", "(for i 1 n 1 {  })"},
        {"script is function", "script f(a) { return a }", "(def - f(a) { (return a/1) })"},
        {"nested block", "{ x = 1 { y = 2 } }", "(= x 1); (= y 2)"},
    });
}

TEST(MossyParser, AssignmentIsAStatementButCompoundAssignmentIsAlsoAnExpression)
{
    // As values, += -= *= /= and postfix on a plain name all parse, while = and %= do not; a safe
    // call parses only inside an expression.
    checkTrees({
        {"+= as a value", "x = y += 1", "(= x (+= y 1))"},
        {"-= *= /= as values", "x = [y -= 1, y *= 2, y /= 3]", "(= x (array (-= y 1) (*= y 2) (/= y 3)))"},
        {"postfix on a name", "x = a++ + b--", "(= x (+ (a ++) (b --)))"},
        {"prefix on a member", "x = ++a.b", "(= x (++ (. a \"b\")))"},
        {"safe call inside an expression", "x = a?.b()", "(= x (call (?. a \"b\")))"},
        {"safe index", "x = a?[1]", "(= x (?[] a 1))"},
    });
    checkErrors({
        {"chained assignment", "x = y = 1", "syntax error, unexpected '=', expecting $end", 1},
        {"%= as a value", "x = y %= 1", "syntax error, unexpected TK_MODEQ, expecting $end", 1},
        {"postfix on a member starts a statement", "x = a.b++",
         "syntax error, unexpected TK_EOL, expecting TK_IDENTIFIER or TK_DOUBLE_COLON", 1},
        {"safe call as a statement", "a?.b()", "syntax error, unexpected TK_SAFEDOT", 1},
    });
}

TEST(MossyParser, TablesAndArraysTakeOptionalCommas)
{
    checkTrees({
        {"table without commas", "t = { a = 1 b = 2 }", "(= t (table a=1 b=2))"},
        {"table with a trailing comma", "t = { a = 1, b = 2, }", "(= t (table a=1 b=2))"},
        {"table across lines", "t = {\na = 1\n\"k\": 2\nc <- 3\n}", "(= t (table a=1 k=2 c=3))"},
        {"table function entry", "t = { function f(a) { } }", "(= t (table f=(function f(a) {  })))"},
        {"empty table and array", "t = {} a = []", "(= t (table)); (= a (array))"},
        {"array without commas", "a = [1 2, 3]", "(= a (array 1 2 3))"},
    });
    // Commas are optional inside arrays, but a trailing comma is rejected there and in argument
    // lists, unlike tables.
    checkErrors({
        {"array trailing comma", "a = [1, 2,]", "syntax error, unexpected ']'", 1},
        {"argument trailing comma", "f(1,)", "syntax error, unexpected ')'", 1},
        {"bracketed table key", "t = { [1] = 2 }", "syntax error, unexpected '['", 1},
    });
}

TEST(MossyParser, OperatorsGroupByPrecedence)
{
    // && and || share one left-associative level, so "a || b && c" groups as (a || b) && c, and ==
    // and < likewise; a compound assignment takes everything to its right, so "a + b += c" is a +
    // (b += c).
    checkTrees({
        {"&& and || share a level", "x = a || b && c", "(= x (&& (|| a b) c))"},
        {"and/or spellings", "x = a or b and c", "(= x (&& (|| a b) c))"},
        {"comparisons share a level", "x = a == b < c", "(= x (< (== a b) c))"},
        {"& below comparison", "x = a & b == c", "(= x (& a (== b c)))"},
        {"| below &", "x = a | b & c", "(= x (| a (& b c)))"},
        {"shift below +", "x = a << b + c", "(= x (<< a (+ b c)))"},
        {"* above +", "x = a + b * c - d", "(= x (- (+ a (* b c)) d))"},
        {"compound takes the rest", "x = a + b += c", "(= x (+ a (+= b c)))"},
        {"prefix above *", "x = -a * b", "(= x (* (- a) b))"},
        {"member above prefix", "x = -a.b", "(= x (- (. a \"b\")))"},
        {"not spelling", "x = not a", "(= x (! a))"},
        {"!in", "x = a !in b", "(= x (! (in a b)))"},
        {"ternary is right-associative", "x = a ? b : c ? d : e", "(= x (? a b (? c d e)))"},
        {"?: form", "x = a ?: b", "(= x (? a - b))"},
        {"ternary below ||", "x = a || b ? c : d", "(= x (? (|| a b) c d))"},
    });
}

TEST(MossyParser, ConstantOperandsFold)
{
    // Worked folds: 1 + 2 * 3 - 8 / 3 is 1 + 6 - 2 = 5 with integer division, 2147483647 + 1 wraps
    // to -2147483648, 3.7 & 1.2 is 3 & 1 = 1, and 2.9 | 4.1 is 2 | 4 = 6; string and null
    // conditions both pick the else branch.
    checkTrees({
        {"negative literal", "x = -5", "(= x -5)"},
        {"~ is left to run time", "x = ~5", "(= x (~ 5))"},
        {"! on numbers", "x = [!0, !2.5, !true]", "(= x (array true false false))"},
        {"- on bool becomes int", "x = -true", "(= x -1)"},
        {"- on float stays float", "x = -2.5", "(= x -2.5f)"},
        {"int arithmetic", "x = 1 + 2 * 3 - 8 / 3", "(= x 5)"},
        {"int arithmetic wraps", "x = 2147483647 + 1", "(= x -2147483648)"},
        {"float makes float", "x = 1 + 2.5", "(= x 3.5f)"},
        {"& and | on floats truncate", "x = [3.7 & 1.2, 2.9 | 4.1]", "(= x (array 1 6))"},
        {"comparisons give bools", "x = [1 == 1.0, 2 != 2, 0 && 1, 0 || 2]",
         "(= x (array true false false true))"},
        {"% is left to run time", "x = 1 % 0", "(= x (% 1 0))"},
        {"< is left to run time", "x = 1 < 2", "(= x (< 1 2))"},
        {"strings concatenate", "x = \"a\" + \"b\"", "(= x \"ab\")"},
        {"string and number stay", "x = \"a\" + 1", "(= x (+ \"a\" 1))"},
        {"constant ternary", "x = [1 ? a : b, 0 ? a : b, 0.5 ? a : b]", "(= x (array a b b))"},
        {"string and null conditions", "x = [\"s\" ? a : b, null ? a : b]", "(= x (array b b))"},
        {"?: with a constant", "x = 3 ?: b", "(= x 3)"},
        {"do until folds its negation", "do { } until (1)", "(do {  } false)"},
        {"folding inside a call", "f(2 * 3)", "(callstmt f 6)"},
    });
    // Unlike %, a constant / by zero is a compile error, for int and float alike.
    checkErrors({
        {"int division by zero", "x = 1 / 0", "divide by 0", 1},
        {"float division by zero", "x = 1.5 / 0", "divide by 0", 1},
    });
}

TEST(MossyParser, RangeLoopsCountDownOnlyBetweenConstants)
{
    // Only constant bounds where the start is above the end give for- with step -1; 1.9 .. 1 still
    // counts up, since the start is compared truncated, 1 against 1.
    checkTrees({
        {"constant bounds down", "for (i = 10 .. 1) { }", "(for- i 10 1 -1 {  })"},
        {"constant bounds up", "for (i = 1 .. 10) { }", "(for i 1 10 1 {  })"},
        {"float bounds truncate", "for (i = 1.9 .. 1) { }", "(for i 1.89999998f 1 1 {  })"},
        {"variable end counts up", "for (i = 10 .. n) { }", "(for i 10 n 1 {  })"},
        {"local loop variable", "for (local i = 0 .. 3) { x = i }", "(for i/1 0 3 1 { (= x i/1) })"},
    });
}

TEST(MossyScopes, LocalsTakeSlotsInDeclarationOrderAndNeverReuseThem)
{
    // Slot 0 is this, so the first local is a/1; a closed scope keeps its slots, so b after a
    // closed block gets 2 and the later x = b no longer finds it; names a function cannot resolve,
    // like c, stay plain.
    checkTrees({
        {"this is slot 0", "local a = 1, b", "(local a/1 1); (local b/2 -)"},
        {"a null initial value is kept: a loop's pass starts null", "local a = null", "(local a/1 null)"},
        {"initial value sees the names from before", "local a = a", "(local a/1 a)"},
        {"closed scopes keep their slots", "{ local a } { local b } x = b",
         "(local a/1 -); (local b/2 -); (= x b)"},
        {"inner scope shadows", "local a { local a x = a } x = a",
         "(local a/1 -); (local a/2 -); (= x a/2); (= x a/1)"},
        {"parameters follow this", "function f(a, b) { local c x = b }",
         "(def - f(a,b) { (local c/3 -); (= x b/2) })"},
        {"enclosing functions give levels", "function f(a) { local g = function(b) { x = [a, b, c] } }",
         "(def - f(a) { (local g/2 (function lamda(b) { (= x (array a/1^1 b/1 c)) })) })"},
        {"a later declaration is not found yet", "function f() { x = y local y }",
         "(def - f() { (= x y); (local y/1 -) })"},
        {"nested function is a local of its parent", "function f() { function g() { } x = g }",
         "(def - f() { (def g/1 g() {  }); (= x g/1) })"},
        {"root names are never locals", "local a x = ::a", "(local a/1 -); (= x ::a)"},
        {"foreach locals share a scope", "foreach (local k, v in t) { x = [k, v] } x = k",
         "(foreach k/1 v/2 t { (= x (array k/1 v/2)) }); (= x k)"},
        {"loop over a plain name gets a scope", "for (i = 0 .. 3) { local j } local j",
         "(for i 0 3 1 { (local j/1 -) }); (local j/2 -)"},
    });
    checkErrors({
        {"same scope twice", "local a\nlocal a", "local a already defined", 2},
        {"parameter twice", "function f(a, a) { }", "local a already defined", 1},
        {"foreach key and value alike", "foreach (local k, k in t) { }", "local k already defined", 1},
    });
}

TEST(MossyScopes, AFunctionHoldsAtMost254Locals)
{
    // "this" takes one slot, so 253 declared locals fill the function.
    std::string atLimit = "function f() {\n";
    for (int i = 1; i <= 253; ++i)
        atLimit += "local v" + std::to_string(i) + "\n";
    const Parsed full = parse(atLimit + "}");
    EXPECT_TRUE(full.ok) << full.error;
    const Parsed over = parse(atLimit + "local one_more\n}");
    EXPECT_FALSE(over.ok);
    EXPECT_EQ(over.error, "Too many local variables: 255");
    EXPECT_EQ(over.errorLine, 255);
}

TEST(MossyFunctions, LambdasTakeTheNameOfANamedTarget)
{
    // Only global, new slot on a plain name and table entries pass their name on; plain
    // assignment, a local's initial value and a new slot on a member keep "lamda". '@' makes a
    // function from an expression or a block.
    checkTrees({
        {"global", "global g = function() { }", "(global g (function g() {  }))"},
        {"new slot on a name", "h <- function() { }", "(<- h (function h() {  }))"},
        {"table entry", "t = { e = @ 1 }", "(= t (table e=(function e() { (return 1) })))"},
        {"plain assignment", "x = function() { }", "(= x (function lamda() {  }))"},
        {"local initial value", "local l = @{ }", "(local l/1 (function lamda() {  }))"},
        {"new slot on a member", "t.m <- function() { }", "(<- (. t \"m\") (function lamda() {  }))"},
    });
}

TEST(MossyFunctions, DefaultParametersAreConstantsAfterThePlainOnes)
{
    Compiler compiler(nullptr);
    ASSERT_TRUE(compiler.compile("function f(a, b = 2, c = -1.5) { }", "test.mossy", 1));
    // Index 0 is the root, so f is at index 1.
    const Function* function = compiler.functions().at(1);
    EXPECT_EQ(treeText(*function), "f(a,b=2,c=-1.5f) {  }");
    EXPECT_EQ(function->paramCount, 3);
    EXPECT_EQ(function->defaultCount, 2);
    // Defaults fill the function's constant table in parameter order: b's 2 at index 0 and c's
    // -1.5 at index 1; localCount 4 is this plus three parameters.
    ASSERT_EQ(function->consts.size(), 2u);
    EXPECT_EQ(function->params->params[1].defaultConstIndex, 0);
    EXPECT_EQ(function->params->params[2].defaultConstIndex, 1);
    EXPECT_EQ(function->localCount, 4);

    checkErrors({
        {"plain after default", "function f(a = 1, b) { }", "Can't added normal params after default params.",
         1},
        {"variable default", "function f(a = b) { }", "Default params must evaluate to a const.", 1},
    });
}

TEST(MossyFunctions, EachFunctionKnowsItsParentFileAndGuid)
{
    Compiler compiler(nullptr);
    ASSERT_TRUE(compiler.compile("function f() { x = @ __FUNC__ }", "game.mossy", 7));
    const std::vector<Function*>& functions = compiler.functions();
    // Functions are listed in creation order, root, f, then the lambda inside f, each the parent
    // of the next.
    ASSERT_EQ(functions.size(), 3u);
    EXPECT_EQ(functions[0]->name, "$root$");
    EXPECT_TRUE(functions[0]->root);
    EXPECT_EQ(functions[0]->parent, nullptr);
    EXPECT_EQ(functions[1]->parent, functions[0]);
    EXPECT_EQ(functions[2]->parent, functions[1]);
    EXPECT_FALSE(functions[1]->root);
    // __FUNC__ names the function whose body is being read.
    EXPECT_EQ(treeText(functions[2]->body), "(return \"lamda:7\")");
    for (const Function* function : functions) {
        EXPECT_EQ(function->fileName, "game.mossy");
        ASSERT_EQ(function->guid.size(), 10u);
        // Each guid is ten upper-case letters.
        EXPECT_EQ(function->guid.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), std::string::npos);
    }
}

TEST(MossyConstants, ConstantsReplaceTheirNamesInEveryLaterCompile)
{
    // Constants persist across compiles, so the second row sees PT_ANSWER from the first; the rows
    // must stay in this order, and the error rows reuse these names.
    checkTrees({
        {"definition yields no statement", "const PT_ANSWER = 6 * 7\nx = PT_ANSWER", "(= x 42)"},
        {"seen by a later compile and folded", "x = PT_ANSWER + 1", "(= x 43)"},
        {"string constant", "const PT_NAME = \"n\" + \"m\"\nx = PT_NAME", "(= x \"nm\")"},
        {"concatenation leaves the constant alone", "x = PT_NAME + \"o\" + \"p\"\ny = PT_NAME",
         "(= x \"nmop\"); (= y \"nm\")"},
    });
    checkErrors({
        {"defined again", "const PT_ANSWER = 1", "const PT_ANSWER already defined.", 1},
        {"as a root name", "x = ::PT_ANSWER", "const PT_ANSWER can't be a global.", 1},
        {"not constant", "const PT_BAD = y", "PT_BAD does not evaluate to a const.", 1},
    });
}

TEST(MossyConstants, AFailedCompileKeepsTheConstantsItDefined)
{
    EXPECT_FALSE(parse("const PT_KEPT = 1\nx = (").ok);
    const Parsed later = parse("x = PT_KEPT");
    EXPECT_TRUE(later.ok) << later.error;
    EXPECT_EQ(later.tree, "(= x 1)");
}

TEST(MossyCompiler, LabelsNumberUpFromOneInBuildOrder)
{
    Compiler compiler(nullptr);
    ASSERT_TRUE(compiler.compile("while (c) { if (d) x = 1 }", "test.mossy", 1));
    const StatementList* body = compiler.functions().front()->body;
    const auto* loop = dynamic_cast<const WhileStatement*>(body->statements.at(0));
    ASSERT_NE(loop, nullptr);
    // The inner if is built first, when its statement ends.
    const auto* branch =
        dynamic_cast<const IfStatement*>(dynamic_cast<const StatementList*>(loop->body)->statements.at(0));
    ASSERT_NE(branch, nullptr);
    // One counter serves every label kind and is printed as six digits, so the while's labels
    // follow the if's as 3 and 4.
    EXPECT_EQ(branch->elseLabel, "$else000001:");
    EXPECT_EQ(branch->endLabel, "$end000002:");
    EXPECT_EQ(loop->labels.top, "$while_top000003:");
    EXPECT_EQ(loop->labels.exit, "$while_exit000004:");
}

TEST(MossyCompiler, ErrorsCarryTheTokenLineAndComeFromTheLexerToo)
{
    checkErrors({
        {"lexer error", "x = 1\ny = \"open", "unfinished string", 2},
        {"control byte", "x = \x01", "unexpected character(control)", 1},
        {"byte above 127", "x = \xc3", "syntax error, unexpected $undefined", 1},
        {"unclosed block at the end", "function f() {\nx = 1\n", "syntax error, unexpected $end", 3},
        {"reserved keyword", "case", "syntax error, unexpected TK_CASE, expecting $end", 1},
        {"byte above 127 does not end the file", "x = 1 \xc3 y = 2",
         "syntax error, unexpected $undefined, expecting $end", 1},
    });
}

TEST(MossyCompiler, DeepNestingRunsOutOfParserStackNotProcessStack)
{
    const auto nested = [](int depth) {
        return "x = " + std::string(static_cast<size_t>(depth), '(') + "1" +
               std::string(static_cast<size_t>(depth), ')');
    };
    // At depth 3000 the redundant parentheses leave no trace in the tree; 100000 open parentheses
    // or braces fail with the parser's "memory exhausted" instead of ending the process.
    const Parsed shallow = parse(nested(3000));
    EXPECT_TRUE(shallow.ok) << shallow.error;
    EXPECT_EQ(shallow.tree, "(= x 1)");
    const Parsed deep = parse(nested(100000));
    EXPECT_FALSE(deep.ok);
    EXPECT_EQ(deep.error, "memory exhausted");
    const Parsed blocks = parse(std::string(100000, '{'));
    EXPECT_EQ(blocks.error, "memory exhausted");
}

TEST(MossyCompiler, IsTheCurrentCompilerOnlyWhileItCompiles)
{
    RecordingCompilerHost host;
    Compiler compiler(&host);
    EXPECT_EQ(currentCompiler(), nullptr);
    EXPECT_FALSE(compiler.compile("x = (", "test.mossy", 1));
    ASSERT_EQ(host.errors.size(), 1u);
    // The host error records this compiler as the one compiling, so currentCompiler was set during
    // the compile even though it is null before and after.
    EXPECT_EQ(host.errors[0].compiling, &compiler);
    EXPECT_EQ(currentCompiler(), nullptr);
}

TEST(MossyCompiler, WithoutAHandlerErrorsAreRecordedAndLogged)
{
    LogCapture log;
    Compiler compiler(nullptr);
    // With no host the error is kept in lastError with a "Line N: " prefix and also logged.
    EXPECT_FALSE(compiler.compile("x = 1\nx = 1 / 0", "test.mossy", 1));
    EXPECT_EQ(compiler.lastError(), "Line 2: divide by 0");
    EXPECT_EQ(log.errors(), std::vector<std::string>{"Line 2: divide by 0"});
}

TEST(MossyCompiler, AQuietCompilerNeitherReportsNorRecords)
{
    LogCapture log;
    RecordingCompilerHost host;
    Compiler compiler(&host);
    compiler.setQuiet(Quiet::Yes);
    // Quiet suppresses all three outlets: no host error, no lastError and no log entry.
    EXPECT_FALSE(compiler.compile("x = (", "test.mossy", 1));
    EXPECT_TRUE(host.errors.empty());
    EXPECT_EQ(compiler.lastError(), "");
    EXPECT_TRUE(log.errors().empty());
}

TEST(MossyCompiler, ImportsCompileAfterTheFileEachWithItsOwnRoot)
{
    RecordingCompilerHost host;
    host.files["lib.mossy"] = "y = 2\nfunction g() { }";
    Compiler compiler(&host);
    // Each import loads its file again, even the same name twice, and each load adds its own root
    // and functions after the main file's; the import statements leave no node in main's tree.
    ASSERT_TRUE(compiler.compile("import(\"lib.mossy\")\nimport(\"lib.mossy\")\nx = 1", "main.mossy", 1));
    EXPECT_EQ(host.loaded, (std::vector<std::string>{"lib.mossy", "lib.mossy"}));
    std::vector<std::string> seen;
    for (const Function* function : compiler.functions())
        seen.push_back(function->fileName + ":" + function->name + ":" + treeText(function->body));
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "main.mossy:$root$:(= x 1)", "lib.mossy:$root$:(= y 2); (def - g() {  })",
                        "lib.mossy:g:", "lib.mossy:$root$:(= y 2); (def - g() {  })", "lib.mossy:g:"}));

    Compiler failing(&host);
    // A file the host lacks fails the compile with one error naming it.
    EXPECT_FALSE(failing.compile("import(\"missing.mossy\")\n", "main.mossy", 1));
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_EQ(host.errors[0].message, "Can't open file 'missing.mossy'");
}

TEST(MossyCompiler, WithoutAHostAnImportIsReportedAsNotFound)
{
    // Such a compile used to fail without reporting anything; it now fails
    // as with a host that has no such file.
    const char* source = "import(\"lib.mossy\")\n";
    RecordingCompilerHost empty;
    Compiler withHost(&empty);
    EXPECT_FALSE(withHost.compile(source, "main.mossy", 1));
    ASSERT_EQ(empty.errors.size(), 1u);
    EXPECT_EQ(empty.errors[0].message, "Can't open file 'lib.mossy'");

    LogCapture log;
    Compiler compiler(nullptr);
    EXPECT_FALSE(compiler.compile(source, "main.mossy", 1));
    // The host-less compile must report the same line as the host compile, so the expected text is
    // built from the host error's line.
    EXPECT_EQ(compiler.lastError(),
              "Line " + std::to_string(empty.errors[0].line) + ": Can't open file 'lib.mossy'");
    EXPECT_EQ(log.errors(), std::vector<std::string>{compiler.lastError()});
}

TEST(MossyCompiler, AHostIsToldTheErrorAndLastErrorKeepsIt)
{
    LogCapture log;
    RecordingCompilerHost host;
    Compiler compiler(&host);
    EXPECT_FALSE(compiler.compile("x = 1\nx = 1 / 0", "test.mossy", 1));
    // The host receives "file(line) message" while lastError keeps the "Line N: " form, and
    // nothing is logged.
    EXPECT_EQ(host.lastErrorText(), "test.mossy(2) divide by 0");
    EXPECT_EQ(compiler.lastError(), "Line 2: divide by 0");
    EXPECT_TRUE(log.errors().empty());
}

TEST(MossyCompiler, AddfolderAndPragmaActAtCompileTime)
{
    LogCapture log;
    RecordingCompilerHost host;
    Compiler compiler(&host);
    ASSERT_TRUE(compiler.compile(
        "addfolder(\"Rooms\")\nfunction f() {\nPRAGMA(\"dumpFunction\")\n}\nPRAGMA(\"fast\")\n", "test.mossy",
        1));
    EXPECT_EQ(host.folders, std::vector<std::string>{"Rooms"});
    EXPECT_FALSE(compiler.functions().at(0)->dump);
    EXPECT_TRUE(compiler.functions().at(1)->dump);
    EXPECT_EQ(log.warnings(), std::vector<std::string>{"Unknown PRAGMA(\"fast\")"});
}
