// The code generator: one walk over a function's tree appending
// instructions. Loops keep their exit and continue labels on two stacks so
// break and continue jump to the innermost loop; names that were not known
// when their node was built are searched again here.
#include "script/MossyCodegen.h"

#include "script/MossyCompiler.h"
#include "script/MossyListing.h"
#include "script/MossyScope.h"
#include "script/MossyTokens.h"

#include "core/GGFormat.h"

#include <array>
#include <bit>
#include <string_view>
#include <utility>
#include <vector>

namespace Mossy {

namespace {

// Pairs a token with the instruction it compiles to; the three tables below are searched by token.
struct OperatorCode {
    int32_t token;
    Op code;
};

// Binary operators, used only when the node has a left operand; '-' is also in the prefix table,
// and which one applies depends on whether the left side is present.
constexpr std::array kBinaryOperators = {
    OperatorCode{'+', OP_ADD},      OperatorCode{'-', OP_SUB},          OperatorCode{'*', OP_MUL},
    OperatorCode{'/', OP_DIV},      OperatorCode{'%', OP_MOD},          OperatorCode{'&', OP_BAND},
    OperatorCode{'|', OP_BOR},      OperatorCode{TK_SHIFTL, OP_SHIFTL}, OperatorCode{TK_SHIFTR, OP_SHIFTR},
    OperatorCode{TK_EQEQ, OP_EQEQ}, OperatorCode{TK_NEQ, OP_NEQ},       OperatorCode{'<', OP_LT},
    OperatorCode{'>', OP_GT},       OperatorCode{TK_LEQ, OP_LEQ},       OperatorCode{TK_GEQ, OP_GEQ},
    OperatorCode{TK_IN, OP_IN},
};

constexpr std::array kPrefixOperators = {
    OperatorCode{'!', OP_UNOT},
    OperatorCode{'-', OP_UMINUS},
    OperatorCode{'~', OP_UONECOMP},
};

// op= tokens and the operator character OP_MATH_REF carries.
struct AssignOperator {
    int32_t token;
    char character;
};

// Each op= token maps to the character placed in the OP_MATH_REF word and its b operand.
constexpr std::array kAssignOperators = {
    AssignOperator{TK_PLUSEQ, '+'}, AssignOperator{TK_MINUSEQ, '-'}, AssignOperator{TK_MULEQ, '*'},
    AssignOperator{TK_DIVEQ, '/'},  AssignOperator{TK_MODEQ, '%'},   AssignOperator{TK_ANDEQ, '&'},
    AssignOperator{TK_OREQ, '|'},
};

// Linear scan, which is enough for tables this short; it gives a pointer to the first entry whose
// token matches.
template <typename Table> const auto* findOperator(const Table& table, int32_t token)
{
    for (const auto& entry : table) {
        if (entry.token == token)
            return &entry;
    }
    // A null of the entry pointer type, so both returns deduce the same type for auto.
    return static_cast<decltype(&table[0])>(nullptr);
}

// Where a name lives at generation time; also the order of the
// instructions symbolAccess picks from.
enum class Place { Root, Local, Upvar, ByName };

// Slot and level mean something only for Local and Upvar; level counts how many functions outward
// the name was found.
struct NameTarget {
    Place place = Place::ByName;
    int slot = 0;
    int level = 0;
};

// Values search the enclosing functions too; references and stores only
// the own function.
enum class Search { OwnFunction, Enclosing };

// Equal constants share an entry of the function's table. A large function
// uses thousands of constants, so they are found by hash: open addressing
// over the indices of the table's entries, grown at half full.
class ConstantTable {
  public:
    // What a constant is compared by: a string's text, or a number's kind
    // and bits (floats are equal only when exactly equal).
    struct Key {
        // For strings only kind, text and hash are used; for numbers, kind, bits and hash.
        ConstKind kind;
        // A view, so the text it names must outlive any lookup made with the key.
        std::string_view text;
        uint32_t bits;
        uint32_t hash;
    };

    // Builds the key for a string literal or a name. The table keeps only each slot's hash and
    // index, so the text is read only while a lookup compares entries.
    static Key stringKey(std::string_view text)
    {
        // FNV-1a: names and literals are short.
        uint32_t hash = 2166136261u;
        for (const char c : text)
            hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
        return {.kind = ConstKind::String, .text = text, .bits = 0, .hash = hash};
    }

