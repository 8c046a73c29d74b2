// Finding the instruction groups the machine runs as one step.
#include "script/MossyFuse.h"

namespace Mossy {

// True for every opcode from OP_ADD through OP_GEQ in opcode order, and for the two bitwise
// operators OP_BAND and OP_BOR, which lie outside that range.
bool isFusableOperator(uint32_t op)
{
    return (op >= OP_ADD && op <= OP_GEQ) || op == OP_BAND || op == OP_BOR;
}

bool isComparison(uint32_t op) { return op >= OP_EQEQ && op <= OP_GEQ; }

namespace {

// Past the end of the code this gives OP_LAST, which no group accepts, so a group that would run
// off the end never matches.
uint32_t opAt(const std::vector<uint32_t>& code, size_t at)
{
    return at < code.size() ? code[at] & kOpcodeMask : static_cast<uint32_t>(OP_LAST);
}

bool isConditionalJump(uint32_t op) { return op == OP_JUMP_TRUE || op == OP_JUMP_FALSE; }

// The fused code for the group starting at, and its length; 0 for none.
uint32_t groupAt(const std::vector<uint32_t>& code, size_t at, size_t& length)
{
    const uint32_t first = opAt(code, at);
    const uint32_t second = opAt(code, at + 1);
    const uint32_t third = opAt(code, at + 2);
    if (first == OP_PUSH_LOCAL && (second == OP_PUSH_CONST || second == OP_PUSH_LOCAL)) {
        const bool withConst = second == OP_PUSH_CONST;
        // The four-word compare-and-jump group is tried before the three-word operator group, so a
        // comparison followed by a conditional jump fuses the jump as well.
        if (isComparison(third) && isConditionalJump(opAt(code, at + 3))) {
            length = 4;
            return withConst ? kFusedLocalConstJump : kFusedLocalLocalJump;
        }
        if (isFusableOperator(third)) {
            length = 3;
            return withConst ? kFusedLocalConst : kFusedLocalLocal;
        }
    }
    // Reading code[at + 2] is safe here because third can only be OP_POP when that word exists.
    if (first == OP_PUSH_LOCAL && second == OP_ADD_LOCAL && third == OP_POP &&
        (code[at + 2] >> kOperandAShift) == 1) {
        length = 3;
        return kFusedIncrement;
    }
    if ((first == OP_PUSH_CONST || first == OP_PUSH_LOCAL) && isFusableOperator(second)) {
        length = 2;
        return first == OP_PUSH_CONST ? kFusedConst : kFusedLocal;
    }
    return 0;
}

} // namespace

void fuseInstructions(std::vector<uint32_t>& code)
{
    // length starts at 1, so an unmatched word moves on by one and a matched group is skipped
    // whole. Only the opcode bits of the group's first word change; its operands stay.
    for (size_t at = 0; at < code.size();) {
        size_t length = 1;
        if (const uint32_t fused = groupAt(code, at, length))
            code[at] = (code[at] & ~kOpcodeMask) | fused;
        at += length;
    }
}

} // namespace Mossy
