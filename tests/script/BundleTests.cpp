// Bundle records: a compiled bundle loads back into prototypes holding
// every field the compiler wrote; cut, unmarked or corrupted records and
// code that reaches outside its function are refused.
#include "script/MossyBundle.h"
#include "script/MossyCompiler.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

using namespace Mossy;

namespace {

// The source covers a top-level local, float and string defaults, a table constructor, a foreach
// and a call, so the records carry constants of every kind, default indices, several locals and
// line data.
constexpr std::string_view kSource = "local n = 3\n"
                                     "function f(a, b = 2.5, c = \"text\") {\n"
                                     "  local t = { k = true }\n"
                                     "  foreach (v in t) { n += a }\n"
                                     "  return c\n"
                                     "}\n"
                                     "f(1)\n";

// EXPECT rather than ASSERT because the helper returns a value; after a failed compile the caller
// still gets whatever bundle() holds.
std::vector<uint8_t> compileBundle(std::string_view source)
{
    Compiler compiler(nullptr);
    EXPECT_TRUE(compiler.compile(source, "round.mossy", 1)) << compiler.lastError();
    return compiler.bundle();
}

// Follows each record's next offset from 0 and stops at the first status other than kMoreRecords;
// that last record, whatever its status, stays in the result.
std::vector<LoadedRecord> loadAll(const std::vector<uint8_t>& bundle)
{
    std::vector<LoadedRecord> records;
    size_t offset = 0;
    for (;;) {
        records.push_back(loadFunctionRecord(bundle, offset));
        if (records.back().status != kMoreRecords)
            return records;
        offset = records.back().next;
    }
}

// Bytes are copied in host order through memcpy so unaligned offsets can be read; the caller keeps
// at + 4 within the vector.
uint32_t read32(const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t value = 0;
    std::memcpy(&value, &bytes[at], 4);
    return value;
}

void write32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) { std::memcpy(&bytes[at], &value, 4); }

// Offset of the first occurrence of a chunk tag in the bundle.
size_t findTag(const std::vector<uint8_t>& bytes, uint32_t tag)
{
    // Every byte offset is tried, not just multiples of four.
    for (size_t at = 0; at + 4 <= bytes.size(); ++at) {
        if (read32(bytes, at) == tag)
            return at;
    }
    // Returning 0 on a miss lets the test go on writing inside the vector once the failure is
    // recorded.
    ADD_FAILURE() << "no tag " << tag;
    return 0;
}

constexpr uint32_t kCodeTag = 0x55ED4D1D;
constexpr uint32_t kConstantsTag = 0xFD4BC33A;

} // namespace

TEST(MossyBundle, WriteThenLoadReproducesEveryField)
{
    Compiler compiler(nullptr);
    ASSERT_TRUE(compiler.compile(kSource, "round.mossy", 1)) << compiler.lastError();
    const std::vector<uint8_t>& bundle = compiler.bundle();
    ASSERT_TRUE(isBundle(bundle));
    const std::vector<LoadedRecord> records = loadAll(bundle);
    ASSERT_EQ(records.size(), compiler.functions().size());
    // A last record whose next equals the bundle's size means no bytes are left after the records.
    EXPECT_EQ(records.back().status, kLastRecord);
    EXPECT_EQ(records.back().next, bundle.size());

    for (size_t i = 0; i < records.size(); ++i) {
        const Function& written = *compiler.functions()[i];
        const FunctionProto& loaded = records[i].function;
        SCOPED_TRACE(written.name);
        EXPECT_EQ(loaded.guid, written.guid);
        EXPECT_EQ(loaded.name, written.name);
        EXPECT_EQ(loaded.fileName, "round.mossy");
        EXPECT_EQ(loaded.paramCount, written.paramCount);
        EXPECT_EQ(loaded.defaultCount, written.defaultCount);
        EXPECT_EQ(loaded.localCount, written.localCount);
        std::vector<ProtoConstant> constants;
        // Builds the expected constants from the compiler's: Float and String keep their kind,
        // anything else becomes Int, and intValue is kept only for Int, so a float's or string's
        // loaded intValue must be 0.
        for (const ConstExpression* value : written.consts) {
            ProtoConstant& constant = constants.emplace_back();
            constant.kind = value->kind == ConstKind::Float    ? ValueKind::Float
                            : value->kind == ConstKind::String ? ValueKind::String
                                                               : ValueKind::Int;
            constant.intValue =
                value->kind == ConstKind::Float || value->kind == ConstKind::String ? 0 : value->intValue;
            constant.floatValue = value->floatValue;
            constant.text = value->stringValue;
        }
        EXPECT_EQ(loaded.constants, constants);
        // encode gives the words and line table the compiler produces for this code, which the
        // loaded record must match word for word.
        const EncodedCode code = encode(compiler, written.code);
        EXPECT_EQ(loaded.code, code.words);
        EXPECT_EQ(loaded.lines, code.lines);
    }
    // Record 0 is the root function, so record 1 is f.
    const FunctionProto& f = records[1].function;
    EXPECT_EQ(f.paramCount, 3);
    EXPECT_EQ(f.defaultCount, 2);
    ASSERT_EQ(f.defaultIndices.size(), 2u);
    EXPECT_EQ(f.constants[static_cast<size_t>(f.defaultIndices[0])].floatValue, 2.5f);
    EXPECT_EQ(f.constants[static_cast<size_t>(f.defaultIndices[1])].text, "text");
    // this, a, b, c, t and the foreach's two hidden locals (v is not a local).
    EXPECT_EQ(f.localCount, 7);
}

