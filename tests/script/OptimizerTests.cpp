// The optimizer passes, label numbering and the instruction writer with its
// line table: the rewrites each flag makes, what blocks them, and that jump
// threading ends on loops of jumps.
#include "LogCapture.h"

#include "RecordingCompilerHost.h"
#include "script/MossyCompiler.h"
#include "script/MossyListing.h"
#include "script/MossyOptimizer.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

using namespace Mossy;

namespace {

// Compiles small sources with chosen optimization flags, or hands hand-built opcode lists straight
// to optimize, encode and encodeList, then compares listing text, encoded words, line tables or
// error text with expected values. compileRoot runs one Compiler over a recording host and gathers
// the root function's listing lines, encoded words and line table into Compiled. In the hand-built
// lists from node, labels and jumps are matched through the comment text: a label's comment is its
// name and a jump's comment is the label it targets.
struct Compiled {
    bool ok = false;
    std::string error;
    std::string code;
    std::vector<uint32_t> words;
    std::vector<LineEntry> lines;
};

// Keeps only listing lines that start with '[', the source-line prefix, so both instruction lines
// ("[1]   OP_RETURN 0") and label lines ("[1] $end000002::") survive while any other line
// listingLines yields is dropped.
std::string instructionLines(const Function& function)
{
    std::string text;
    for (const std::string& line : listingLines(function)) {
        if (line.starts_with("["))
            text += line + "\n";
    }
    return text;
}

// On failure this returns ok false with the last host error message, or an empty error if the host
// recorded none; on success the root is the first entry of functions().
Compiled compileRoot(std::string_view source, int flags)
{
    Compiled result;
    RecordingCompilerHost host;
    Compiler compiler(&host);
    compiler.setOptimizationFlags(flags);
    result.ok = compiler.compile(source, "test.mossy", 1);
    if (!result.ok) {
        if (!host.errors.empty())
            result.error = host.errors.back().message;
        return result;
    }
    const Function& root = *compiler.functions().front();
    result.code = instructionLines(root);
    // The words and line table come from encoding the root's code list, the same list the listing
    // text was taken from.
    const EncodedCode encoded = encode(compiler, root.code);
    result.words = encoded.words;
    result.lines = encoded.lines;
    return result;
}

// Comments view the literals the tests pass.
Opcode node(uint32_t word, std::string_view comment = {}, int a = 0, int b = 0, int line = 1)
{
    // Only line, word, a, b and comment vary; index is fixed at 0, and line defaults to 1 unless a
    // row passes its own line.
    return {.line = line, .word = word, .a = a, .b = b, .index = 0, .comment = comment};
}

// Only opcodes that isJump accepts contribute, in list order, so labels are skipped and each entry
// is the label one jump names after the pass.
std::vector<std::string> jumpTargets(const OpcodeList& code)
{
    std::vector<std::string> targets;
    for (const Opcode& item : code) {
        if (isJump(item.code()))
            targets.emplace_back(item.comment);
    }
    return targets;
}

} // namespace