    // The kind goes into the high 32 bits above the value bits, and the product's high half is the
    // hash, so both kind and value affect it; Int 1 and Float bits 1 get different hashes.
    static Key numberKey(ConstKind kind, uint32_t bits)
    {
        const uint64_t mixed = (static_cast<uint64_t>(kind) << 32 | bits) * 0x9E3779B97F4A7C15ull;
        return {.kind = kind, .text = {}, .bits = bits, .hash = static_cast<uint32_t>(mixed >> 32)};
    }

    static Key keyOf(const ConstExpression& value)
    {
        if (value.kind == ConstKind::String)
            return stringKey(value.stringValue);
        // Floats are keyed by their raw bits, so 1.0f and the integer with the same bit pattern
        // differ only by kind.
        const uint32_t bits = value.kind == ConstKind::Float ? std::bit_cast<uint32_t>(value.floatValue)
                                                             : static_cast<uint32_t>(value.intValue);
        return numberKey(value.kind, bits);
    }

    // The index of the entry with that key, or -1.
    int find(const Key& key, const std::vector<const ConstExpression*>& entries) const
    {
        // Before the first add there are no slots, and every lookup misses.
        if (m_slots.empty())
            return -1;
        // Linear probing from the hash's home slot. The loop always ends, because add keeps the
        // table at most half full, so an empty slot is always reached.
        for (size_t at = key.hash & m_mask;; at = (at + 1) & m_mask) {
            const Slot& slot = m_slots[at];
            if (slot.index < 0)
                return -1;
            // The stored hash is compared first, so the full comparison runs only on likely
            // matches.
            if (slot.hash == key.hash && matches(*entries[static_cast<size_t>(slot.index)], key))
                return slot.index;
        }
    }

    // Records the entry at index under its key; the first entry of a key
    // stays the one found.
    void add(const Key& key, int index, const std::vector<const ConstExpression*>& entries)
    {
        // Grows before inserting once a further entry would pass half full: with 64 slots, the
        // 32nd entry (m_count 31) fits, and the 33rd doubles the table to 128. The first add makes
        // 64 slots.
        if (2 * (m_count + 1) > m_slots.size())
            grow();
        // A duplicate key leaves the earlier index in place and m_count unchanged, even when the
        // table has just grown.
        if (find(key, entries) >= 0)
            return;
        place(key.hash, index);
        ++m_count;
    }

  private:
    // An index of -1 marks an empty slot; slots are never removed, so probe chains stay unbroken.
    struct Slot {
        uint32_t hash = 0;
        int index = -1;
    };

    // Exact match by kind, then by text or raw bits, so 0.0f and -0.0f are different keys here;
    // constant() joins them itself.
    static bool matches(const ConstExpression& entry, const Key& key)
    {
        if (entry.kind != key.kind)
            return false;
        if (key.kind == ConstKind::String)
            return entry.stringValue == key.text;
        const uint32_t bits = entry.kind == ConstKind::Float ? std::bit_cast<uint32_t>(entry.floatValue)
                                                             : static_cast<uint32_t>(entry.intValue);
        return bits == key.bits;
    }

    // Probes from the home slot to the first empty one. Only called when a free slot exists.
    void place(uint32_t hash, int index)
    {
        size_t at = hash & m_mask;
        while (m_slots[at].index >= 0)
            at = (at + 1) & m_mask;
        m_slots[at] = {.hash = hash, .index = index};
    }

    // Rehashes every used slot into a table twice the size, or 64 at first. Sizes stay powers of
    // two, so size minus one works as the index mask.
    void grow()
    {
        const std::vector<Slot> old =
            std::exchange(m_slots, std::vector<Slot>(m_slots.empty() ? 64 : 2 * m_slots.size()));
        // Must be set before place() runs, since place() masks with the new size.
        m_mask = m_slots.size() - 1;
        for (const Slot& slot : old) {
            if (slot.index >= 0)
                place(slot.hash, slot.index);
        }
    }

    std::vector<Slot> m_slots;
    size_t m_mask = 0;
    size_t m_count = 0;
};

// Appends the instructions for one Function to its OpcodeList, entering constants into the
// function's table as it goes.
class Generator {
  public:
    Generator(Compiler& compiler, Function& function, OpcodeList& code)
        : m_compiler(compiler), m_function(function), m_code(code)
    {
        // The list is rebuilt from scratch for every generation.
        m_code.clear();
    }

    // Indexes the constants already in the table first, so constants found while generating reuse
    // their entries. Then it generates the body, and it always ends with an OP_RETURN that has no
    // value.
    void run()
    {
        // Default values were entered while parsing.
        for (size_t i = 0; i < m_function.consts.size(); ++i)
            m_constants.add(ConstantTable::keyOf(*m_function.consts[i]), static_cast<int>(i),
                            m_function.consts);
        if (m_function.body)
            statement(m_function.body);
        // The closing return gets the line after the last instruction's line, or 0 for an empty
        // body.
        const int line = m_code.empty() ? 0 : m_code.back().line + 1;
        append(line, OP_RETURN, 0);
    }

