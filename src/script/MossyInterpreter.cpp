// The instruction loop. It keeps the stack pointer, instruction pointer,
// constants, locals and this in locals of its own and dispatches with a
// table of label addresses; built with VELMORA_SWITCH_DISPATCH, for
// compilers without label addresses, one switch in the fetch loop jumps to
// the same labels instead. It is compiled twice: once with reference
// counting, once without, so the counting-off loop does no counting work.
// Operands that only depend on the function were checked when it was
// loaded (jump targets, constant and local indices, stack depth, that every
// reference is consumed by the next instruction), so only what depends on
// the running call is checked here.
#include "script/MossyFuse.h"
#include "script/MossyOperators.h"
#include "script/MossyVM.h"
#include "script/MossyVerify.h"

#include <bit>
#include <chrono>

namespace Mossy {

namespace {

// The number of jumps, iterations and calls run between two checks of the watchdog clock.
constexpr int kWatchdogInstructions = 1000;

// Seconds on the steady clock. Only differences between two readings are used.
double wallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

inline uint32_t operandA(uint32_t word) { return word >> kOperandAShift; }
inline uint32_t operandB(uint32_t word) { return (word >> kOperandBShift) & 0xFF; }
// The jump field is stored biased so backward offsets fit in unsigned bits. The offset is added to
// ip, which already points past the jump word.
inline int32_t jumpOffset(uint32_t word)
{
    return static_cast<int32_t>((word >> kJumpShift) & kJumpMask) - kJumpBias;
}

// An assignment to a call result may have left the call's values below a
// return's results: they go, so the caller's stack is as the call found it.
// Out of line, so the rare case costs the loop nothing.
template <bool Counting> [[gnu::noinline]] Value* clearBelowResults(Value* bottom, Value* sp, int results)
{
    // first is where the results begin. When counting is on, every value between bottom and first
    // is released before the results are copied down to bottom.
    Value* const first = sp - results;
    for (Value* left = bottom; left < first; ++left) {
        if constexpr (Counting) {
            if (left->kind & kHeapBit)
                left->object->releaseRef();
        }
    }
    // The results move down; on a path that left nothing they stay put.
    for (int i = 0; i < results; ++i)
        bottom[i] = first[i];
    // The new stack top lies just past the moved results.
    return bottom + results;
}

// Walks levels parent frames up. The result is null when the chain is shorter, and every caller
// reports that as a bad upvalue.
FunctionClosure* frameUp(FunctionClosure* frame, uint32_t levels)
{
    for (; frame && levels; --levels)
        frame = frame->parentFrame;
    return frame;
}

} // namespace

// Every instruction is a label whose code ends by running the next one:
// MOSSY_NEXT fetches and runs the next word, MOSSY_AGAIN runs the word
// already fetched again. With label addresses each end jumps through the
// table straight to the next label; otherwise it goes back to the one fetch
// and switch at the top of the loop.
#ifdef VELMORA_SWITCH_DISPATCH
#define MOSSY_NEXT() goto next
#define MOSSY_AGAIN() goto again
#else
// The word is fetched and ip moves past it before the jump, so while an instruction runs, ip[0] is
// the word after it. The fused labels read the rest of their group through ip.
#define MOSSY_NEXT() goto* dispatch[(word = *ip++) & kOpcodeMask]
#define MOSSY_AGAIN() goto* dispatch[word & kOpcodeMask]
#endif

// Runs the thread until its frame count drops to stopDepth or below, until a native suspends it,
// or until an error. The result is a state code or the error code.
template <bool Counting> int Thread::execute(int stopDepth)
{
#ifndef VELMORA_SWITCH_DISPATCH
    // The table is static inside the template, so each counting mode fills its own table once.
    // Slots that no opcode claims go to op_unknown.
    static void* dispatch[128];
    static bool dispatchReady = false;
    if (!dispatchReady) {
        for (void*& target : dispatch)
            target = &&op_unknown;
#define MOSSY_DISPATCH_ENTRY(id, name, form, effect) dispatch[id] = &&label_##id;
        MOSSY_OPCODES(MOSSY_DISPATCH_ENTRY)
#undef MOSSY_DISPATCH_ENTRY
        dispatch[kFusedLocalConst] = &&fused_local_const;
        dispatch[kFusedLocalLocal] = &&fused_local_local;
        dispatch[kFusedConst] = &&fused_const;
        dispatch[kFusedLocal] = &&fused_local;
        dispatch[kFusedLocalConstJump] = &&fused_local_const_jump;
        dispatch[kFusedLocalLocalJump] = &&fused_local_local_jump;
        dispatch[kFusedIncrement] = &&fused_increment;
        dispatchReady = true;
    }
#endif

    // hold and drop retain and release only heap values, and only in the counting build; in the
    // other build they do nothing.
    auto hold = [](const Value& v) {
        if constexpr (Counting) {
            if (v.kind & kHeapBit)
                v.object->addRef();
        }
    };
    auto drop = [](const Value& v) {
        if constexpr (Counting) {
            if (v.kind & kHeapBit)
                v.object->releaseRef();
        }
    };

    MossyVM* const vm = m_vm;
    // An error already pending on the machine stops the loop before any instruction runs.
    if (vm->errorCode())
        return vm->errorCode();
    if (m_frameCount <= stopDepth)
        return stateCode(ThreadState::Returned);

    Value* const base = m_stack;
    Value* sp = base + m_sp;
    FunctionClosure* frame;
    const uint32_t* ip;
    const Value* k;
    Value* locals;
    Table* self;
    // The table that an INDEX with the method flag came from. It becomes this for the next closure
    // call, and it is released at the next call of either kind.
    Table* method = nullptr;
    uint32_t word;
    int code = 0;
    // Counts down at every jump, iteration and call; at zero the watchdog label runs.
    int budget = kWatchdogInstructions;
    // The clock is first read when the first budget of jumps and calls runs
    // out, so short calls (a sort key, a resumed thread) never read it.
    double started = 0;

    m_state = ThreadState::Running;
// This is reached on first entry, after a closure call is set up, and after a return that lands in
// a caller's frame.
enter:
    // A frame starts or resumes: its registers are loaded afresh.
    {
        FrameRegisters r = enterFrame();
        frame = r.frame;
        ip = r.ip;
        k = r.k;
        locals = r.locals;
        self = r.self;
    }

    // Every instruction ends with its own copy of this dispatch, so the
    // branch predictor sees one indirect jump per instruction kind.
    MOSSY_NEXT();

#ifdef VELMORA_SWITCH_DISPATCH
next:
    word = *ip++;
again:
    switch (word & kOpcodeMask) {
#define MOSSY_DISPATCH_CASE(id, name, form, effect)                                                          \
    case id: goto label_##id;
        MOSSY_OPCODES(MOSSY_DISPATCH_CASE)
#undef MOSSY_DISPATCH_CASE
    case kFusedLocalConst: goto fused_local_const;
    case kFusedLocalLocal: goto fused_local_local;
    case kFusedConst: goto fused_const;
    case kFusedLocal: goto fused_local;
    case kFusedLocalConstJump: goto fused_local_const_jump;
    case kFusedLocalLocalJump: goto fused_local_local_jump;
    case kFusedIncrement: goto fused_increment;
    default: goto op_unknown;
    }
#endif

label_OP_NOP:
label_OP_REMOVED:
    MOSSY_NEXT();

// The constant is copied onto the stack and the copy is retained, because the stack slot is
// released like any other value.
label_OP_PUSH_CONST:
    *sp = k[operandA(word)];
    hold(*sp++);
    MOSSY_NEXT();

label_OP_PUSH_NULL:
    *sp++ = Value();
    MOSSY_NEXT();

label_OP_PUSH_LOCAL:
    *sp = locals[operandA(word)];
    hold(*sp++);
    MOSSY_NEXT();

label_OP_PUSH_UPVAR : {
    // Operand B is the number of frames to climb and operand A is the local's index. The index is
    // checked here because the frame that is reached depends on the running call.
    FunctionClosure* owner = frameUp(frame, operandB(word));
    if (!owner || static_cast<int32_t>(operandA(word)) >= owner->localCount) {
        code = failAt(frame, ip, sp, kErrorBadCall, "Bad upvalue reference.");
        goto failed;
    }
    *sp = owner->locals[operandA(word)];
    hold(*sp++);
    MOSSY_NEXT();
}

label_OP_PUSH_GLOBAL : {
    String* name = k[operandA(word)].string;
    // Unlike the reference form, this search includes delegates.
    Value* slot = vm->rootTable()->lookup(name);
    if (!slot) {
        code = failAt(frame, ip, sp, kErrorGeneric, "Can't find global var %s", name->text());
        goto failed;
    }
    *sp = *slot;
    hold(*sp++);
    MOSSY_NEXT();
}

label_OP_PUSH_FUNCTION : {
    const Value& guid = k[operandA(word)];
    if (guid.kind != kString) {
        code = failAt(frame, ip, sp, kErrorBadCall, "Function prototype guid not a string");
        goto failed;
    }
    // Resolved once per constant index and kept in the prototype, so later runs of this
    // instruction skip the search by guid.
    Prototype*& cached = frame->proto->functions[operandA(word)];
    if (!cached)
        cached = vm->prototype(guid.string->view());
    Prototype* proto = cached;
    if (!proto) {
        code = failAt(frame, ip, sp, kErrorBadCall, "Can't find function prototype %s", guid.string->text());
        goto failed;
    }
    // Marks the frame so that it is not put back in the pool while the new closure still refers to
    // it.
    frame->captured = true;
    *sp = Value::makeObject(kClosure, FunctionClosure::makeClosure(proto, frame, self));
    hold(*sp++);
    MOSSY_NEXT();
}

label_OP_PUSH_VAR : {
    String* name = k[operandA(word)].string;
    Value* slot = self ? self->lookup(name) : nullptr;
    if (slot) {
        *sp = *slot;
        hold(*sp++);
        MOSSY_NEXT();
    }
    // A name found in no table falls back to a native only when a call comes next, so a native's
    // name used as a plain value still fails as an unknown variable.
    const uint32_t following = *ip & kOpcodeMask;
    if (following == OP_CALL || following == OP_FCALL) {
        const int32_t index = vm->nativeIndex(name->view());
        if (index >= 0) {
            *sp++ = Value::makeNative(index);
            MOSSY_NEXT();
        }
    }
    code = failAt(frame, ip, sp, kErrorGeneric, "Can't find var %s", name->text());
    goto failed;
}

label_OP_PUSH_GLOBALREF : {
    String* name = k[operandA(word)].string;
    // References skip delegates, so a store through one lands in the root table or its parents,
    // never in a delegate.
    Value* slot = vm->rootTable()->lookupWithoutDelegates(name);
    if (!slot) {
        code = failAt(frame, ip, sp, kErrorGeneric, "Can't find global var %s", name->text());
        goto failed;
    }
    *sp++ = Value::makeRef(slot);
    MOSSY_NEXT();
}

label_OP_PUSH_LOCALREF:
    *sp++ = Value::makeRef(&locals[operandA(word)]);
    MOSSY_NEXT();

label_OP_PUSH_UPVARREF : {
    FunctionClosure* owner = frameUp(frame, operandB(word));
    if (!owner || static_cast<int32_t>(operandA(word)) >= owner->localCount) {
        code = failAt(frame, ip, sp, kErrorBadCall, "Bad upvalue reference.");
        goto failed;
    }
    *sp++ = Value::makeRef(&owner->locals[operandA(word)]);
    MOSSY_NEXT();
}

label_OP_PUSH_VARREF : {
    String* name = k[operandA(word)].string;
    Value* slot = self ? self->lookupWithoutDelegates(name) : nullptr;
    if (!slot) {
        code = failAt(frame, ip, sp, kErrorGeneric, "Can't find var %s", name->text());
        goto failed;
    }
    *sp++ = Value::makeRef(slot);
    MOSSY_NEXT();
}

label_OP_PUSH_INDEXEDREF : {
    // The container stays held until the reference is consumed by the next
    // instruction, so a table that only the stack held outlives its slot's use.
    const Value key = sp[-1];
    // Plain copies: the holds stay with the stack slots until the slots are changed below.
    const Value container = sp[-2];
    Value* slot = nullptr;
    if (container.kind == kTable) {
        if (key.kind != kString) {
            code = failAt(frame, ip, sp, kErrorType, "Indexing table with non-string.");
            goto failed;
        }
        slot = container.table->lookupWithoutDelegates(key.string);
        if (!slot) {
            code = failAt(frame, ip, sp, kErrorGeneric, "Can't find index %s", key.string->text());
            goto failed;
        }
    } else if (container.kind == kArray) {
        if (!key.isNumber()) {
            code = failAt(frame, ip, sp, kErrorType, "Indexing array with non-numeric value.");
            goto failed;
        }
        // The key may be any number kind; at gives null outside [0, count), and that case fails.
        slot = container.array->at(key.asInt());
        if (!slot) {
            code = failAt(frame, ip, sp, kErrorGeneric, "Index %d out of range.", key.asInt());
            goto failed;
        }
    } else if (container.kind == kString) {
        code = failAt(frame, ip, sp, kErrorType, "Can't do complex operations on strings.");
        goto failed;
    } else {
        code = failAt(frame, ip, sp, kErrorType, "Indexing non-indexable '%s'", kindName(container.kind));
        goto failed;
    }
    // The key's hold is released. The container's hold moves to m_refOwner and is let go once the
    // reference has been used.
    drop(key);
    m_refOwner = container;
    sp -= 2;
    *sp++ = Value::makeRef(slot);
    MOSSY_NEXT();
}

label_OP_DUP_TOP:
    *sp = sp[-1];
    hold(*sp++);
    MOSSY_NEXT();

label_OP_UNOT:
    // For an int the result is 1 when it is 0, and 0 otherwise. Every other kind goes through
    // unaryOperation.
    if (sp[-1].kind == kInt) {
        sp[-1].bits = sp[-1].i == 0;
        MOSSY_NEXT();
    }
    goto unary;
label_OP_UMINUS:
label_OP_UONECOMP:
unary : {
    Value result;
    // The thread's stored ip and sp are brought up to date before any call out of the loop, so
    // errors and nested calls see where the loop is.
    syncState(frame, ip, sp);
    code = unaryOperation(*this, static_cast<Op>(word & kOpcodeMask), sp[-1], result);
    if (code)
        goto failed;
    drop(sp[-1]);
    sp[-1] = result;
    MOSSY_NEXT();
}

label_OP_ADD:
    if (sp[-2].kind == kInt && sp[-1].kind == kInt) {
        // The addition is done on unsigned values, so overflow wraps: 2147483647 + 1 gives
        // -2147483648. Only the bits change, and the kind stays int.
        sp[-2].bits = static_cast<uint32_t>(sp[-2].i) + static_cast<uint32_t>(sp[-1].i);
        --sp;
        MOSSY_NEXT();
    }
    // Only two floats take this path. A mix of int and float goes to the shared binary path.
    if (sp[-2].kind == kFloat && sp[-1].kind == kFloat) {
        sp[-2].bits = std::bit_cast<uint32_t>(sp[-2].f + sp[-1].f);
        --sp;
        MOSSY_NEXT();
    }
    goto binary;

label_OP_SUB:
    if (sp[-2].kind == kInt && sp[-1].kind == kInt) {
        sp[-2].bits = static_cast<uint32_t>(sp[-2].i) - static_cast<uint32_t>(sp[-1].i);
        --sp;
        MOSSY_NEXT();
    }
    goto binary;

label_OP_MUL:
    if (sp[-2].kind == kInt && sp[-1].kind == kInt) {
        sp[-2].bits = static_cast<uint32_t>(sp[-2].i) * static_cast<uint32_t>(sp[-1].i);
        --sp;
        MOSSY_NEXT();
    }
    if (sp[-2].kind == kFloat && sp[-1].kind == kFloat) {
        sp[-2].bits = std::bit_cast<uint32_t>(sp[-2].f * sp[-1].f);
        --sp;
        MOSSY_NEXT();
    }
    goto binary;

label_OP_LT:
    if (sp[-2].kind == kInt && sp[-1].kind == kInt) {
        sp[-2].bits = sp[-2].i < sp[-1].i;
        --sp;
        MOSSY_NEXT();
    }
    goto binary;

label_OP_GT:
    if (sp[-2].kind == kInt && sp[-1].kind == kInt) {
        sp[-2].bits = sp[-2].i > sp[-1].i;
        --sp;
        MOSSY_NEXT();
    }
    goto binary;

label_OP_LEQ:
    if (sp[-2].kind == kInt && sp[-1].kind == kInt) {
        sp[-2].bits = sp[-2].i <= sp[-1].i;
        --sp;
        MOSSY_NEXT();
    }
    goto binary;

label_OP_GEQ:
    if (sp[-2].kind == kInt && sp[-1].kind == kInt) {
        sp[-2].bits = sp[-2].i >= sp[-1].i;
        --sp;
        MOSSY_NEXT();
    }
    goto binary;

label_OP_EQEQ:
label_OP_NEQ:
    if (sp[-2].kind == kInt && sp[-1].kind == kInt) {
        // One test serves both opcodes: the equality is compared with whether the opcode is EQEQ.
        // For NEQ on 3 and 3 that is (true) == (false), so the result is 0.
        sp[-2].bits = (sp[-2].i == sp[-1].i) == ((word & kOpcodeMask) == OP_EQEQ);
        --sp;
        MOSSY_NEXT();
    }
    // Two heap values of the same kind compare by identity. Since strings are interned, equal
    // texts are the same object.
    if (sp[-2].kind == sp[-1].kind && (sp[-1].kind & kHeapBit)) {
        const bool same = sp[-2].object == sp[-1].object;
        drop(sp[-1]);
        drop(sp[-2]);
        sp[-2] = Value::makeInt(same == ((word & kOpcodeMask) == OP_EQEQ));
        --sp;
        MOSSY_NEXT();
    }
    goto binary;

label_OP_MOD:
    // Only a positive divisor takes the fast path. A zero or negative one also fails intOperation,
    // so binaryOperation decides.
    if (sp[-2].kind == kInt && sp[-1].kind == kInt && sp[-1].i > 0) {
        sp[-2].bits = static_cast<uint32_t>(sp[-2].i % sp[-1].i);
        --sp;
        MOSSY_NEXT();
    }
    goto binary;

label_OP_DIV:
    if (sp[-2].kind == kInt && sp[-1].kind == kInt && sp[-1].i > 0) {
        sp[-2].bits = static_cast<uint32_t>(sp[-2].i / sp[-1].i);
        --sp;
        MOSSY_NEXT();
    }
    goto binary;

label_OP_SHIFTL:
label_OP_SHIFTR:
label_OP_BAND:
label_OP_BOR:
label_OP_IN:
binary : {
    int32_t number;
    // intOperation also covers the shifts and the bitwise operators. OP_IN and any non-int
    // operands fall through to binaryOperation.
    if (sp[-2].kind == kInt && sp[-1].kind == kInt &&
        intOperation(word & kOpcodeMask, sp[-2].i, sp[-1].i, number)) {
        sp[-2].bits = static_cast<uint32_t>(number);
        --sp;
        MOSSY_NEXT();
    }
    Value result;
    syncState(frame, ip, sp);
    code = binaryOperation(*this, static_cast<Op>(word & kOpcodeMask), sp[-2], sp[-1], result);
    if (code)
        goto failed;
    // The result is retained before the operands are released, so a result that shares an
    // operand's object survives.
    hold(result);
    drop(sp[-1]);
    drop(sp[-2]);
    sp[-2] = result;
    --sp;
    MOSSY_NEXT();
}

label_OP_INDEX : {
    // With a constant key, the key comes from the constants and the container is the stack top.
    // Otherwise the key is the top and the container is just below it.
    const bool constKey = (word & kConstKeyFlag) != 0;
    const Value key = constKey ? k[operandA(word)] : sp[-1];
    Value* containerSlot = constKey ? sp - 1 : sp - 2;
    const Value container = *containerSlot;
    Value result;
    // The fast table path searches delegates and parents. A safe index takes the general path in
    // indexValue instead.
    if (container.kind == kTable && key.kind == kString && !(word & kSafeFlag)) {
        Value* slot = container.table->lookup(key.string);
        if (!slot) {
            code = failAt(frame, ip, sp, kErrorGeneric, "Can't find index %s.", key.string->text());
            goto failed;
        }
        result = *slot;
    } else if (container.kind == kArray && key.kind == kInt && container.array->at(key.i)) {
        result = *container.array->at(key.i);
    } else {
        syncState(frame, ip, sp);
        code = indexValue(*this, container, key, (word & kSafeFlag) != 0, result);
        if (code)
            goto failed;
    }
    if ((word & kMethodCallFlag) && container.kind == kTable) {
        // The table may be held by nothing but the stack slot this
        // instruction overwrites: with counting on, it is held until the call.
        if constexpr (Counting) {
            container.table->addRef();
            if (method)
                method->releaseRef();
        }
        method = container.table;
    }
    hold(result);
    // Only a key that came from the stack is popped. The container's slot is overwritten by the
    // result either way.
    if (!constKey) {
        drop(key);
        --sp;
    }
    drop(container);
    *containerSlot = result;
    MOSSY_NEXT();
}

label_OP_ITERATE:
label_OP_ITERATEKV : {
    // The budget is checked before anything is popped, so after the watchdog the same instruction
    // can run again unchanged.
    if (--budget == 0)
        goto watchdog;
    const Value container = *--sp;
    Value& cursor = locals[operandA(word)];
    // The local at operand A holds the position where the next search starts.
    const int32_t position = cursor.asInt();
    const bool pairs = (word & kOpcodeMask) == OP_ITERATEKV;
    if (container.kind == kTable) {
        const int32_t found = container.table->nextOccupied(position);
        if (found >= 0) {
            TableNode& node = container.table->nodeAt(found);
            // found + 1, so the next search starts after this node.
            cursor = Value::makeInt(found + 1);
            // Pairs push the value and then the key, leaving the key on top. A single-name loop
            // over a table yields only keys.
            if (pairs) {
                *sp = node.value;
                hold(*sp++);
            }
            *sp = Value::makeObject(kString, node.key);
            hold(*sp++);
            drop(container);
            MOSSY_NEXT();
        }
    } else if (container.kind == kArray) {
        if (Value* element = container.array->at(position)) {
            // An array pushes the element and then its index, so a single-name loop over an array
            // yields elements.
            cursor = Value::makeInt(position + 1);
            *sp = *element;
            hold(*sp++);
            if (pairs)
                *sp++ = Value::makeInt(position);
            drop(container);
            MOSSY_NEXT();
        }
    } else if (container.kind != kNull) {
        // The container goes back on the stack before failing, so the stack is as the instruction
        // found it.
        ++sp;
        code = failAt(frame, ip, sp, kErrorType, "Can't iterate over object type '%s'.",
                      kindName(container.kind));
        goto failed;
    }
    // A null container or an exhausted one ends the loop by taking the jump.
    drop(container);
    ip += jumpOffset(word);
    MOSSY_NEXT();
}

label_OP_CALL:
label_OP_FCALL : {
    if (--budget == 0)
        goto watchdog;
    const int argCount = static_cast<int>(operandA(word));
    // FCALL wants the call's result; CALL does not.
    const bool wanted = (word & kOpcodeMask) == OP_FCALL;
    const Value callee = *--sp;
    if (callee.kind == kClosure) {
        // The caller's ip and this are saved in its frame, where the return finds them to resume.
        frame->ip = ip;
        frame->savedThis = self;
        frame->hasSavedThis = true;
        Table* const called = method;
        // A method call runs with the table it was indexed from as this; a plain call uses the
        // this that the closure captured.
        Table* callThis = called ? called : callee.closure->thisTable;
        method = nullptr;
        // enterClosure takes the arguments from the thread's own stack, so the stored depth must
        // be current.
        m_sp = static_cast<int>(sp - base);
        code = enterClosure(callThis, callee.closure, argCount, wanted);
        drop(callee);
        if constexpr (Counting) {
            if (called)
                called->releaseRef();
        }
        if (code) {
            frame->hasSavedThis = false;
            goto failed;
        }
        // The stack may have changed, so sp is reloaded; at enter the callee's registers are
        // loaded.
        sp = base + m_sp;
        goto enter;
    }
    if (callee.kind == kNative) {
        if constexpr (Counting) {
            if (method)
                method->releaseRef();
        }
        method = nullptr;
        const std::vector<bool>& targets = frame->proto->jumpTargets;
        const size_t callAt = static_cast<size_t>(ip - 1 - frame->proto->code.data());
        // The call site is rewritten only when nothing jumps straight to the call, since the
        // native form pops no callee. callAt > 0 makes sure ip[-2] exists. The rewrite is in the
        // shared prototype code, so every later run of this site uses the native directly.
        if (callAt > 0 && (ip[-2] & kOpcodeMask) == OP_PUSH_VAR && !targets[callAt]) {
            // Bind this call site to the native: the name is not looked up again.
            uint32_t* site = frame->proto->code.data() + callAt;
            site[-1] = OP_NOP;
            // The native index goes in the jump field and the argument count in operand A.
            // Decoding reads the index back as its low 16 bits.
            site[0] = (wanted ? OP_FCALL_NATIVE : OP_CALL_NATIVE) |
                      (static_cast<uint32_t>(callee.i) << kJumpShift) |
                      (static_cast<uint32_t>(argCount) << kOperandAShift);
        }
        syncState(frame, ip, sp);
        code = callNative(callee.i, argCount, wanted);
        goto afterNative;
    }
    // The callee goes back on the stack before failing.
    ++sp;
    code =
        failAt(frame, ip, sp, kErrorGeneric, "Calling function on non-function '%s'", kindName(callee.kind));
    goto failed;
}

label_OP_CALL_NATIVE:
label_OP_FCALL_NATIVE:
    if constexpr (Counting) {
        if (method)
            method->releaseRef();
    }
    method = nullptr;
    syncState(frame, ip, sp);
    code = callNative(static_cast<int32_t>((word >> kJumpShift) & 0xFFFF), static_cast<int>(operandA(word)),
                      (word & kOpcodeMask) == OP_FCALL_NATIVE);
afterNative:
    // The native changed the stack through the thread, so sp is reloaded from the stored depth.
    sp = base + m_sp;
    if (code < 0)
        goto failed;
    if (vm->errorCode()) {
        code = vm->errorCode();
        goto failed;
    }
    // A native suspended the thread. This is saved so that resuming restores it, and the loop
    // returns.
    if (m_state == ThreadState::Suspended) {
        frame->savedThis = self;
        frame->hasSavedThis = true;
        return stateCode(ThreadState::Suspended);
    }
    MOSSY_NEXT();

label_OP_POP:
    for (uint32_t n = operandA(word); n; --n)
        drop(*--sp);
    MOSSY_NEXT();

label_OP_STORE_LOCAL : {
    Value& slot = locals[operandA(word)];
    const Value old = slot;
    // The stack's hold moves into the slot. The old value is released only after the slot no
    // longer refers to it.
    slot = *--sp;
    drop(old);
    MOSSY_NEXT();
}

label_OP_STORE_UPVAR : {
    FunctionClosure* owner = frameUp(frame, operandB(word));
    if (!owner || static_cast<int32_t>(operandA(word)) >= owner->localCount) {
        code = failAt(frame, ip, sp, kErrorBadCall, "Bad upvalue reference.");
        goto failed;
    }
    Value& slot = owner->locals[operandA(word)];
    const Value old = slot;
    slot = *--sp;
    drop(old);
    MOSSY_NEXT();
}

label_OP_STORE_ROOT:
    // set retains its own copy, so the stack copy is released afterwards. On failure the value is
    // left on the stack.
    if (const Growth growth = vm->rootTable()->set(k[operandA(word)].string, sp[-1]);
        growth != Growth::Done) {
        syncState(frame, ip, sp);
        code = reportGrowth(growth, kTableTooLarge);
        goto failed;
    }
    drop(*--sp);
    MOSSY_NEXT();

label_OP_STORE_VAR : {
    String* name = k[operandA(word)].string;
    Value* slot = self ? self->lookupWithoutDelegates(name) : nullptr;
    if (!slot) {
        code = failAt(frame, ip, sp, kErrorGeneric, "Undefinded variable: %s", name->text());
        goto failed;
    }
    const Value old = *slot;
    *slot = *--sp;
    drop(old);
    MOSSY_NEXT();
}

label_OP_STORE_INDEXED : {
    // Mode 2 deletes the key and pops only the key and the container. Mode 1, the <- form, creates
    // a missing key. Any other mode only replaces an existing one. Modes other than 2 also pop the
    // value at sp[-3].
    const uint32_t mode = operandA(word);
    const Value key = sp[-1];
    const Value container = sp[-2];
    const int popped = mode == 2 ? 2 : 3;
    if (container.kind == kTable) {
        if (key.kind != kString) {
            code = failAt(frame, ip, sp, kErrorType, "Indexing table with non-string.");
            goto failed;
        }
        if (mode == 2) {
            container.table->remove(key.string);
        } else if (const int replaced = container.table->replace(key.string, sp[-3], mode == 1);
                   replaced < 0) {
            syncState(frame, ip, sp);
            // -1 means the key was missing and not created; -2 means creating it was refused.
            code = replaced == -1 ? reportError(kErrorGeneric, "Can't find index %s.", key.string->text())
                                  : reportGrowth(Growth::TooLarge, kTableTooLarge);
            goto failed;
        }
    } else if (container.kind == kArray) {
        if (mode == 1) {
            code = failAt(frame, ip, sp, kErrorType, "Can't use <- on arrays.");
            goto failed;
        }
        if (!key.isNumber()) {
            code = failAt(frame, ip, sp, kErrorType, "Indexing array with non-numeric value.");
            goto failed;
        }
        if (mode == 2 ? !container.array->removeAt(key.asInt())
                      : !container.array->set(key.asInt(), sp[-3])) {
            code = failAt(frame, ip, sp, kErrorGeneric, "Index %d out of range.", key.asInt());
            goto failed;
        }
    } else {
        code = failAt(frame, ip, sp, kErrorType, "Indexing non-indexable object.");
        goto failed;
    }
    for (int n = popped; n; --n)
        drop(*--sp);
    MOSSY_NEXT();
}

label_OP_SET_LOCAL : {
    // Operand B is the local and operand A is the constant stored into it.
    Value& slot = locals[operandB(word)];
    const Value old = slot;
    slot = k[operandA(word)];
    hold(slot);
    drop(old);
    MOSSY_NEXT();
}

label_OP_MATH_REF:
label_OP_INC_REF:
label_OP_DEC_REF : {
    // With operand A set to kOnStack, the operand lies below the reference on the stack and is
    // popped with it. Otherwise operand A indexes a constant. For MATH_REF, operand B holds the
    // operator character.
    const uint32_t a = operandA(word);
    const Value ref = sp[-1];
    const Value operand = a == static_cast<uint32_t>(kOnStack) ? sp[-2] : k[a];
    const int popped = a == static_cast<uint32_t>(kOnStack) ? 2 : 1;
    if (ref.kind != kRef) {
        code = failAt(frame, ip, sp, kErrorType, "Assigning through a non-reference.");
        goto failed;
    }
    Value& target = *ref.ref;
    const uint32_t op = word & kOpcodeMask;
    const char character = op == OP_MATH_REF  ? static_cast<char>(operandB(word))
                           : op == OP_INC_REF ? '+'
                                              : '-';
    // Int + and - are done inline with wrapping unsigned arithmetic. Every other case goes through
    // compoundOperation.
    if (target.kind == kInt && operand.kind == kInt && (character == '+' || character == '-')) {
        const uint32_t amount = static_cast<uint32_t>(operand.i);
        target.bits = character == '+' ? static_cast<uint32_t>(target.i) + amount
                                       : static_cast<uint32_t>(target.i) - amount;
    } else {
        syncState(frame, ip, sp);
        code = compoundOperation(*this, character, target, operand);
        if (code)
            goto failed;
    }
    sp -= popped;
    if (popped == 2)
        drop(operand);
    if (word & kPushResultFlag) {
        // A statement drops the new value at once: skip the push and the pop.
        if (*ip == (OP_POP | (1u << kOperandAShift))) {
            ++ip;
        } else {
            *sp = target;
            hold(*sp++);
        }
    }
    // Only now may the element's container go: the target lives in it.
    if (m_refOwner.kind) {
        // The container of an indexed reference is released only after the write is done.
        drop(m_refOwner);
        m_refOwner = Value();
    }
    MOSSY_NEXT();
}

label_OP_ADD_LOCAL : {
    // Operand B is the local and operand A is the constant added to it.
    Value& slot = locals[operandB(word)];
    const Value& amount = k[operandA(word)];
    if (slot.kind == kInt && amount.kind == kInt) {
        slot.bits = static_cast<uint32_t>(slot.i) + static_cast<uint32_t>(amount.i);
        MOSSY_NEXT();
    }
    syncState(frame, ip, sp);
    code = compoundOperation(*this, '+', slot, amount);
    if (code)
        goto failed;
    MOSSY_NEXT();
}

label_OP_JUMP:
    if (--budget == 0)
        goto watchdog;
    // Offsets count from the word after the jump.
    ip += jumpOffset(word);
    MOSSY_NEXT();

label_OP_JUMP_TRUE:
    if (--budget == 0)
        goto watchdog;
    --sp;
    drop(*sp);
    if (isTrue(*sp)) {
        ip += jumpOffset(word);
    }
    MOSSY_NEXT();

label_OP_JUMP_FALSE:
    if (--budget == 0)
        goto watchdog;
    --sp;
    drop(*sp);
    if (!isTrue(*sp)) {
        ip += jumpOffset(word);
    }
    MOSSY_NEXT();

label_OP_JUMP_TOPTRUE:
    // These forms leave the tested value on the stack for the code that follows.
    if (isTrue(sp[-1]))
        ip += jumpOffset(word);
    MOSSY_NEXT();

label_OP_JUMP_TOPFALSE:
    if (!isTrue(sp[-1]))
        ip += jumpOffset(word);
    MOSSY_NEXT();

label_OP_TERNARY : {
    const bool truth = isTrue(sp[-1]);
    drop(sp[-1]);
    // The pushed int is the chosen operand minus kTernaryBias.
    sp[-1] = Value::makeInt(static_cast<int32_t>(truth ? operandA(word) : operandB(word)) - kTernaryBias);
    MOSSY_NEXT();
}

label_OP_NEW_TABLE:
    // Operand 0 starts a table literal: the new table's parent is the current this, and it becomes
    // this while its slots are set. A nonzero operand ends one, and this goes back to the parent
    // of the table on top.
    if (operandA(word) == 0) {
        Table* table = Table::tryMake(self ? self : frame->thisTable);
        if (!table) [[unlikely]] {
            syncState(frame, ip, sp);
            code = reportGrowth(Growth::OutOfMemory, kTableTooLarge);
            goto failed;
        }
        *sp = Value::makeObject(kTable, table);
        hold(*sp++);
        self = table;
    } else if (sp[-1].kind == kTable) {
        self = sp[-1].table->parent();
    }
    MOSSY_NEXT();

label_OP_NEW_ARRAY : {
    // The elements are moved from the stack into the array without retaining, so their holds pass
    // to the array. The lowest stack value becomes element 0.
    const int32_t count = k[operandA(word)].asInt();
    Array* array = Array::tryMake(count);
    if (!array) [[unlikely]] {
        syncState(frame, ip, sp);
        code = reportGrowth(Growth::OutOfMemory, kTableTooLarge);
        goto failed;
    }
    sp -= count;
    std::copy(sp, sp + count, array->data());
    *sp = Value::makeObject(kArray, array);
    hold(*sp++);
    MOSSY_NEXT();
}

label_OP_NEW_SLOT : {
    const bool keyOnStack = operandA(word) == static_cast<uint32_t>(kOnStack);
    // With the key on the stack, the order from the bottom is value, table, key. With a constant
    // key it is table, then value. The table is popped in both cases.
    const Value key = keyOnStack ? sp[-1] : k[operandA(word)];
    const Value table = keyOnStack ? sp[-2] : sp[-2];
    const Value value = keyOnStack ? sp[-3] : sp[-1];
    if (table.kind != kTable) {
        code = failAt(frame, ip, sp, kErrorType, "Adding index non-indexable object.");
        goto failed;
    }
    if (key.kind != kString) {
        code = failAt(frame, ip, sp, kErrorKeyNotString, "Indexing table with non-string.");
        goto failed;
    }
    if (const Growth growth = table.table->set(key.string, value); growth != Growth::Done) {
        syncState(frame, ip, sp);
        code = reportGrowth(growth, kTableTooLarge);
        goto failed;
    }
    const int popped = keyOnStack ? 3 : 2;
    for (int n = popped; n; --n)
        drop(*--sp);
    MOSSY_NEXT();
}

label_OP_NEW_THIS_SLOT:
label_OP_DELETE_SLOT : {
    // Operand A set to 1 targets the root table; otherwise the target is this.
    Table* target = operandA(word) == 1 ? vm->rootTable() : self;
    const bool adding = (word & kOpcodeMask) == OP_NEW_THIS_SLOT;
    const Value key = sp[-1];
    if (!target) {
        code = failAt(frame, ip, sp, kErrorBadCall, "Missing this table.");
        goto failed;
    }
    if (key.kind != kString) {
        code = failAt(frame, ip, sp, kErrorKeyNotString, "Indexing table with non-string.");
        goto failed;
    }
    if (adding) {
        if (const Growth growth = target->set(key.string, sp[-2]); growth != Growth::Done) {
            syncState(frame, ip, sp);
            code = reportGrowth(growth, kTableTooLarge);
            goto failed;
        }
    } else
        target->remove(key.string);
    for (int n = adding ? 2 : 1; n; --n)
        drop(*--sp);
    MOSSY_NEXT();
}

label_OP_RETURN : {
    if (word & kReturnClearsFlag) [[unlikely]]
        sp = clearBelowResults<Counting>(base + frame->stackBase, sp, static_cast<int>(operandA(word)));
    // r is the number of results wanted minus the number given. For example, when a result is
    // wanted and none is given, r is 1 and null is pushed; when a result is given and not wanted,
    // it is dropped.
    const int r = static_cast<int>(frame->resultWanted) - static_cast<int>(operandA(word));
    if (r < 0)
        drop(*--sp);
    else if (r > 0)
        *sp++ = Value();
    m_sp = static_cast<int>(sp - base);
    leaveFrame();
    if (m_frameCount <= stopDepth) {
        // With no frames left, the thread is finished rather than just returned to stopDepth.
        if (m_frameCount == 0)
            m_state = ThreadState::Finished;
        return stateCode(ThreadState::Returned);
    }
    goto enter;
}

label_OP_LAND:
label_OP_LOR:
label_OP_CALLINDEXED:
label_OP_CLONE:
label_OP_LAST:
label_OP_LABEL:
// The named labels above are opcodes that this loop does not run, so they report as unknown.
op_unknown : {
    const uint32_t op = word & kOpcodeMask;
    if (op < kOpcodeInfo.size())
        code = failAt(frame, ip, sp, kErrorGeneric, "Unknown opcode: %d (%s)", static_cast<int>(op),
                      kOpcodeInfo[op].name.data());
    else
        code = failAt(frame, ip, sp, kErrorGeneric, "Unknown opcode: %d", static_cast<int>(op));
    goto failed;
}

fused_local_const:
fused_local_local : {
    // Operand A of this word is the left local; ip[0] is the second push and ip[1] is the
    // operator. On success one int is pushed and both of those words are skipped.
    const Value& left = locals[operandA(word)];
    const Value& right =
        (word & kOpcodeMask) == kFusedLocalConst ? k[operandA(ip[0])] : locals[operandA(ip[0])];
    int32_t number;
    if (left.kind == kInt && right.kind == kInt &&
        intOperation(ip[1] & kOpcodeMask, left.i, right.i, number)) {
        *sp++ = Value::makeInt(number);
        ip += 2;
        MOSSY_NEXT();
    }
    goto unfused;
}

fused_const:
fused_local : {
    const Value& right = (word & kOpcodeMask) == kFusedConst ? k[operandA(word)] : locals[operandA(word)];
    int32_t number;
    // The stack top is the left operand and is replaced in place; only the operator word is
    // skipped.
    if (sp[-1].kind == kInt && right.kind == kInt &&
        intOperation(ip[0] & kOpcodeMask, sp[-1].i, right.i, number)) {
        sp[-1].bits = static_cast<uint32_t>(number);
        ip += 1;
        MOSSY_NEXT();
    }
    goto unfused;
}

fused_local_const_jump:
fused_local_local_jump : {
    // Counts the group's jump against the budget before anything runs, as a plain jump would.
    if (--budget == 0)
        goto watchdog;
    const Value& left = locals[operandA(word)];
    const Value& right =
        (word & kOpcodeMask) == kFusedLocalConstJump ? k[operandA(ip[0])] : locals[operandA(ip[0])];
    int32_t truth;
    if (left.kind == kInt && right.kind == kInt &&
        intOperation(ip[1] & kOpcodeMask, left.i, right.i, truth)) {
        const uint32_t jump = ip[2];
        if ((truth != 0) == ((jump & kOpcodeMask) == OP_JUMP_TRUE)) {
            // The jump word is ip[2], and its offset counts from the word after it, hence 3 plus
            // the offset.
            ip += 3 + jumpOffset(jump);
        } else {
            ip += 3;
        }
        MOSSY_NEXT();
    }
    goto unfused;
}

fused_increment : {
    // ip[0] is the ADD_LOCAL, and on success it and the POP are skipped. The push of the local
    // never happens, so the fused word's own operand is not read.
    const uint32_t add = ip[0];
    Value& slot = locals[operandB(add)];
    const Value& amount = k[operandA(add)];
    if (slot.kind == kInt && amount.kind == kInt) {
        slot.bits = static_cast<uint32_t>(slot.i) + static_cast<uint32_t>(amount.i);
        ip += 2;
        MOSSY_NEXT();
    }
    goto unfused;
}

unfused:
    // Not two ints: the group's first instruction runs the plain way.
    word = (word & ~kOpcodeMask) | plainOpOf(word & kOpcodeMask);
    MOSSY_AGAIN();

watchdog:
    // Checked at the start of every jump and call, before it has any
    // effect: when time is left, the same instruction runs again.
    budget = kWatchdogInstructions;
    // The first time the budget runs out, only the start time is read. Each later time, the
    // elapsed time is compared with the machine's limit.
    if (started == 0)
        started = wallSeconds();
    else if (wallSeconds() - started > vm->watchdogSeconds()) {
        code = failAt(frame, ip, sp, kErrorGeneric, "Possible infinate loop.");
        goto failed;
    }
    MOSSY_AGAIN();

failed:
    syncState(frame, ip, sp);
    // A failure that came with a non-negative code is returned as kErrorBadCall.
    if (code >= 0)
        code = kErrorBadCall;
    return code;
}

#undef MOSSY_NEXT
#undef MOSSY_AGAIN

// Both counting modes are instantiated here, because the template is defined only in this file.
template int Thread::execute<true>(int);
template int Thread::execute<false>(int);

} // namespace Mossy
