// The Mossy instruction set, written once: every opcode with its operand form
// and stack effect. The enum, the names the listing prints, the writer's and
// loader's operand rules and later the VM's dispatch table all come from
// MOSSY_OPCODES, so adding an opcode is one line.
#pragma once

#include <array>
#include <cstdint>
#include <memory_resource>
#include <string>
#include <string_view>
#include <vector>

namespace Mossy {

// How an instruction's operands are packed into its 32-bit word and what
// they refer to; the writer and the bundle checks go by this.
enum class OperandForm : uint8_t {
    Bare,      // no operand: written as the bare code
    Word,      // everything lives in the word (flags, operator)
    Const,     // A = constant index
    Name,      // A = constant index of a string naming a variable
    Slot,      // A = local slot
    SlotLevel, // A = slot, B = level (two-operand)
    Count,     // A = a count or a small selector
    Index,     // flags in the word; A = constant key when the constant-key flag is set
    Jump,      // jump field in the word
    JumpSlot,  // jump field in the word, A = local slot
    RefConst,  // A = constant index, or 511 when the operand is on the stack
    ConstSlot, // A = constant index, B = slot (two-operand)
    Ternary,   // A and B small ints biased by 128 (two-operand)
    Native,    // made only at run time
    Invalid,   // never generated
    ListOnly,  // exists only in the compile-time list
};

// Stack effect of an instruction whose effect depends on its operand.
constexpr int kVariableEffect = 100;

// X(identifier, listing name, operand form, stack effect)
#define MOSSY_OPCODES(X)                                                                                     \
    X(OP_NOP, "OP_NOP", Bare, 0)                                                                             \
    X(OP_PUSH_CONST, "OP_PUSH_CONST", Const, 1)                                                              \
    X(OP_PUSH_NULL, "OP_PUSH_NULL", Bare, 1)                                                                 \
    X(OP_PUSH_LOCAL, "OP_PUSH_LOCAL", Slot, 1)                                                               \
    X(OP_PUSH_UPVAR, "OP_PUSH_UPVAR", SlotLevel, 1)                                                          \
    X(OP_PUSH_GLOBAL, "OP_PUSH_GLOBAL", Name, 1)                                                             \
    X(OP_PUSH_FUNCTION, "OP_PUSH_FUNCTION", Const, 1)                                                        \
    X(OP_PUSH_VAR, "OP_PUSH_VAR", Name, 1)                                                                   \
    X(OP_PUSH_GLOBALREF, "OP_PUSH_GLOBALREF", Name, 1)                                                       \
    X(OP_PUSH_LOCALREF, "OP_PUSH_LOCALREF", Slot, 1)                                                         \
    X(OP_PUSH_UPVARREF, "OP_PUSH_UPVARREF", SlotLevel, 1)                                                    \
    X(OP_PUSH_VARREF, "OP_PUSH_VARREF", Name, 1)                                                             \
    X(OP_PUSH_INDEXEDREF, "OP_PUSH_INDEXEDREF", Bare, 0)                                                     \
    X(OP_DUP_TOP, "OP_DUP_TOP", Bare, 1)                                                                     \
    X(OP_UNOT, "OP_UNOT", Word, 0)                                                                           \
    X(OP_UMINUS, "OP_UMINUS", Word, 0)                                                                       \
    X(OP_UONECOMP, "OP_UONECOMP", Word, 0)                                                                   \
    X(OP_ADD, "OP_ADD", Word, -1)                                                                            \
    X(OP_SUB, "OP_SUB", Word, -1)                                                                            \
    X(OP_MUL, "OP_MUL", Word, -1)                                                                            \
    X(OP_DIV, "OP_DIV", Word, -1)                                                                            \
    X(OP_SHIFTL, "OP_SHIFTL", Word, -1)                                                                      \
    X(OP_SHIFTR, "OP_SHIFTR", Word, -1)                                                                      \
    X(OP_MOD, "OP_MOD", Word, -1)                                                                            \
    X(OP_EQEQ, "OP_EQEQ", Word, -1)                                                                          \
    X(OP_NEQ, "OP_NEQ", Word, -1)                                                                            \
    X(OP_LT, "OP_LT", Word, -1)                                                                              \
    X(OP_GT, "OP_GT", Word, -1)                                                                              \
    X(OP_LEQ, "OP_LEQ", Word, -1)                                                                            \
    X(OP_GEQ, "OP_GEQ", Word, -1)                                                                            \
    X(OP_LAND, "OP_LAND", Invalid, 0)                                                                        \
    X(OP_LOR, "OP_LOR", Invalid, 0)                                                                          \
    X(OP_BAND, "OP_BAND", Word, -1)                                                                          \
    X(OP_BOR, "OP_BOR", Word, -1)                                                                            \
    X(OP_IN, "OP_IN", Word, -1)                                                                              \
    X(OP_INDEX, "OP_INDEX", Index, kVariableEffect)                                                          \
    X(OP_ITERATE, "OP_ITERATE", JumpSlot, kVariableEffect)                                                   \
    X(OP_ITERATEKV, "OP_ITERATEKV", JumpSlot, kVariableEffect)                                               \
    X(OP_CALL, "OP_CALL", Count, kVariableEffect)                                                            \
    X(OP_FCALL, "OP_FCALL", Count, kVariableEffect)                                                          \
    X(OP_CALLINDEXED, "OP_CALLINDEXED", Invalid, 0)                                                          \
    X(OP_CALL_NATIVE, "OP_CALL_NATIVE", Native, kVariableEffect)                                             \
    X(OP_FCALL_NATIVE, "OP_FCALL_NATIVE", Native, kVariableEffect)                                           \
    X(OP_POP, "OP_POP", Count, kVariableEffect)                                                              \
    X(OP_STORE_LOCAL, "OP_STORE_LOCAL", Slot, -1)                                                            \
    X(OP_STORE_UPVAR, "OP_STORE_UPVAR", SlotLevel, -1)                                                       \
    X(OP_STORE_ROOT, "OP_STORE_ROOT", Name, -1)                                                              \
    X(OP_STORE_VAR, "OP_STORE_VAR", Name, -1)                                                                \
    X(OP_STORE_INDEXED, "OP_STORE_INDEXED", Count, -3)                                                       \
    X(OP_SET_LOCAL, "OP_SET_LOCAL", ConstSlot, 0)                                                            \
    X(OP_MATH_REF, "OP_MATH_REF", RefConst, kVariableEffect)                                                 \
    X(OP_INC_REF, "OP_INC_REF", RefConst, kVariableEffect)                                                   \
    X(OP_DEC_REF, "OP_DEC_REF", RefConst, kVariableEffect)                                                   \
    X(OP_ADD_LOCAL, "OP_ADD_LOCAL", ConstSlot, 0)                                                            \
    X(OP_JUMP, "OP_JUMP", Jump, 0)                                                                           \
    X(OP_JUMP_TRUE, "OP_JUMP_TRUE", Jump, -1)                                                                \
    X(OP_JUMP_FALSE, "OP_JUMP_FALSE", Jump, -1)                                                              \
    X(OP_JUMP_TOPTRUE, "OP_JUMP_TOPTRUE", Jump, kVariableEffect)                                             \
    X(OP_JUMP_TOPFALSE, "OP_JUMP_TOPFALSE", Jump, kVariableEffect)                                           \
    X(OP_TERNARY, "OP_TERNARY", Ternary, 0)                                                                  \
    X(OP_NEW_TABLE, "OP_NEW_TABLE", Count, kVariableEffect)                                                  \
    X(OP_NEW_ARRAY, "OP_NEW_ARRAY", Const, kVariableEffect)                                                  \
    X(OP_NEW_SLOT, "OP_NEW_SLOT", RefConst, kVariableEffect)                                                 \
    X(OP_NEW_THIS_SLOT, "OP_NEW_THIS_SLOT", Count, -2)                                                       \
    X(OP_DELETE_SLOT, "OP_DELETE_SLOT", Count, -1)                                                           \
    X(OP_RETURN, "OP_RETURN", Count, kVariableEffect)                                                        \
    X(OP_CLONE, "OP_CLONE", Invalid, 0)                                                                      \
    X(OP_REMOVED, "OP_REMOVED", ListOnly, 0)                                                                 \
    X(OP_LAST, "__OP_LAST__", ListOnly, 0)                                                                   \
    X(OP_LABEL, "_OP_LABEL_", ListOnly, 0)

enum Op : uint8_t {
#define MOSSY_OPCODE_ENUM(id, name, form, effect) id,
    MOSSY_OPCODES(MOSSY_OPCODE_ENUM)
#undef MOSSY_OPCODE_ENUM
};

struct OpcodeInfo {
    std::string_view name;
    OperandForm form;
    int stackEffect;
};

inline constexpr std::array kOpcodeInfo = {
#define MOSSY_OPCODE_INFO(id, name, form, effect) OpcodeInfo{name, OperandForm::form, effect},
    MOSSY_OPCODES(MOSSY_OPCODE_INFO)
#undef MOSSY_OPCODE_INFO
};

static_assert(kOpcodeInfo.size() == 70 && OP_INDEX == 35 && OP_JUMP == 54 && OP_RETURN == 65 &&
                  OP_LABEL == 69,
              "opcode numbers are part of the bundle format");

// Instruction word fields.
constexpr uint32_t kOpcodeMask = 0x7F;
constexpr uint32_t kPushResultFlag = 1u << 7;
constexpr uint32_t kSafeFlag = 1u << 7;
constexpr uint32_t kConstKeyFlag = 1u << 8;
constexpr uint32_t kMethodCallFlag = 1u << 9;
constexpr int kJumpShift = 7;
constexpr uint32_t kJumpMask = 0xFFFF;
constexpr int kOperandBShift = 15;
constexpr int kOperandAShift = 23;
constexpr int kJumpBias = 32767;
// Operand A of OP_MATH_REF, OP_INC_REF, OP_DEC_REF and OP_NEW_SLOT when the value is on the stack.
constexpr int kOnStack = 511;
constexpr int kMostConstants = 511;
constexpr int kTernaryBias = 128;

// The listing's name of a code; "UNKNOWN_OPCODE" above the table.
constexpr std::string_view opcodeName(uint32_t code)
{
    return code < kOpcodeInfo.size() ? kOpcodeInfo[code].name : std::string_view("UNKNOWN_OPCODE");
}

constexpr bool isJump(uint32_t code) { return code >= OP_JUMP && code <= OP_JUMP_TOPFALSE; }

// Jumps and the iterations: the instructions that name a label.
constexpr bool namesLabel(uint32_t code)
{
    return isJump(code) || code == OP_ITERATE || code == OP_ITERATEKV;
}

// One instruction of the compile-time list (a label is one too).
struct Opcode {
    int line = 0;
    // The code in bits 0-6 with the flag bits, and the jump field once labels are resolved.
    uint32_t word = 0;
    int a = 0;
    int b = 0;
    // Position in the written code, set by label resolution.
    int index = 0;
    // The label name of a label or jump, a name for others, empty for none.
    // It views text of the syntax tree, which lives as long as the compile:
    // instructions are many and their comments only matter to the listing
    // and the label search.
    std::string_view comment;
    // For an instruction that names a label: the ordinal of that label among
    // the list's labels once it has been looked up, -1 before (or when no
    // label has the name).
    int target = -1;

    uint32_t code() const { return word & kOpcodeMask; }
};

// Instructions sit side by side: generation only appends and drops the last
// one, and the optimizer passes remove instructions by compacting the array
// in one sweep, which is far cheaper than chasing list nodes. A function's
// array draws on the compiler's arena, so it is never freed piece by piece.
using OpcodeList = std::pmr::vector<Opcode>;

} // namespace Mossy
