// Peephole passes over the instruction list, label resolution and the
// writer of instruction words. Passes rewrite neighbouring nodes only, so a
// label between two instructions always blocks a rewrite: something may
// jump between them.
#include "script/MossyOptimizer.h"

#include "script/MossyCompiler.h"

#include "core/GGFormat.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>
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

bool isLabel(const Opcode& node)
{
    return node.code() == OP_LABEL;
}

bool isPlaced(const Opcode& node)
{
    return node.code() != OP_LABEL && node.code() != OP_REMOVED;
}

// Label names to the ordinal of the first label of that name, the k-th label
// of the list being label k. No pass removes or reorders a label, so an
// ordinal stays right while instructions around the labels go.
//
// A large function has thousands of labels and every jump is looked up, so
// this is one flat table probed in place. Generated names differ in their
// last digits, which is what the hash reads; a jump and its label usually
// view the same text, so most matches need no comparison of the bytes.
class LabelMap {
public:
    explicit LabelMap(const OpcodeList& code)
    {
        const auto count = static_cast<size_t>(std::count_if(code.begin(), code.end(), isLabel));
        size_t size = 16;
        while (size < 2 * count)
            size *= 2;
        m_slots.resize(size);
        m_mask = size - 1;
        int ordinal = 0;
        for (const Opcode& node : code) {
            if (!isLabel(node))
                continue;
            Slot& slot = m_slots[probe(node.comment)];
            if (slot.ordinal < 0)
                slot = {.name = node.comment, .ordinal = ordinal};
            ++ordinal;
        }
    }

    // The ordinal of the first label of that name, or -1.
    int find(std::string_view name) const { return m_slots[probe(name)].ordinal; }

private:
    struct Slot {
        std::string_view name;
        int ordinal = -1;
    };

    static size_t hash(std::string_view name)
    {
        uint64_t tail = 0;
        const size_t taken = std::min<size_t>(name.size(), sizeof tail);
        if (taken > 0)
            std::memcpy(&tail, name.data() + name.size() - taken, taken);
        return static_cast<size_t>(((tail ^ name.size()) * 0x9E3779B97F4A7C15ull) >> 32);
    }

    // The slot holding the name, or the empty slot where it would go.
    size_t probe(std::string_view name) const
    {
        size_t at = hash(name) & m_mask;
        for (;;) {
            const Slot& slot = m_slots[at];
            if (slot.ordinal < 0 ||
                (slot.name.size() == name.size() && (slot.name.data() == name.data() || slot.name == name)))
                return at;
            at = (at + 1) & m_mask;
        }
    }

    std::vector<Slot> m_slots;
    size_t m_mask = 0;
};

// Where each label sits now, by ordinal.
std::vector<size_t> labelPositions(const OpcodeList& code)
{
    std::vector<size_t> positions;
    for (size_t i = 0; i < code.size(); ++i) {
        if (isLabel(code[i]))
            positions.push_back(i);
    }
    return positions;
}

// Gives every node its position in the written code and returns the
// position of each label, by ordinal.
std::vector<int> numberNodes(OpcodeList& code)
{
    std::vector<int> labelIndices;
    int count = 0;
    for (Opcode& node : code) {
        if (isLabel(node)) {
            node.index = count;
            labelIndices.push_back(count);
        } else if (node.code() != OP_REMOVED) {
            node.index = ++count;
        }
    }
    return labelIndices;
}