  private:
    // The comment views a name held by the tree, which outlives the list.
    Opcode& append(int line, uint32_t word, int a = 0, int b = 0, std::string_view comment = {})
    {
        // Operand a usually holds a constant index or slot, and b a level or second operand; the
        // index field starts at 0.
        m_code.push_back({.line = line, .word = word, .a = a, .b = b, .index = 0, .comment = comment});
        return m_code.back();
    }

    void label(int line, Label name) { append(line, OP_LABEL, 0, 0, name); }
    void jump(int line, Op code, std::string_view target) { append(line, code, 0, 0, target); }

    // code() is compared, not the whole word, so a flagged OP_INDEX also counts.
    bool lastIs(Op code) const { return !m_code.empty() && m_code.back().code() == code; }

    // Gives the table index for a literal, or -1 for null, which has no entry. A found entry is
    // reused, so repeated literals share one index.
    int constant(const ConstExpression& value)
    {
        if (value.kind == ConstKind::Null)
            return -1;
        const ConstantTable::Key key = ConstantTable::keyOf(value);
        if (const int found = m_constants.find(key, m_function.consts); found >= 0)
            return found;
        // 0 and -0 differ in their bits but compare equal, so they share
        // the entry of whichever came first.
        if (value.kind == ConstKind::Float && value.floatValue == 0) {
            // Looks up the other signed zero, so 0.0 and -0.0 share one entry.
            const float otherZero = -value.floatValue;
            const ConstantTable::Key other =
                ConstantTable::numberKey(ConstKind::Float, std::bit_cast<uint32_t>(otherZero));
            if (const int found = m_constants.find(other, m_function.consts); found >= 0)
                return found;
        }
        // The tree's own node is the entry: nothing changes a node once the
        // parse is over, and a copy would only cost memory.
        return enter(&value, key);
    }

    // Integer constants the generator needs itself, such as the 1 of ++ or an array's element
    // count.
    int intConstant(int32_t value)
    {
        const ConstantTable::Key key = ConstantTable::numberKey(ConstKind::Int, static_cast<uint32_t>(value));
        if (const int found = m_constants.find(key, m_function.consts); found >= 0)
            return found;
        ConstExpression* entry = newConstant(ConstKind::Int);
        entry->intValue = value;
        return enter(entry, key);
    }

    // Names are stored as string constants; the instruction operand is the index of that entry.
    int nameConstant(std::string_view name)
    {
        const ConstantTable::Key key = ConstantTable::stringKey(name);
        if (const int found = m_constants.find(key, m_function.consts); found >= 0)
            return found;
        ConstExpression* entry = newConstant(ConstKind::String);
        entry->stringValue = name;
        // The key views the entry's own text from now on.
        return enter(entry, ConstantTable::stringKey(entry->stringValue));
    }

    // A constant the generator makes itself, at the line being generated.
    ConstExpression* newConstant(ConstKind kind)
    {
        // The node is allocated by the compiler, so it lives as long as the tree entries kept in
        // the table.
        ConstExpression* entry = m_compiler.make<ConstExpression>();
        entry->kind = kind;
        entry->line = m_line;
        return entry;
    }

    // Adds the entry to the table, unless the table is full.
    int enter(const ConstExpression* entry, const ConstantTable::Key& key)
    {
        const int index = static_cast<int>(m_function.consts.size());
        // The table holds at most kMostConstants entries; the message gives the count the new
        // entry would have made.
        if (index >= kMostConstants) {
            // With dumping on, the table so far is printed before the failure is reported.
            if (m_function.dump)
                printConstants(m_function);
            m_compiler.failAt(entry->line, formatText("Too many const values: %d", index + 1));
        }
        m_function.consts.push_back(entry);
        // Pushed first, so add() can read the new entry at index while it checks for a duplicate.
        m_constants.add(key, index, m_function.consts);
        return index;
    }