TEST(MossyBundle, NullDefaultIsWrittenAsIndexMinusOne)
{
    // The leading 2 in the expected count covers the root function's record plus f's.
    const std::vector<uint8_t> bundle = compileBundle("function f(a, b = null, c = 7) {}");
    const std::vector<LoadedRecord> records = loadAll(bundle);
    ASSERT_EQ(records.size(), 2u);
    ASSERT_EQ(records[1].status, kLastRecord);
    const FunctionProto& f = records[1].function;
    EXPECT_EQ(f.paramCount, 3);
    EXPECT_EQ(f.defaultCount, 2);
    // The null has no constant of its own; the 7 is the only one.
    ASSERT_EQ(f.defaultIndices, (std::vector<int32_t>{-1, 0}));
    ASSERT_EQ(f.constants.size(), 1u);
    EXPECT_EQ(f.constants[0].kind, ValueKind::Int);
    EXPECT_EQ(f.constants[0].intValue, 7);

    // -1 is the only negative index a record may hold.
    std::vector<uint8_t> other = bundle;
    // Starting at f's record, the first all-ones word is taken as its -1 default index; writing -2
    // there must turn a loadable record into a malformed one.
    size_t at = records[0].next;
    while (at + 4 <= other.size() && read32(other, at) != 0xFFFFFFFFu)
        ++at;
    ASSERT_LE(at + 4, other.size());
    write32(other, at, static_cast<uint32_t>(-2));
    EXPECT_EQ(loadFunctionRecord(other, records[0].next).status, kMalformedRecord);
}

