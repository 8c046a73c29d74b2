// Peephole passes over the instruction list, label resolution and the
// writer of instruction words. Passes rewrite neighbouring nodes only, so a
// label between two instructions always blocks a rewrite: something may
// jump between them.
#include "script/MossyOptimizer.h"

#include "script/MossyCompiler.h"

#include "core/GGFormat.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace Mossy {

namespace {

struct FlagLetter {
    char letter;
    int flag;
};

constexpr std::array kFlagLetters = {
    FlagLetter{'j', kJumpThreading}, FlagLetter{'s', kSetLocal},     FlagLetter{'i', kAddLocal},
    FlagLetter{'n', kNotJump},       FlagLetter{'c', kConstantKeys},
};

using ListNode = OpcodeList::iterator;

bool isLabel(const Opcode& node)
{
    return node.code() == OP_LABEL;
}

bool isPlaced(const Opcode& node)
{
    return node.code() != OP_LABEL && node.code() != OP_REMOVED;
}

// Label names to the first label of that name in list order. The keys view
// the labels' own names; no pass removes a label.
using LabelMap = std::unordered_map<std::string_view, ListNode>;

LabelMap labelsByName(OpcodeList& code)
{
    LabelMap labels;
    // Sized up front: a large function has thousands of labels.
    labels.reserve(static_cast<size_t>(std::count_if(code.begin(), code.end(), isLabel)));
    for (ListNode node = code.begin(); node != code.end(); ++node) {
        if (isLabel(*node))
            labels.try_emplace(node->comment, node);
    }
    return labels;
}

void numberNodes(OpcodeList& code)
{
    int count = 0;
    for (Opcode& node : code) {
        if (isLabel(node))
            node.index = count;
        else if (node.code() != OP_REMOVED)
            node.index = ++count;
    }
}

// The node after the given one, or end.
ListNode following(OpcodeList& code, ListNode node)
{
    return node == code.end() ? node : std::next(node);
}

// Every jump takes the final target of a chain of labels each directly
// followed by an OP_JUMP. A chain that comes back to a label it passed is
// a loop of jumps; the jump keeps the last target before the repeat.
void threadJumps(OpcodeList& code, const LabelMap& labels)
{
    // The label a jump goes to when that label is directly followed by an OP_JUMP.
    const auto chained = [&](std::string_view target) -> const Opcode* {
        const auto label = labels.find(target);
        if (label == labels.end())
            return nullptr;
        const ListNode next = following(code, label->second);
        return next != code.end() && next->code() == OP_JUMP ? &*next : nullptr;
    };
    for (Opcode& node : code) {
        if (!isJump(node.code()) || !chained(node.comment))
            continue;
        std::unordered_set<std::string_view> visited{node.comment};
        for (const Opcode* next = chained(node.comment); next && !visited.contains(next->comment);
             next = chained(node.comment)) {
            node.comment = next->comment;
            visited.insert(node.comment);
        }
    }
}

// Removes OP_JUMPs to the label right behind them until there are none.
// Numbers are not renewed within a round: a removal shifts the jump and its
// label alike.
void removeJumpsToNext(OpcodeList& code, const LabelMap& labels)
{
    for (bool removed = true; removed;) {
        removed = false;
        numberNodes(code);
        // Removing one such jump never makes another one stop qualifying, so
        // a round removes all it finds; the next round catches jumps that
        // only now sit right before their label.
        for (ListNode node = code.begin(); node != code.end();) {
            const auto label = node->code() == OP_JUMP ? labels.find(node->comment) : labels.end();
            if (label != labels.end() && label->second->index == node->index) {
                node = code.erase(node);
                removed = true;
            } else {
                ++node;
            }
        }
    }
}

// Calls rewrite(first, second) on each pair of neighbouring nodes whose
// codes match; rewrite returns true when it merged second into first.
template<typename Rewrite>
bool rewritePairs(OpcodeList& code, uint32_t firstCode, Rewrite rewrite)
{
    bool changed = false;
    for (ListNode node = code.begin(); node != code.end(); ++node) {
        if (node->code() != firstCode)
            continue;
        const ListNode next = std::next(node);
        if (next == code.end())
            break;
        if (rewrite(*node, *next)) {
            code.erase(next);
            changed = true;
        }
    }
    return changed;
}

void constantKeys(OpcodeList& code)
{
    // The OP_INDEX survives, so the constant is folded into the node after it.
    for (ListNode node = code.begin(); node != code.end();) {
        const ListNode next = std::next(node);
        if (node->code() == OP_PUSH_CONST && next != code.end() && next->code() == OP_INDEX) {
            next->a = node->a;
            next->word |= kConstKeyFlag;
            node = code.erase(node);
        } else {
            ++node;
        }
    }
}

void setLocals(OpcodeList& code)
{
    rewritePairs(code, OP_PUSH_CONST, [](Opcode& push, const Opcode& store) {
        if (store.code() != OP_STORE_LOCAL)
            return false;
        push.word = OP_SET_LOCAL;
        push.b = store.a;
        push.comment = store.comment;
        return true;
    });
}

void addLocals(OpcodeList& code)
{
    rewritePairs(code, OP_PUSH_LOCALREF, [](Opcode& reference, const Opcode& increment) {
        if (increment.word != OP_INC_REF)
            return false;
        reference.word = OP_ADD_LOCAL;
        reference.b = reference.a;
        reference.a = increment.a;
        return true;
    });
}

void notJumps(OpcodeList& code)
{
    for (bool changed = true; changed;) {
        changed = false;
        for (ListNode node = code.begin(); node != code.end();) {
            const ListNode next = std::next(node);
            const bool negates = node->code() == OP_UNOT && next != code.end() &&
                                 (next->code() == OP_JUMP_FALSE || next->code() == OP_JUMP_TRUE);
            if (!negates) {
                ++node;
                continue;
            }
            next->word = next->code() == OP_JUMP_FALSE ? OP_JUMP_TRUE : OP_JUMP_FALSE;
            node = code.erase(node);
            changed = true;
        }
    }
}

// Codes written as the bare code or as the word alone.
bool writtenBare(uint32_t code)
{
    return kOpcodeInfo[code].form == OperandForm::Bare || code == OP_CLONE;
}

bool twoOperands(uint32_t code)
{
    const OperandForm form = kOpcodeInfo[code].form;
    return form == OperandForm::SlotLevel || form == OperandForm::ConstSlot || form == OperandForm::Ternary;
}

bool writable(uint32_t code)
{
    return code < kOpcodeInfo.size() && code != OP_CALLINDEXED && code != OP_CALL_NATIVE &&
           code != OP_FCALL_NATIVE && code != OP_LAST;
}

uint32_t operandA(int a)
{
    return static_cast<uint32_t>(a) << kOperandAShift;
}

} // namespace