    // A symbol carries its slot and level when it was resolved during parsing. Otherwise the open
    // locals are searched outward through the parent functions, or only in the own function for
    // Search::OwnFunction.
    NameTarget place(const Symbol& symbol, Search search)
    {
        if (symbol.kind == SymbolKind::Root)
            return {.place = Place::Root};
        int slot = symbol.slot;
        int level = symbol.level;
        if (slot < 0) {
            // Searched again: the name may be a local declared after the node was built.
            level = 0;
            // Level rises by one for each parent: a local found in the grandparent gives level 2,
            // an upvar.
            for (const Function* searched = &m_function; searched; searched = searched->parent, ++level) {
                if (const LocalVariable* local = findOpenLocal(*searched, symbol.name)) {
                    slot = local->slot;
                    break;
                }
                if (search == Search::OwnFunction)
                    break;
            }
        }
        // A name found nowhere is left to a lookup by name at run time.
        if (slot < 0)
            return {.place = Place::ByName};
        return {.place = level == 0 ? Place::Local : Place::Upvar, .slot = slot, .level = level};
    }

    // ---- expressions

    void expression(const Expression& node)
    {
        // Recorded so constants made while generating this node get its line.
        m_line = node.line;
        // A node of any other kind emits nothing.
        if (const auto* value = nodeAs<ConstExpression>(&node))
            constantValue(*value);
        else if (const auto* symbol = nodeAs<Symbol>(&node))
            symbolValue(*symbol);
        else if (const auto* math = nodeAs<MathExpression>(&node))
            mathValue(*math);
        else if (const auto* ternary = nodeAs<TernaryExpression>(&node))
            ternaryValue(*ternary);
        else if (const auto* table = nodeAs<TableCreateExpression>(&node))
            tableValue(*table);
        else if (const auto* array = nodeAs<ArrayCreateExpression>(&node))
            arrayValue(*array);
        else if (const auto* function = nodeAs<DefFunctionExpression>(&node))
            pushFunction(node.line, *function->function);
        else if (const auto* call = nodeAs<FunctionCallExpression>(&node))
            callValue(node.line, call->callee, call->arguments, OP_FCALL);
    }

    void constantValue(const ConstExpression& value)
    {
        if (value.kind == ConstKind::Null) {
            append(value.line, OP_PUSH_NULL);
            return;
        }
        // The listing takes the comment from the constant table.
        append(value.line, OP_PUSH_CONST, constant(value));
    }

    // Pushes, references or stores a name with the instruction for where it lives.
    void symbolAccess(const Symbol& symbol, Search search, const std::array<Op, 4>& codes)
    {
        // The name is entered even for locals and upvars, so the table holds every name the
        // function uses.
        const int name = nameConstant(symbol.name);
        const NameTarget target = place(symbol, search);
        // The four codes are listed in Place order: root, local, upvar, by name.
        const Op code = codes[static_cast<size_t>(target.place)];
        switch (target.place) {
        case Place::Root:
        // These take the name's constant index as their operand.
        case Place::ByName: append(symbol.line, code, name, 0, symbol.name); break;
        case Place::Local:
        // These take the slot and the function level.
        case Place::Upvar: append(symbol.line, code, target.slot, target.level, symbol.name); break;
        }
    }

    void symbolValue(const Symbol& symbol)
    {
        symbolAccess(symbol, Search::Enclosing, {OP_PUSH_GLOBAL, OP_PUSH_LOCAL, OP_PUSH_UPVAR, OP_PUSH_VAR});
    }

    void mathValue(const MathExpression& node)
    {
        const int32_t op = node.op;
        // Member access and indexing push the container, then the key, then OP_INDEX; the ?. and
        // ?[ forms set the safe flag.
        if (op == '.' || op == TK_INDEX || op == TK_SAFEDOT || op == TK_SAFEINDEX) {
            expression(*node.left);
            expression(*node.right);
            const bool safe = op == TK_SAFEDOT || op == TK_SAFEINDEX;
            append(node.line, OP_INDEX | (safe ? kSafeFlag : 0));
            return;
        }
        if (op == TK_LAND || op == TK_LOR) {
            shortCircuit(node);
            return;
        }
        if (op == TK_PLUSPLUS || op == TK_MINUSMINUS) {
            increment(node);
            return;
        }
        // op= forms are matched before the plain operators, so their tokens never reach the binary
        // table.
        if (const AssignOperator* assign = findOperator(kAssignOperators, op)) {
            mathAssign(node, assign->character);
            return;
        }
        // A node without a left operand is a prefix operator, so '-' with one operand becomes
        // OP_UMINUS.
        if (!node.left) {
            if (const OperatorCode* prefix = findOperator(kPrefixOperators, op)) {
                expression(*node.right);
                append(node.line, prefix->code);
                return;
            }
        } else if (const OperatorCode* binary = findOperator(kBinaryOperators, op)) {
            expression(*node.left);
            expression(*node.right);
            append(node.line, binary->code);
            return;
        }
        // Reached by a prefix token used with two operands, a binary token used with one, or a
        // token in no table.
        m_compiler.failAt(node.line, "Unknown math operation '" + nameOfToken(op) + "'");
    }

