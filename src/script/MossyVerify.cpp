// Stack-depth check of loaded code: a walk over every path of the function
// that gives each instruction the range of depths it starts with.
#include "script/MossyVerify.h"

#include "script/MossyOpcodes.h"
#include "script/MossyVM.h"

#include <algorithm>
#include <functional>
#include <queue>
#include <vector>

namespace Mossy {

namespace {

// The greatest depth of a loop that leaves values behind on every pass.
constexpr int64_t kUnbounded = int64_t{1} << 40;

struct Effect {
    int pops = 0;
    int pushes = 0;
    // Pushes when the jump is taken, for the instructions that differ.
    int jumpPushes = 0;
    bool fallsThrough = true;
    bool jumps = false;
};

// The depths an instruction may start with. Paths can join with different
// depths: an assignment to a call result leaves the call's values on the
// stack below everything that follows. Pops are checked against the least
// depth, the stack need is the greatest.
struct DepthRange {
    int64_t low = -1;
    int64_t high = -1;

    bool reached() const { return low >= 0; }
    DepthRange shifted(int64_t change) const
    {
        return {low + change, high >= kUnbounded ? kUnbounded : high + change};
    }
};

bool isReferencePush(uint32_t op)
{
    return op == OP_PUSH_GLOBALREF || op == OP_PUSH_LOCALREF || op == OP_PUSH_UPVARREF ||
           op == OP_PUSH_VARREF || op == OP_PUSH_INDEXEDREF;
}

bool isReferenceUse(uint32_t op) { return op == OP_MATH_REF || op == OP_INC_REF || op == OP_DEC_REF; }

// False for codes the machine never executes successfully.
bool effectOf(const Prototype& proto, uint32_t word, Effect& e, std::string& reason)
{
    const uint32_t op = word & kOpcodeMask;
    const int a = static_cast<int>(word >> kOperandAShift);
    switch (op) {
    case OP_NOP:
    case OP_REMOVED:
    case OP_SET_LOCAL:
    case OP_ADD_LOCAL: break;
    case OP_PUSH_CONST:
    case OP_PUSH_NULL:
    case OP_PUSH_LOCAL:
    case OP_PUSH_UPVAR:
    case OP_PUSH_GLOBAL:
    case OP_PUSH_FUNCTION:
    case OP_PUSH_VAR:
    case OP_PUSH_GLOBALREF:
    case OP_PUSH_LOCALREF:
    case OP_PUSH_UPVARREF:
    case OP_PUSH_VARREF: e.pushes = 1; break;
    case OP_PUSH_INDEXEDREF:
        e.pops = 2;
        e.pushes = 1;
        break;
    case OP_DUP_TOP:
        e.pops = 1;
        e.pushes = 2;
        break;
    case OP_UNOT:
    case OP_UMINUS:
    case OP_UONECOMP:
    case OP_TERNARY:
        e.pops = 1;
        e.pushes = 1;
        break;
    case OP_ADD:
    case OP_SUB:
    case OP_MUL:
    case OP_DIV:
    case OP_SHIFTL:
    case OP_SHIFTR:
    case OP_MOD:
    case OP_EQEQ:
    case OP_NEQ:
    case OP_LT:
    case OP_GT:
    case OP_LEQ:
    case OP_GEQ:
    case OP_BAND:
    case OP_BOR:
    case OP_IN:
        e.pops = 2;
        e.pushes = 1;
        break;
    case OP_INDEX:
        e.pops = (word & kConstKeyFlag) ? 1 : 2;
        e.pushes = 1;
        break;
    case OP_ITERATE:
    case OP_ITERATEKV:
        e.pops = 1;
        e.pushes = op == OP_ITERATE ? 1 : 2;
        e.jumps = true;
        break;
    case OP_CALL: e.pops = a + 1; break;
    case OP_FCALL:
        e.pops = a + 1;
        e.pushes = 1;
        break;
    case OP_POP: e.pops = a; break;
    case OP_STORE_LOCAL:
    case OP_STORE_UPVAR:
    case OP_STORE_ROOT:
    case OP_STORE_VAR:
    case OP_DELETE_SLOT: e.pops = 1; break;
    case OP_STORE_INDEXED: e.pops = a == 2 ? 2 : 3; break;
    case OP_MATH_REF:
    case OP_INC_REF:
    case OP_DEC_REF:
        e.pops = a == kOnStack ? 2 : 1;
        e.pushes = (word & kPushResultFlag) ? 1 : 0;
        break;
    case OP_JUMP:
        e.jumps = true;
        e.fallsThrough = false;
        break;
    case OP_JUMP_TRUE:
    case OP_JUMP_FALSE:
        e.pops = 1;
        e.jumps = true;
        break;
    case OP_JUMP_TOPTRUE:
    case OP_JUMP_TOPFALSE:
        e.pops = 1;
        e.pushes = 1;
        e.jumpPushes = 1;
        e.jumps = true;
        break;
    case OP_NEW_TABLE:
        e.pops = a == 0 ? 0 : 1;
        e.pushes = 1;
        break;
    case OP_NEW_ARRAY: {
        const Value& count = proto.constants[static_cast<size_t>(a)];
        if (count.kind != kInt || count.i < 0) {
            reason = "array size is not a count";
            return false;
        }
        e.pops = count.i;
        e.pushes = 1;
        break;
    }
    case OP_NEW_SLOT: e.pops = a == kOnStack ? 3 : 2; break;
    case OP_NEW_THIS_SLOT: e.pops = 2; break;
    case OP_RETURN:
        if (a > 1) {
            reason = "return of more than one value";
            return false;
        }
        e.pops = a;
        e.fallsThrough = false;
        break;
    default:
        // Never generated: the machine reports it if it is ever reached.
        e.fallsThrough = false;
        break;
    }
    return true;
}

} // namespace

bool verifyPrototype(Prototype& proto, std::string& reason)
{
    const std::vector<uint32_t>& code = proto.code;
    const int32_t size = static_cast<int32_t>(code.size());
    std::vector<DepthRange> depthAt(code.size());
    proto.jumpTargets.assign(code.size(), false);
    // Lowest position first: every path into an instruction from above is
    // joined before it is walked on, so straight code is walked once.
    std::priority_queue<int32_t, std::vector<int32_t>, std::greater<>> work;
    std::vector<bool> queued(code.size(), false);
    auto enqueue = [&](int32_t position) {
        if (!queued[static_cast<size_t>(position)]) {
            queued[static_cast<size_t>(position)] = true;
            work.push(position);
        }
    };
    int64_t deepest = 0;
    auto reach = [&](int32_t position, DepthRange depth, int32_t from) {
        if (position < 0 || position >= size) {
            reason = "instruction " + std::to_string(from) + " leaves the function";
            return false;
        }
        DepthRange& known = depthAt[static_cast<size_t>(position)];
        if (!known.reached()) {
            known = depth;
            enqueue(position);
            return true;
        }
        DepthRange joined{std::min(known.low, depth.low), std::max(known.high, depth.high)};
        if (joined.low == known.low && joined.high == known.high)
            return true;
        // A loop whose pass leaves values behind (or takes them) would
        // widen the range one pass at a time: a loop head that changes takes
        // the widest range at once, so the walk ends.
        if (position <= from) {
            if (joined.high != known.high)
                joined.high = kUnbounded;
            if (joined.low != known.low)
                joined.low = 0;
        }
        known = joined;
        enqueue(position);
        return true;
    };
    if (size == 0) {
        reason = "no code";
        return false;
    }
    depthAt[0] = DepthRange{0, 0};
    enqueue(0);
    while (!work.empty()) {
        const int32_t at = work.top();
        work.pop();
        queued[static_cast<size_t>(at)] = false;
        const uint32_t word = code[static_cast<size_t>(at)];
        const DepthRange depth = depthAt[static_cast<size_t>(at)];
        Effect e;
        if (!effectOf(proto, word, e, reason))
            return false;
        if (depth.low < e.pops) {
            reason = "instruction " + std::to_string(at) + " takes more values than the stack holds";
            return false;
        }
        const uint32_t op = word & kOpcodeMask;
        if (isReferencePush(op) &&
            (at + 1 >= size || !isReferenceUse(code[static_cast<size_t>(at) + 1] & kOpcodeMask))) {
            reason = "a reference is not used at once";
            return false;
        }
        const DepthRange after = depth.shifted(e.pushes - e.pops);
        const DepthRange jumped = depth.shifted(e.jumpPushes - e.pops);
        deepest = std::max({deepest, after.high, jumped.high});
        if (e.fallsThrough && !reach(at + 1, after, at))
            return false;
        if (e.jumps) {
            const int32_t target =
                at + 1 + static_cast<int32_t>((word >> kJumpShift) & kJumpMask) - kJumpBias;
            if (target >= 0 && target < size)
                proto.jumpTargets[static_cast<size_t>(target)] = true;
            if (!reach(target, jumped, at))
                return false;
        }
    }
    for (size_t at = 0; at < code.size(); ++at) {
        const uint32_t word = proto.code[at];
        if ((word & kOpcodeMask) == OP_RETURN &&
            depthAt[at].high > static_cast<int64_t>(word >> kOperandAShift))
            proto.code[at] = word | kReturnClearsFlag;
    }
    // More than a thread holds is kept as just that: such a function loads,
    // and a call of it is refused.
    proto.maxStack = static_cast<int32_t>(std::min<int64_t>(deepest, Thread::kStackSize));
    return true;
}

} // namespace Mossy