int optimizationFlags(std::string_view letters)
{
    int flags = 0;
    for (const char letter : letters) {
        if (letter == '0')
            flags = 0;
        else if (letter == '1' || letter == '*')
            flags = kAllOptimizations;
        for (const FlagLetter& entry : kFlagLetters) {
            if (entry.letter == letter)
                flags |= entry.flag;
        }
    }
    return flags;
}

void optimize(OpcodeList& code, int flags)
{
    if (flags & kJumpThreading) {
        // Both passes change only jumps, so one map of the labels serves
        // every round of them.
        const LabelMap labels = labelsByName(code);
        threadJumps(code, labels);
        removeJumpsToNext(code, labels);
    }
    if (flags & kConstantKeys)
        constantKeys(code);
    if (flags & kSetLocal)
        setLocals(code);
    if (flags & kAddLocal)
        addLocals(code);
    if (flags & kNotJump)
        notJumps(code);
}

void resolveLabels(Compiler& compiler, OpcodeList& code)
{
    numberNodes(code);
    const LabelMap labels = labelsByName(code);
    for (Opcode& node : code) {
        if (!namesLabel(node.code()))
            continue;
        const auto label = labels.find(node.comment);
        if (label == labels.end())
            compiler.failAt(node.line, "Can't find label " + std::string(node.comment));
        const uint32_t field = static_cast<uint32_t>(label->second->index - node.index + kJumpBias) & kJumpMask;
        node.word = (node.word & ~(kJumpMask << kJumpShift)) | (field << kJumpShift);
    }
}

EncodedCode encode(Compiler& compiler, const OpcodeList& code)
{
    EncodedCode encoded;
    bool inRun = false;
    LineEntry run;
    for (const Opcode& node : code) {
        const int position = static_cast<int>(encoded.words.size());
        if (!inRun || node.line != run.line) {
            if (inRun) {
                run.end = position;
                encoded.lines.push_back(run);
            }
            run = {.line = node.line, .first = position, .end = position};
            inRun = true;
        }
        if (!isPlaced(node))
            continue;
        const uint32_t op = node.code();
        if (!writable(op))
            compiler.failAt(node.line, formatText("Writing unkown OPCODE: %d", static_cast<int>(op)));
        uint32_t word = node.word;
        if (writtenBare(op))
            word = op;
        else if (twoOperands(op))
            word |= (static_cast<uint32_t>(node.b) | static_cast<uint32_t>(node.a) << 8) << kOperandBShift;
        else if (op == OP_POP)
            word |= operandA(node.a == 0 ? 1 : node.a);
        else if (kOpcodeInfo[op].form != OperandForm::Word && !isJump(op))
            word |= operandA(node.a);
        encoded.words.push_back(word);
    }
    return encoded;
}

} // namespace Mossy