    // a && b and a || b: when the jump is taken, the left value stays on the stack as the result;
    // otherwise it is popped and the right side is evaluated in its place.
    void shortCircuit(const MathExpression& node)
    {
        const bool isAnd = node.op == TK_LAND;
        const Label end = m_compiler.nextLabel(isAnd ? "$land" : "$lor");
        expression(*node.left);
        jump(node.line, isAnd ? OP_JUMP_TOPFALSE : OP_JUMP_TOPTRUE, end);
        append(node.line, OP_POP, 1);
        expression(*node.right);
        label(node.line, end);
    }

    // The operand is the constant index of 1, not the number itself.
    void increment(const MathExpression& node)
    {
        const Op code = node.op == TK_PLUSPLUS ? OP_INC_REF : OP_DEC_REF;
        const int one = intConstant(1);
        if (node.left) {
            // Postfix: the old value stays below as the result.
            expression(*node.left);
            reference(*node.left);
            append(node.line, code, one);
        } else {
            reference(*node.right);
            // Prefix: only the reference is pushed, and the flag makes the updated value the
            // result.
            append(node.line, code | kPushResultFlag, one);
        }
    }

    // A non-null constant on the right is passed by its table index. Otherwise kOnStack marks it
    // as already pushed, below the reference that comes next.
    void mathAssign(const MathExpression& node, char character)
    {
        int operand = kOnStack;
        const auto* value = nodeAs<ConstExpression>(node.right);
        if (value && value->kind != ConstKind::Null)
            operand = constant(*value);
        else
            expression(*node.right);
        reference(*node.left);
        const uint32_t word =
            OP_MATH_REF | kPushResultFlag |
            (static_cast<uint32_t>(static_cast<unsigned char>(character)) << kOperandBShift);
        append(node.line, word, operand, character);
    }

    // With no then-value, the condition itself is the result when true: it is duplicated, kept on
    // a true jump, and popped before the else-value otherwise.
    void ternaryValue(const TernaryExpression& node)
    {
        expression(*node.condition);
        if (!node.thenValue) {
            append(node.line, OP_DUP_TOP);
            jump(node.line, OP_JUMP_TRUE, node.exitLabel);
            append(node.line, OP_POP, 1);
            expression(*node.elseValue);
            label(node.line, node.exitLabel);
            return;
        }
        // Two small integer branches become a single OP_TERNARY whose operands are the values plus
        // kTernaryBias; for example 1 and -1 are stored as 1 + kTernaryBias and -1 + kTernaryBias.
        if (isSmallInt(node.thenValue) && isSmallInt(node.elseValue)) {
            append(node.line, OP_TERNARY,
                   static_cast<const ConstExpression*>(node.thenValue)->intValue + kTernaryBias,
                   static_cast<const ConstExpression*>(node.elseValue)->intValue + kTernaryBias);
            return;
        }
        // The general form jumps over the then-value to the false label, and the then branch jumps
        // past the else-value to the exit.
        jump(node.line, OP_JUMP_FALSE, node.falseLabel);
        expression(*node.thenValue);
        jump(node.line, OP_JUMP, node.exitLabel);
        label(node.line, node.falseLabel);
        expression(*node.elseValue);
        label(node.line, node.exitLabel);
    }

    // The range is -127 to 127; anything else takes the jump form.
    static bool isSmallInt(const Expression* node)
    {
        const auto* value = nodeAs<ConstExpression>(node);
        return value && value->kind == ConstKind::Int && value->intValue >= -127 && value->intValue <= 127;
    }

    // The table stays on the stack: each entry duplicates it, pushes the value and adds a slot
    // named by the key's constant. OP_NEW_TABLE is emitted with 0 before the entries and with 1
    // after them.
    void tableValue(const TableCreateExpression& node)
    {
        append(node.line, OP_NEW_TABLE, 0);
        if (node.entries) {
            for (const TableStatement* entry : node.entries->entries) {
                append(entry->line, OP_DUP_TOP);
                expression(*entry->value);
                append(entry->line, OP_NEW_SLOT, nameConstant(entry->key), 0, entry->key);
            }
        }
        append(node.line, OP_NEW_TABLE, 1);
    }

