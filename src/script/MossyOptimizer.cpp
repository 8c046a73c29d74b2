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

bool isLabel(const Opcode& node) { return node.code() == OP_LABEL; }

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
        if (name.size() >= sizeof tail) {
            std::memcpy(&tail, name.data() + name.size() - sizeof tail, sizeof tail);
        } else {
            for (const char c : name)
                tail = tail << 8 | static_cast<unsigned char>(c);
        }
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

// Looks up the label every instruction names once, so the passes and the
// resolution after them go by ordinal instead of searching names again.
void bindTargets(OpcodeList& code)
{
    const LabelMap labels(code);
    for (Opcode& node : code) {
        if (namesLabel(node.code()))
            node.target = labels.find(node.comment);
    }
}

// Every jump takes the final target of a chain of labels each directly
// followed by an OP_JUMP. A chain that comes back to a label it passed is
// a loop of jumps; the jump keeps the last target before the repeat.
void threadJumps(OpcodeList& code)
{
    const std::vector<size_t> positions = labelPositions(code);
    // The jump right after the label a jump goes to, if there is one.
    const auto chained = [&](int target) -> const Opcode* {
        if (target < 0)
            return nullptr;
        const size_t next = positions[static_cast<size_t>(target)] + 1;
        return next < code.size() && code[next].code() == OP_JUMP ? &code[next] : nullptr;
    };
    std::vector<int> visited;
    for (Opcode& node : code) {
        if (!isJump(node.code()) || !chained(node.target))
            continue;
        // Chains are short: a list of the labels passed is enough.
        visited.assign(1, node.target);
        for (const Opcode* next = chained(node.target);
             next && std::find(visited.begin(), visited.end(), next->target) == visited.end();
             next = chained(node.target)) {
            node.comment = next->comment;
            node.target = next->target;
            visited.push_back(node.target);
        }
    }
}

// Removes OP_JUMPs to the label right behind them until there are none.
// Numbers are not renewed within a round: a removal shifts the jump and its
// label alike.
void removeJumpsToNext(OpcodeList& code)
{
    for (bool removed = true; removed;) {
        const std::vector<int> labelIndices = numberNodes(code);
        // Removing one such jump never makes another one stop qualifying, so
        // a round removes all it finds; the next round catches jumps that
        // only now sit right before their label.
        removed = std::erase_if(code, [&](const Opcode& node) {
                      return node.code() == OP_JUMP && node.target >= 0 &&
                             labelIndices[static_cast<size_t>(node.target)] == node.index;
                  }) > 0;
    }
}

// An OP_UNOT right before a conditional jump turns into the opposite jump.
bool foldNegation(Opcode& negation, const Opcode& jump)
{
    if (negation.code() != OP_UNOT || (jump.code() != OP_JUMP_FALSE && jump.code() != OP_JUMP_TRUE))
        return false;
    negation = jump;
    negation.word = jump.code() == OP_JUMP_FALSE ? OP_JUMP_TRUE : OP_JUMP_FALSE;
    return true;
}

// Folds node into the previous instruction by the first rule of the
// selected passes that applies; the previous one then stands for both.
//
// The rules' first instructions (OP_PUSH_CONST, OP_PUSH_LOCALREF, OP_UNOT)
// are never a rule's second one nor the result of a fold, so trying every
// rule at each step of one sweep gives what one sweep per pass gave: no
// fold can enable or prevent a fold of another rule.
bool foldPair(Opcode& previous, const Opcode& node, int flags)
{
    const uint32_t first = previous.code();
    const uint32_t second = node.code();
    if ((flags & kConstantKeys) && first == OP_PUSH_CONST && second == OP_INDEX) {
        // The OP_INDEX survives, so the constant is folded into it.
        const int key = previous.a;
        previous = node;
        previous.a = key;
        previous.word |= kConstKeyFlag;
        return true;
    }
    if ((flags & kSetLocal) && first == OP_PUSH_CONST && second == OP_STORE_LOCAL) {
        previous.word = OP_SET_LOCAL;
        previous.b = node.a;
        previous.comment = node.comment;
        return true;
    }
    if ((flags & kAddLocal) && first == OP_PUSH_LOCALREF && node.word == OP_INC_REF) {
        previous.word = OP_ADD_LOCAL;
        previous.b = previous.a;
        previous.a = node.a;
        return true;
    }
    return (flags & kNotJump) && foldNegation(previous, node);
}

