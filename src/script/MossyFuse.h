// Instruction groups the machine runs as one step. When a function is
// taken over, the first word of a common group (a local or constant pushed
// and used at once, a loop test and its jump, a statement increment) gets
// an internal code above the instruction set; the group's other words stay
// as they are, so a jump into the middle of a group still runs the plain
// instructions. A fused step whose values are not both ints runs its first
// instruction the plain way, so errors and odd kinds behave exactly as
// without fusing.
#pragma once

#include "script/MossyOpcodes.h"

#include <cstdint>
#include <vector>

namespace Mossy {

enum FusedOp : uint32_t {
    // PUSH_LOCAL a; PUSH_CONST k; operator
    kFusedLocalConst = 70,
    // PUSH_LOCAL a; PUSH_LOCAL b; operator
    kFusedLocalLocal,
    // PUSH_CONST k; operator (the stack top is the left operand)
    kFusedConst,
    // PUSH_LOCAL b; operator
    kFusedLocal,
    // PUSH_LOCAL a; PUSH_CONST k; comparison; JUMP_TRUE or JUMP_FALSE
    kFusedLocalConstJump,
    // PUSH_LOCAL a; PUSH_LOCAL b; comparison; JUMP_TRUE or JUMP_FALSE
    kFusedLocalLocalJump,
    // PUSH_LOCAL x; ADD_LOCAL; POP 1 (an increment whose value is unused)
    kFusedIncrement,
    kFusedEnd,
};

// The plain instruction the first word of a fused group stands for.
constexpr uint32_t plainOpOf(uint32_t fused)
{
    return fused == kFusedConst ? static_cast<uint32_t>(OP_PUSH_CONST) : static_cast<uint32_t>(OP_PUSH_LOCAL);
}

// Operators a fused group computes on two ints.
bool isFusableOperator(uint32_t op);
bool isComparison(uint32_t op);

// Marks the groups in code (already checked), never overlapping.
void fuseInstructions(std::vector<uint32_t>& code);

// The int result of a fusable operator, or false when the plain
// instruction must decide (a zero or negative divisor).
inline bool intOperation(uint32_t op, int32_t a, int32_t b, int32_t& out)
{
    switch (op) {
    case OP_ADD: out = static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)); return true;
    case OP_SUB: out = static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); return true;
    case OP_MUL: out = static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)); return true;
    case OP_DIV:
        if (b <= 0)
            return false;
        out = a / b;
        return true;
    case OP_MOD:
        if (b <= 0)
            return false;
        out = a % b;
        return true;
    case OP_BAND: out = a & b; return true;
    case OP_BOR: out = a | b; return true;
    case OP_SHIFTL: out = static_cast<int32_t>(static_cast<uint32_t>(a) << (b & 31)); return true;
    case OP_SHIFTR: out = a >> (b & 31); return true;
    case OP_EQEQ: out = a == b; return true;
    case OP_NEQ: out = a != b; return true;
    case OP_LT: out = a < b; return true;
    case OP_GT: out = a > b; return true;
    case OP_LEQ: out = a <= b; return true;
    case OP_GEQ: out = a >= b; return true;
    default: return false;
    }
}

} // namespace Mossy