    // The elements are pushed in order. The count goes in as the index of an integer constant, so
    // [a, b] has an operand pointing at the constant 2.
    void arrayValue(const ArrayCreateExpression& node)
    {
        const size_t count = node.elements ? node.elements->items.size() : 0;
        if (node.elements) {
            for (const Expression* element : node.elements->items)
                expression(*element);
        }
        append(node.line, OP_NEW_ARRAY, intConstant(static_cast<int32_t>(count)));
    }

    void pushFunction(int line, const Function& function)
    {
        // A function is named by its guid, entered as a string constant.
        append(line, OP_PUSH_FUNCTION, nameConstant(function.guid), 0, function.guid);
    }

    // The arguments are pushed left to right, then the callee. The operand is the argument count;
    // a call with no list has 0.
    void callValue(int line, const Expression* callee, const ExpressionList* arguments, Op code)
    {
        const size_t count = arguments ? arguments->items.size() : 0;
        if (arguments) {
            for (const Expression* argument : arguments->items)
                expression(*argument);
        }
        expression(*callee);
        // A callee that ends in indexing, as in obj.f(x), is flagged as a method call.
        if (lastIs(OP_INDEX))
            m_code.back().word |= kMethodCallFlag;
        append(line, code, static_cast<int>(count));
    }

    // A reference to the storage the expression names.
    void reference(const Expression& node)
    {
        // A plain name resolves in the own function only: an enclosing function's local that was
        // not resolved during parsing is not found here.
        if (const auto* symbol = nodeAs<Symbol>(&node)) {
            symbolAccess(*symbol, Search::OwnFunction,
                         {OP_PUSH_GLOBALREF, OP_PUSH_LOCALREF, OP_PUSH_UPVARREF, OP_PUSH_VARREF});
            return;
        }
        expression(node);
        // Only an exact, unflagged OP_INDEX word becomes OP_PUSH_INDEXEDREF, and it keeps the line
        // of the instruction it replaces.
        if (!m_code.empty() && m_code.back().word == OP_INDEX) {
            const int line = m_code.back().line;
            m_code.pop_back();
            append(line, OP_PUSH_INDEXEDREF);
        }
    }

    // Stores the value on top of the stack into the target.
    void store(const Expression& target)
    {
        // Assignments are generated value first, so the value is already below whatever the store
        // pushes.
        if (const auto* symbol = nodeAs<Symbol>(&target)) {
            symbolAccess(*symbol, Search::OwnFunction,
                         {OP_STORE_ROOT, OP_STORE_LOCAL, OP_STORE_UPVAR, OP_STORE_VAR});
            return;
        }
        expression(target);
        // The target's container and key are pushed, and its final index becomes the store.
        // Operand 0 marks an ordinary assignment, next to the 1 and 2 that newSlot uses.
        replaceIndex(OP_STORE_INDEXED, 0);
    }

    // A final OP_INDEX becomes the given store; anything else stays.
    void replaceIndex(Op code, int operand)
    {
        if (!lastIs(OP_INDEX))
            return;
        Opcode& last = m_code.back();
        last.word = code;
        last.a = operand;
        last.b = 0;
    }

    // ---- statements

    // Empty statements ("if (c);") have no node.
    void statement(const Statement* item)
    {
        // A null statement emits nothing.
        if (!item)
            return;
        const Statement& node = *item;
        // Set again here so constants made for a statement get its line even before an expression
        // is reached.
        m_line = node.line;
        if (const auto* list = nodeAs<StatementList>(&node)) {
            for (const Statement* child : list->statements)
                statement(child);
        } else if (const auto* expr = nodeAs<ExpressionStatement>(&node)) {
            expression(*expr->expression);
            // An expression's result is dropped; calls used as statements use OP_CALL instead,
            // with no OP_POP after them.
            append(node.line, OP_POP, 1);
        } else if (const auto* call = nodeAs<FunctionCallStatement>(&node)) {
            callValue(node.line, call->callee, call->arguments, OP_CALL);
        } else if (const auto* assign = nodeAs<AssignStatement>(&node)) {
            expression(*assign->value);
            store(*assign->target);
        } else if (const auto* local = nodeAs<LocalStatement>(&node)) {
            // A declaration without a value emits nothing.
            if (local->value) {
                expression(*local->value);
                append(node.line, OP_STORE_LOCAL, local->variable->slot, 0, local->variable->name);
            }
        } else if (const auto* global = nodeAs<GlobalStatement>(&node)) {
            globalStatement(*global);
        } else if (const auto* slot = nodeAs<NewSlotStatement>(&node)) {
            newSlot(*slot);
        } else if (const auto* ifNode = nodeAs<IfStatement>(&node)) {
            ifStatement(*ifNode);
        } else if (const auto* whileNode = nodeAs<WhileStatement>(&node)) {
            whileLoop(*whileNode);
        } else if (const auto* doNode = nodeAs<DoWhileStatement>(&node)) {
            doLoop(*doNode);
        } else if (const auto* forNode = nodeAs<ForStatement>(&node)) {
            forLoop(*forNode);
        } else if (const auto* range = nodeAs<SimpleForStatement>(&node)) {
            rangeLoop(*range);
        } else if (const auto* foreach = nodeAs<ForeachStatement>(&node)) {
            foreachLoop(*foreach);
        } else if (nodeAs<BreakStatement>(&node)) {
            loopJump(node.line, m_breakLabels, "Using 'break' in a non-breakable block.");
        } else if (nodeAs<ContinueStatement>(&node)) {
            loopJump(node.line, m_continueLabels, "Using 'continue' in a non-breakable block.");
        } else if (const auto* ret = nodeAs<ReturnStatement>(&node)) {
            if (ret->value)
                expression(*ret->value);
            append(node.line, OP_RETURN, ret->value ? 1 : 0);
        } else if (const auto* def = nodeAs<DefFunctionStatement>(&node)) {
            pushFunction(node.line, *def->function);
            // A function defined in the root function is stored as a root name; anywhere else it
            // goes into its declared local slot.
            if (m_function.root)
                append(node.line, OP_STORE_ROOT, nameConstant(def->name), 0, def->name);
            else
                append(node.line, OP_STORE_LOCAL, def->variable->slot, 0, def->name);
        }
    }