// One sweep over the list folding neighbours; dropped nodes are closed up as
// the sweep goes, so it stays linear.
void foldNeighbours(OpcodeList& code, int flags)
{
    size_t kept = 0;
    for (size_t i = 0; i < code.size(); ++i) {
        if (kept > 0 && foldPair(code[kept - 1], code[i], flags)) {
            // The jump a negation became may follow another negation: a run
            // of them folds from the jump backwards.
            while ((flags & kNotJump) && kept > 1 && foldNegation(code[kept - 2], code[kept - 1]))
                --kept;
            continue;
        }
        if (kept != i)
            code[kept] = code[i];
        ++kept;
    }
    code.erase(code.begin() + static_cast<std::ptrdiff_t>(kept), code.end());
}

// How the writer treats each value of the code field: the checks are
// decided once per code instead of once per instruction.
enum class Writing : uint8_t { Skipped, Refused, Bare, TwoOperands, PopCount, OperandA, WordAlone };

constexpr Writing writingOf(uint32_t code)
{
    if (code == OP_LABEL || code == OP_REMOVED)
        return Writing::Skipped;
    if (code >= kOpcodeInfo.size() || code == OP_CALLINDEXED || code == OP_CALL_NATIVE ||
        code == OP_FCALL_NATIVE || code == OP_LAST)
        return Writing::Refused;
    const OperandForm form = kOpcodeInfo[code].form;
    if (form == OperandForm::Bare || code == OP_CLONE)
        return Writing::Bare;
    if (form == OperandForm::SlotLevel || form == OperandForm::ConstSlot || form == OperandForm::Ternary)
        return Writing::TwoOperands;
    if (code == OP_POP)
        return Writing::PopCount;
    if (form != OperandForm::Word && !isJump(code))
        return Writing::OperandA;
    return Writing::WordAlone;
}

constexpr auto kWriting = [] {
    std::array<Writing, kOpcodeMask + 1> writing{};
    for (uint32_t code = 0; code <= kOpcodeMask; ++code)
        writing[code] = writingOf(code);
    return writing;
}();

uint32_t operandA(int a) { return static_cast<uint32_t>(a) << kOperandAShift; }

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
        bindTargets(code);
        threadJumps(code);
        removeJumpsToNext(code);
    }
    if (flags & (kConstantKeys | kSetLocal | kAddLocal | kNotJump))
        foldNeighbours(code, flags);
}

void resolveLabels(Compiler& compiler, OpcodeList& code)
{
    // The jump passes have looked the labels up already, unless they did
    // not run.
    if (std::any_of(code.begin(), code.end(),
                    [](const Opcode& node) { return namesLabel(node.code()) && node.target < 0; }))
        bindTargets(code);
    const std::vector<int> labelIndices = numberNodes(code);
    for (Opcode& node : code) {
        if (!namesLabel(node.code()))
            continue;
        if (node.target < 0)
            compiler.failAt(node.line, "Can't find label " + std::string(node.comment));
        const int target = labelIndices[static_cast<size_t>(node.target)];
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
        const uint32_t op = node.code();
        uint32_t word = node.word;
        switch (kWriting[op]) {
        case Writing::Skipped: continue;
        case Writing::Refused:
            compiler.failAt(node.line, formatText("Writing unkown OPCODE: %d", static_cast<int>(op)));
        case Writing::Bare: word = op; break;
        case Writing::TwoOperands:
            word |= (static_cast<uint32_t>(node.b) | static_cast<uint32_t>(node.a) << 8) << kOperandBShift;
            break;
        case Writing::PopCount: word |= operandA(node.a == 0 ? 1 : node.a); break;
        case Writing::OperandA: word |= operandA(node.a); break;
        case Writing::WordAlone: break;
        }
        encoded.words.push_back(word);
    }
    return encoded;
}

} // namespace Mossy