TEST(MossyOptimizer, EachFlagRewritesItsPattern)
{
    // Each row turns on one flag alone, named by its letter, and gives the whole expected listing;
    // the second i row shows that a ++ whose value is pushed keeps OP_INC_REF and OP_POP instead
    // of becoming OP_ADD_LOCAL.
    const struct {
        const char* name;
        std::string_view source;
        int flags;
        const char* code;
    } rows[] = {
        {"c folds the key constant into OP_INDEX", "local v = t.x", kConstantKeys,
         "[1]   OP_PUSH_VAR 0 // t\n[1]   OP_INDEX 1 // \"x\"\n[1]   OP_STORE_LOCAL 1 // v\n[2]   OP_RETURN "
         "0\n"},
        {"s makes one OP_SET_LOCAL", "local n = 5", kSetLocal,
         "[1]   OP_SET_LOCAL 0 // n\n[2]   OP_RETURN 0\n"},
        {"i makes OP_ADD_LOCAL of a range step", "for (local i = 1 .. 3) {}", kAddLocal,
         "[1]   OP_PUSH_CONST 0 // (int)1\n[1]   OP_STORE_LOCAL 1 // i\n[1] $for_top000001::\n"
         "[1]   OP_PUSH_LOCAL 1 // i\n[1]   OP_PUSH_CONST 2 // (int)3\n[1]   OP_GT 0\n"
         "[1]   OP_JUMP_TRUE 0 // $for_exit000002:\n[1] $for_next000003::\n[1]   OP_ADD_LOCAL 0 // i\n"
         "[1]   OP_JUMP 0 // $for_top000001:\n[1] $for_exit000002::\n[2]   OP_RETURN 0\n"},
        {"i leaves an increment that pushes its result", "local i = 0\n++i", kAddLocal,
         "[1]   OP_PUSH_CONST 0 // (int)0\n[1]   OP_STORE_LOCAL 1 // i\n[2]   OP_PUSH_LOCALREF 1 // i\n"
         "[2]   OP_INC_REF 1\n[2]   OP_POP 1\n[3]   OP_RETURN 0\n"},
        {"n turns a negated condition into the opposite jump", "if (!!a) b = 1", kNotJump,
         "[1]   OP_PUSH_VAR 0 // a\n[1]   OP_JUMP_FALSE 0 // $end000002:\n[1]   OP_PUSH_CONST 1 // (int)1\n"
         "[1]   OP_STORE_VAR 2 // b\n[1] $end000002::\n[2]   OP_RETURN 0\n"},
        {"j drops a jump to the next instruction", "if (a) {} else {}", kJumpThreading,
         "[1]   OP_PUSH_VAR 0 // a\n[1]   OP_JUMP_FALSE 0 // $else000001:\n[1] $else000001::\n"
         "[1] $end000002::\n[2]   OP_RETURN 0\n"},
        {"no flag changes nothing", "local n = 5", 0,
         "[1]   OP_PUSH_CONST 0 // (int)5\n[1]   OP_STORE_LOCAL 1 // n\n[2]   OP_RETURN 0\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const Compiled compiled = compileRoot(row.source, row.flags);
        ASSERT_TRUE(compiled.ok) << compiled.error;
        EXPECT_EQ(compiled.code, row.code);
    }
}

TEST(MossyOptimizer, ConstantKeyIndexCarriesTheFlagAndConstant)
{
    const Compiled compiled = compileRoot("local v = t.x", kConstantKeys);
    ASSERT_TRUE(compiled.ok) << compiled.error;
    // The four words are PUSH_VAR, INDEX, STORE_LOCAL and RETURN, as in the listing; the INDEX
    // word carries kConstKeyFlag with constant 1, the "x" key, in operand A.
    ASSERT_EQ(compiled.words.size(), 4u);
    EXPECT_EQ(compiled.words[1], OP_INDEX | kConstKeyFlag | (1u << kOperandAShift));
}

TEST(MossyOptimizer, ALabelBetweenInstructionsBlocksTheRewrite)
{
    // Labels split both the PUSH_CONST/STORE_LOCAL pair and the UNOT/JUMP_FALSE pair, so even with
    // every optimization on, all six opcodes come back unchanged and in order.
    OpcodeList code{node(OP_PUSH_CONST, "", 0),  node(OP_LABEL, "L:"),
                    node(OP_STORE_LOCAL, "", 1), node(OP_UNOT),
                    node(OP_LABEL, "M:"),        node(OP_JUMP_FALSE, "L:")};
    optimize(code, kAllOptimizations);
    std::vector<uint32_t> codes;
    for (const Opcode& item : code)
        codes.push_back(item.code());
    EXPECT_EQ(codes, (std::vector<uint32_t>{OP_PUSH_CONST, OP_LABEL, OP_STORE_LOCAL, OP_UNOT, OP_LABEL,
                                            OP_JUMP_FALSE}));
}

TEST(MossyOptimizer, JumpThreadingFollowsChainsAndStopsOnLoops)
{
    // JUMP_TRUE to A lands on a JUMP to B, so after threading both jumps name B.
    OpcodeList chain{node(OP_JUMP_TRUE, "A:"), node(OP_PUSH_NULL), node(OP_LABEL, "A:"),
                     node(OP_JUMP, "B:"),      node(OP_PUSH_NULL), node(OP_LABEL, "B:"),
                     node(OP_RETURN)};
    optimize(chain, kJumpThreading);
    EXPECT_EQ(jumpTargets(chain), (std::vector<std::string>{"B:", "B:"}));

    // A's JUMP goes to B and B's JUMP goes back to A; the three jumps end naming B, A and A, and
    // the pass returns instead of circling.
    OpcodeList loop{node(OP_JUMP, "A:"), node(OP_PUSH_NULL),   node(OP_LABEL, "A:"),
                    node(OP_JUMP, "B:"), node(OP_LABEL, "B:"), node(OP_JUMP, "A:")};
    optimize(loop, kJumpThreading);
    EXPECT_EQ(jumpTargets(loop), (std::vector<std::string>{"B:", "A:", "A:"}));

    // A jump to its own label has nowhere further to go and keeps S.
    OpcodeList self{node(OP_LABEL, "S:"), node(OP_JUMP, "S:")};
    optimize(self, kJumpThreading);
    EXPECT_EQ(jumpTargets(self), (std::vector<std::string>{"S:"}));
}

TEST(MossyOptimizer, FlagLettersApplyInOrder)
{
    const struct {
        std::string_view letters;
        int flags;
    } rows[] = {
        {"", 0},           {"c", kConstantKeys}, {"js", kJumpThreading | kSetLocal}, {"1", kAllOptimizations},
        {"*0n", kNotJump}, {"ix", kAddLocal},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.letters));
        EXPECT_EQ(optimizationFlags(row.letters), row.flags);
    }
}