    void globalStatement(const GlobalStatement& node)
    {
        // Only the open locals of the own function are checked.
        if (findOpenLocal(m_function, node.name))
            m_compiler.failAt(node.line, "Can't use global with local variable '" + node.name + "'.");
        // The value, or null, is pushed before the name, and OP_NEW_THIS_SLOT then takes both.
        if (node.value)
            expression(*node.value);
        else
            append(node.line, OP_PUSH_NULL);
        append(node.line, OP_PUSH_CONST, nameConstant(node.name));
        append(node.line, OP_NEW_THIS_SLOT, 1);
    }

    void newSlot(const NewSlotStatement& node)
    {
        if (const auto* symbol = nodeAs<Symbol>(node.target)) {
            // A name that has a slot, or that matches an open local, cannot get a slot with <-.
            if (symbol->slot >= 0 || findOpenLocal(m_function, symbol->name))
                m_compiler.failAt(node.line, "Can't use <- with local variable '" + symbol->name + "'.");
            if (node.value)
                expression(*node.value);
            append(node.line, OP_PUSH_CONST, nameConstant(symbol->name));
            // The operand is 1 for a root symbol and 0 otherwise. Without a value, only the name
            // is pushed and the slot is deleted.
            const int table = symbol->kind == SymbolKind::Root ? 1 : 0;
            append(node.line, node.value ? OP_NEW_THIS_SLOT : OP_DELETE_SLOT, table);
            return;
        }
        if (node.value)
            expression(*node.value);
        expression(*node.target);
        // For an indexed target the store operand is 1 when a value creates the slot and 2 when
        // none is given.
        replaceIndex(OP_STORE_INDEXED, node.value ? 1 : 2);
    }

    void ifStatement(const IfStatement& node)
    {
        expression(*node.condition);
        // Without an else branch, a false condition jumps straight to the end.
        jump(node.line, OP_JUMP_FALSE, node.elseStatement ? node.elseLabel : node.endLabel);
        statement(node.thenStatement);
        if (node.elseStatement) {
            jump(node.line, OP_JUMP, node.endLabel);
            label(node.line, node.elseLabel);
            statement(node.elseStatement);
        }
        label(node.line, node.endLabel);
    }

    // Pushing the labels for the length of the body makes break and continue inside it target this
    // loop, not an outer one; they are popped when the body is done.
    void body(const Statement* loopBody, Label exit, Label next)
    {
        m_breakLabels.push_back(exit);
        m_continueLabels.push_back(next);
        statement(loopBody);
        m_breakLabels.pop_back();
        m_continueLabels.pop_back();
    }

    void whileLoop(const WhileStatement& node)
    {
        label(node.line, node.labels.top);
        expression(*node.condition);
        jump(node.line, OP_JUMP_FALSE, node.labels.exit);
        // continue goes back to the top, so the condition is tested again.
        body(node.body, node.labels.exit, node.labels.top);
        jump(node.line, OP_JUMP, node.labels.top);
        label(node.line, node.labels.exit);
    }