TEST(MossyBundle, EveryTruncationIsMalformed)
{
    const std::vector<uint8_t> bundle = compileBundle("x = 1");
    ASSERT_EQ(loadFunctionRecord(bundle, 0).status, kLastRecord);
    // Every prefix from one byte to one short of the whole bundle must be malformed, while zero
    // bytes is reported as no record at all.
    for (size_t length = 1; length < bundle.size(); ++length) {
        const std::vector<uint8_t> cut(bundle.begin(), bundle.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_EQ(loadFunctionRecord(cut, 0).status, kMalformedRecord) << "cut at " << length;
    }
    EXPECT_EQ(loadFunctionRecord({}, 0).status, kNoRecord);
}

TEST(MossyBundle, RecordShorterThanItsFixedPrefixIsMalformed)
{
    // Tag, a length of 7, the completion mark and seven bytes: the header tag would lie past the record.
    const std::vector<uint8_t> bundle{0x9C, 0x78, 0x41, 0x34, 7,    0,    0,    0, 0x25, 0xA1, 0x46, 0x7F,
                                      0,    0,    0,    0x41, 0x34, 0x18, 0x01, 0, 0,    0,    0,    1};
    EXPECT_EQ(loadFunctionRecord(bundle, 0).status, kMalformedRecord);
}

TEST(MossyBundle, RecordWithoutCompletionMarkIsMalformed)
{
    std::vector<uint8_t> bundle = compileBundle("x = 1");
    // Offset 8 follows the 4-byte tag and the 4-byte length, where the previous test's layout puts
    // the completion mark.
    write32(bundle, 8, 0);
    EXPECT_EQ(loadFunctionRecord(bundle, 0).status, kMalformedRecord);
}

TEST(MossyBundle, ConstantOfAnotherTypeGivesMinusOne)
{
    std::vector<uint8_t> bundle = compileBundle("x = 1");
    // Adding 8 passes the chunk's tag and the word after it, as for the code chunk below, reaching
    // the chunk's first payload word.
    write32(bundle, findTag(bundle, kConstantsTag) + 8, 7);
    EXPECT_EQ(loadFunctionRecord(bundle, 0).status, kNoRecord);
}

TEST(MossyBundle, HostileCodeIsRefusedAtLoad)
{
    // "local n = 5\nn = t[n]" without optimization:
    // 0 PUSH_CONST 0, 1 STORE_LOCAL 1, 2 PUSH_VAR t, 3 PUSH_LOCAL 1, 4 INDEX, 5 STORE_LOCAL 1, 6 RETURN.
    Compiler compiler(nullptr);
    // With optimization off the code keeps exactly the seven instructions listed, so the
    // instruction indices in the rows hold.
    compiler.setOptimizationFlags(0);
    ASSERT_TRUE(compiler.compile("local n = 5\nn = t[n]", "hostile.mossy", 1));
    const std::vector<uint8_t> bundle = compiler.bundle();
    // Instruction i starts at code + 4 × i; checking that instruction 6 is RETURN confirms the
    // layout before anything is changed.
    const size_t code = findTag(bundle, kCodeTag) + 8;
    ASSERT_EQ(read32(bundle, code + 4 * 6) & kOpcodeMask, OP_RETURN);
    // The untouched bundle loads, so each refusal below comes from the one word that row replaces.
    ASSERT_EQ(loadFunctionRecord(bundle, 0).status, kLastRecord);

    const struct {
        const char* name;
        size_t instruction;
        uint32_t word;
    } rows[] = {
        {"jump past the end", 0, OP_JUMP | ((7 - 1 + 32767u) << kJumpShift)},
        {"jump before the start", 3, OP_JUMP_FALSE | ((32767u - 5) << kJumpShift)},
        {"constant outside the table", 0, OP_PUSH_CONST | (9u << kOperandAShift)},
        {"name that is not a string", 2, OP_PUSH_VAR | (0u << kOperandAShift)},
        {"local slot outside the frame", 3, OP_PUSH_LOCAL | (2u << kOperandAShift)},
        {"set local into a missing slot", 1, OP_SET_LOCAL | ((200u | 0u << 8) << kOperandBShift)},
        {"constant key outside the table", 4, OP_INDEX | kConstKeyFlag | (40u << kOperandAShift)},
        {"native call", 4, OP_CALL_NATIVE | (1u << kJumpShift)},
        {"list-only code", 4, OP_LABEL},
        {"unknown code", 4, 70},
        {"no closing return", 6, OP_NOP},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from a fresh copy, so only one instruction differs from the loadable
        // bundle.
        std::vector<uint8_t> hostile = bundle;
        write32(hostile, code + 4 * row.instruction, row.word);
        EXPECT_EQ(loadFunctionRecord(hostile, 0).status, kMalformedRecord);
    }
}

TEST(MossyBundle, RecordsFollowTheCompilersFunctionOrder)
{
    const std::vector<uint8_t> bundle = compileBundle("function a() {}\nfunction b() {}");
    const std::vector<LoadedRecord> records = loadAll(bundle);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].status, kMoreRecords);
    // The root function comes first, then the others in source order.
    EXPECT_EQ(records[0].function.name, "$root$");
    EXPECT_EQ(records[1].function.name, "a");
    EXPECT_EQ(records[2].function.name, "b");
    // An offset at the bundle's end reads as no record, not as a malformed one.
    EXPECT_EQ(loadFunctionRecord(bundle, bundle.size()).status, kNoRecord);
}