TEST(MossyLabels, JumpFieldIsTheDistanceBiasedBy32767)
{
    const Compiled compiled = compileRoot("while (a) {}", 0);
    ASSERT_TRUE(compiled.ok) << compiled.error;
    // 0 PUSH_VAR, 1 JUMP_FALSE exit(3), 2 JUMP top(0), 3 RETURN
    ASSERT_EQ(compiled.words.size(), 4u);
    // Offsets count from the word after the jump and are biased by 32767 so backward jumps stay
    // non-negative: JUMP_FALSE at 1 to exit 3 stores 3-2+32767 = 32768, and JUMP at 2 to top 0
    // stores 0-3+32767 = 32764.
    EXPECT_EQ(compiled.words[1], OP_JUMP_FALSE | ((3 - 2 + 32767u) << kJumpShift));
    EXPECT_EQ(compiled.words[2], OP_JUMP | ((0 - 3 + 32767u) << kJumpShift));
}

TEST(MossyEncode, OperandsArePackedByForm)
{
    const Compiled compiled = compileRoot("local t = 1\nlocal f = function() { t += t }\nx = a ? 3 : -2", 0);
    ASSERT_TRUE(compiled.ok) << compiled.error;
    EXPECT_EQ(compiled.words[0], OP_PUSH_CONST | (0u << kOperandAShift));
    EXPECT_EQ(compiled.words[1], OP_STORE_LOCAL | (1u << kOperandAShift));
    // The ternary of two small int constants packs the false value in the low byte, -2+128 = 126,
    // and the true value in the next byte, 3+128 = 131, into operand B.
    const uint32_t ternary =
        OP_TERNARY | ((static_cast<uint32_t>(-2 + 128) | (3u + 128) << 8) << kOperandBShift);
    EXPECT_NE(std::find(compiled.words.begin(), compiled.words.end(), ternary), compiled.words.end());
}

TEST(MossyEncode, PopOfZeroIsWrittenAsOne)
{
    Compiler compiler(nullptr);
    // A POP with operand 0 is written with a count of 1; PUSH_UPVAR with a=3, b=2 puts b in the
    // low byte and a in the next byte of operand B; DUP_TOP drops its operand 7 and is written as
    // the bare opcode.
    const OpcodeList code{node(OP_POP, "", 0), node(OP_PUSH_UPVAR, "", 3, 2), node(OP_DUP_TOP, "", 7)};
    EXPECT_EQ(encode(compiler, code).words,
              (std::vector<uint32_t>{OP_POP | 1u << kOperandAShift,
                                     OP_PUSH_UPVAR | (2u | 3u << 8) << kOperandBShift, OP_DUP_TOP}));
}

TEST(MossyEncode, LineTableLeavesOutTheLastRun)
{
    const Compiled compiled = compileRoot("local a = 1\n\nlocal b = 2", 0);
    ASSERT_TRUE(compiled.ok) << compiled.error;
    EXPECT_EQ(compiled.lines, (std::vector<LineEntry>{{1, 0, 2}, {3, 2, 4}})) << compiled.code;
    const Compiled empty = compileRoot("", 0);
    ASSERT_TRUE(empty.ok) << empty.error;
    EXPECT_TRUE(empty.lines.empty());
}

TEST(MossyEncode, ListsThatCannotBeWrittenEndTheCompile)
{
    const struct {
        const char* name;
        OpcodeList code;
        const char* error;
    } rows[] = {
        {"a jump to a label the list lacks",
         {node(OP_LABEL, "A:"), node(OP_JUMP, "A:"), node(OP_JUMP_TRUE, "B:", 0, 0, 4)},
         "Line 4: Can't find label B:"},
        {"an iteration to a label the list lacks",
         {node(OP_ITERATE, "C:", 0, 0, 2)},
         "Line 2: Can't find label C:"},
        {"a native call",
         {node(OP_PUSH_NULL), node(OP_CALL_NATIVE, {}, 0, 0, 3)},
         "Line 3: Writing unkown OPCODE: 41"},
        {"the end marker", {node(OP_LAST, {}, 0, 0, 5)}, "Line 5: Writing unkown OPCODE: 68"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a fresh log and a Compiler without a host, so the error is both logged and
        // kept in lastError, with "Line N: " taken from the failing opcode's line.
        LogCapture log;
        Compiler compiler(nullptr);
        OpcodeList code = row.code;
        EncodedCode encoded;
        EXPECT_FALSE(compiler.encodeList(code, encoded));
        EXPECT_EQ(log.errors(), std::vector<std::string>{row.error});
        EXPECT_EQ(compiler.lastError(), std::string(row.error));
    }

    Compiler compiler(nullptr);
    // Labels take no word, so PUSH_NULL is word 0 and the JUMP at word 1 back to label A at
    // position 0 stores 0-2+32767 = 32765.
    OpcodeList code{node(OP_LABEL, "A:"), node(OP_PUSH_NULL), node(OP_JUMP, "A:")};
    EncodedCode encoded;
    ASSERT_TRUE(compiler.encodeList(code, encoded));
    EXPECT_EQ(encoded.words,
              (std::vector<uint32_t>{OP_PUSH_NULL, OP_JUMP | ((0 - 2 + 32767u) << kJumpShift)}));
}