// Every jump takes the final target of a chain of labels each directly
// followed by an OP_JUMP. A chain that comes back to a label it passed is
// a loop of jumps; the jump keeps the last target before the repeat.
void threadJumps(OpcodeList& code, const LabelMap& labels)
{
    const std::vector<size_t> positions = labelPositions(code);
    // The jump right after the label a jump goes to, if there is one.
    const auto chained = [&](std::string_view target) -> const Opcode* {
        const int label = labels.find(target);
        if (label < 0)
            return nullptr;
        const size_t next = positions[static_cast<size_t>(label)] + 1;
        return next < code.size() && code[next].code() == OP_JUMP ? &code[next] : nullptr;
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
        const std::vector<int> labelIndices = numberNodes(code);
        // Removing one such jump never makes another one stop qualifying, so
        // a round removes all it finds; the next round catches jumps that
        // only now sit right before their label.
        removed = std::erase_if(code, [&](const Opcode& node) {
            const int label = node.code() == OP_JUMP ? labels.find(node.comment) : -1;
            return label >= 0 && labelIndices[static_cast<size_t>(label)] == node.index;
        }) > 0;
    }
}

// One sweep over the list: merge(previous, node) sees each node with the
// node kept before it and returns true when it folded the node into the
// previous one, which then stands for both. Dropped nodes are closed up as
// the sweep goes, so it stays linear. True when anything was merged.
template<typename Merge>
bool mergeNeighbours(OpcodeList& code, Merge merge)
{
    size_t kept = 0;
    bool merged = false;
    for (size_t i = 0; i < code.size(); ++i) {
        if (kept > 0 && merge(code[kept - 1], code[i])) {
            merged = true;
            continue;
        }
        if (kept != i)
            code[kept] = code[i];
        ++kept;
    }
    code.erase(code.begin() + static_cast<std::ptrdiff_t>(kept), code.end());
    return merged;
}

void constantKeys(OpcodeList& code)
{
    // The OP_INDEX survives, so the constant is folded into it.
    mergeNeighbours(code, [](Opcode& push, const Opcode& index) {
        if (push.code() != OP_PUSH_CONST || index.code() != OP_INDEX)
            return false;
        const int key = push.a;
        push = index;
        push.a = key;
        push.word |= kConstKeyFlag;
        return true;
    });
}

void setLocals(OpcodeList& code)
{
    mergeNeighbours(code, [](Opcode& push, const Opcode& store) {
        if (push.code() != OP_PUSH_CONST || store.code() != OP_STORE_LOCAL)
            return false;
        push.word = OP_SET_LOCAL;
        push.b = store.a;
        push.comment = store.comment;
        return true;
    });
}

void addLocals(OpcodeList& code)
{
    mergeNeighbours(code, [](Opcode& reference, const Opcode& increment) {
        if (reference.code() != OP_PUSH_LOCALREF || increment.word != OP_INC_REF)
            return false;
        reference.word = OP_ADD_LOCAL;
        reference.b = reference.a;
        reference.a = increment.a;
        return true;
    });
}

void notJumps(OpcodeList& code)
{
    // A round drops each OP_UNOT right before a conditional jump; a run of
    // them loses one per round.
    while (mergeNeighbours(code, [](Opcode& negation, const Opcode& jump) {
        if (negation.code() != OP_UNOT || (jump.code() != OP_JUMP_FALSE && jump.code() != OP_JUMP_TRUE))
            return false;
        negation = jump;
        negation.word = jump.code() == OP_JUMP_FALSE ? OP_JUMP_TRUE : OP_JUMP_FALSE;
        return true;
    })) {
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
        const LabelMap labels(code);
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
    const std::vector<int> labelIndices = numberNodes(code);
    const LabelMap labels(code);
    for (Opcode& node : code) {
        if (!namesLabel(node.code()))
            continue;
        const int label = labels.find(node.comment);
        if (label < 0)
            compiler.failAt(node.line, "Can't find label " + std::string(node.comment));
        const int target = labelIndices[static_cast<size_t>(label)];
        const uint32_t field = static_cast<uint32_t>(target - node.index + kJumpBias) & kJumpMask;
        node.word = (node.word & ~(kJumpMask << kJumpShift)) | (field << kJumpShift);
    }
}

EncodedCode encode(Compiler& compiler, const OpcodeList& code)
{
    EncodedCode encoded;
    encoded.words.reserve(code.size());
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