    void doLoop(const DoWhileStatement& node)
    {
        label(node.line, node.labels.top);
        // continue goes to the next label, just before the condition.
        body(node.body, node.labels.exit, node.labels.next);
        label(node.line, node.labels.next);
        // A do loop without a condition jumps back every time and leaves only through break.
        if (node.condition) {
            expression(*node.condition);
            jump(node.line, OP_JUMP_TRUE, node.labels.top);
        } else {
            jump(node.line, OP_JUMP, node.labels.top);
        }
        label(node.line, node.labels.exit);
    }

    // The initial value is stored once, then the condition is tested before each pass. continue
    // goes to the increment, whose value is popped.
    void forLoop(const ForStatement& node)
    {
        expression(*node.initial);
        store(*node.variable);
        label(node.line, node.labels.top);
        expression(*node.condition);
        jump(node.line, OP_JUMP_FALSE, node.labels.exit);
        body(node.body, node.labels.exit, node.labels.next);
        label(node.line, node.labels.next);
        expression(*node.increment);
        append(node.line, OP_POP, 1);
        jump(node.line, OP_JUMP, node.labels.top);
        label(node.line, node.labels.exit);
    }

    // The loop exits when the variable passes the end: for an ascending range from 1 to 3 the exit
    // test is i > 3, so 3 still runs; a descending range tests i < end instead.
    void rangeLoop(const SimpleForStatement& node)
    {
        expression(*node.start);
        store(*node.variable);
        label(node.line, node.labels.top);
        expression(*node.variable);
        expression(*node.end);
        append(node.line, node.descending ? OP_LT : OP_GT);
        jump(node.line, OP_JUMP_TRUE, node.labels.exit);
        body(node.body, node.labels.exit, node.labels.next);
        label(node.line, node.labels.next);
        reference(*node.variable);
        // The step is read as a constant node, and its table index is the increment's operand.
        append(node.line, OP_INC_REF, constant(*static_cast<const ConstExpression*>(node.step)));
        jump(node.line, OP_JUMP, node.labels.top);
        label(node.line, node.labels.exit);
    }

    // Two hidden locals hold the iteration index and the container. Their names take fresh numbers
    // from the compiler's counter, so nested loops get separate slots.
    void foreachLoop(const ForeachStatement& node)
    {
        const LocalVariable* index =
            declareLocal(m_compiler, m_function, formatText("@index_var%d@", m_compiler.nextLabelNumber()));
        // The index starts at the integer constant 0.
        append(node.line, OP_SET_LOCAL, intConstant(0), index->slot, index->name);
        const LocalVariable* container = declareLocal(
            m_compiler, m_function, formatText("@container_var%d@", m_compiler.nextLabelNumber()));
        // The container is evaluated once and kept in its local.
        expression(*node.container);
        append(node.line, OP_STORE_LOCAL, container->slot, 0, container->name);
        label(node.line, node.labels.top);
        append(node.line, OP_PUSH_LOCAL, container->slot, 0, container->name);
        // Each pass pushes the container and iterates with the index slot. The exit label rides as
        // the comment and is the target once iteration ends.
        append(node.line, node.keyTarget ? OP_ITERATEKV : OP_ITERATE, index->slot, 0, node.labels.exit);
        // With a key target, the key is stored first, then the value.
        if (node.keyTarget)
            store(*node.keyTarget);
        store(*node.valueTarget);
        // continue goes back to the iteration step at the top.
        body(node.body, node.labels.exit, node.labels.top);
        jump(node.line, OP_JUMP, node.labels.top);
        label(node.line, node.labels.exit);
    }

    // The last label is that of the innermost enclosing loop.
    void loopJump(int line, const std::vector<std::string_view>& labels, const char* message)
    {
        // Outside any loop, the statement fails with the given message.
        if (labels.empty())
            m_compiler.failAt(line, message);
        jump(line, OP_JUMP, labels.back());
    }

    Compiler& m_compiler;
    Function& m_function;
    OpcodeList& m_code;
    // Views of the loops' label names in the tree.
    std::vector<std::string_view> m_breakLabels;
    // Continue targets, kept in step with m_breakLabels.
    std::vector<std::string_view> m_continueLabels;
    // The line of the node being generated, for constants the generator makes itself.
    int m_line = 0;
    // The hash index over m_function.consts; it holds indices only, so the entries stay in the
    // function.
    ConstantTable m_constants;
};

} // namespace

// Replaces the contents of code with the instructions for function's body; the function's constant
// table may grow in the process.
void generateCode(Compiler& compiler, Function& function, OpcodeList& code)
{
    Generator(compiler, function, code).run();
}

} // namespace Mossy
