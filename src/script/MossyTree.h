// The syntax tree the grammar actions build: expressions, statements and the
// functions being compiled with their locals and scopes. Nodes are plain data
// owned by the compiler's arena for the length of one compile, so they point
// at each other with plain pointers; code generation walks them later.
#pragma once

#include "script/MossyOpcodes.h"

#include <cstdint>
#include <memory_resource>
#include <string>
#include <string_view>
#include <vector>

namespace Mossy {

struct Function;

// A generated label name ("$else000012:"). Its text lives in the compiler's
// arena, as long as the tree and the instructions that name it.
using Label = std::string_view;

// Everything the arena owns; the virtual destructor lets it free any of them.
struct TreeItem {
    virtual ~TreeItem() = default;
};

// Which final node type a node is: code generation tests this field instead
// of trying a chain of dynamic_casts for every node it visits.
enum class NodeKind : uint8_t {
    None,
    ConstExpression,
    Symbol,
    MathExpression,
    TernaryExpression,
    TableStatementList,
    ExpressionList,
    TableCreateExpression,
    ArrayCreateExpression,
    DefFunctionExpression,
    FunctionCallExpression,
    StatementList,
    TableStatement,
    LocalStatement,
    ConstStatement,
    ExpressionStatement,
    FunctionCallStatement,
    AssignStatement,
    NewSlotStatement,
    GlobalStatement,
    SimpleForStatement,
    ForStatement,
    ForeachStatement,
    IfStatement,
    BreakStatement,
    ContinueStatement,
    WhileStatement,
    DoWhileStatement,
    ReturnStatement,
    DefFunctionStatement,
};

struct Node : TreeItem {
    // The token line current when the node was built.
    int line = 0;
    NodeKind nodeKind = NodeKind::None;
};

// The node as T when it is one, else null (also for a null node).
template <typename T> const T* nodeAs(const Node* node)
{
    return node && node->nodeKind == T::kNodeKind ? static_cast<const T*>(node) : nullptr;
}

struct Expression : Node {
    // The levels of expression nodes from this one down to its deepest
    // operand, 1 for a leaf; code generation recurses that deep.
    int32_t depth = 1;

    virtual bool isConst() const { return false; }
    // An int, float or bool constant.
    virtual bool isNumber() const { return false; }
    virtual bool isString() const { return false; }
    virtual bool isSymbol() const { return false; }
    virtual bool isFunctionDef() const { return false; }
};

enum class ConstKind : int32_t { Null = 0, Int = 1, Float = 2, String = 3, Bool = 4 };

struct ConstExpression final : Expression {
    static constexpr NodeKind kNodeKind = NodeKind::ConstExpression;
    ConstExpression() { nodeKind = kNodeKind; }

    ConstKind kind = ConstKind::Null;
    // Also the 0/1 of a bool.
    int32_t intValue = 0;
    float floatValue = 0;
    std::string stringValue;
    // The dictionary's own expression of a named constant, which every tree
    // using the name shares: folding must not change it.
    bool named = false;

    bool isConst() const override { return true; }
    bool isNumber() const override
    {
        return kind == ConstKind::Int || kind == ConstKind::Float || kind == ConstKind::Bool;
    }
    bool isString() const override { return kind == ConstKind::String; }
};

enum class SymbolKind : int32_t { Ordinary = 0, Root = 1 };

struct Symbol final : Expression {
    static constexpr NodeKind kNodeKind = NodeKind::Symbol;
    Symbol() { nodeKind = kNodeKind; }

    std::string name;
    SymbolKind kind = SymbolKind::Ordinary;
    // -1 while the name is not a local; then it is looked up by name.
    int slot = -1;
    // 0 for the own function, n for the n-th enclosing one.
    int level = 0;

    bool isSymbol() const override { return true; }
};

struct MathExpression final : Expression {
    static constexpr NodeKind kNodeKind = NodeKind::MathExpression;
    MathExpression() { nodeKind = kNodeKind; }

    // A token or character code ('.', TK_INDEX, TK_PLUSPLUS, ...).
    int32_t op = 0;
    // A prefix operator has only a right operand, a postfix "++"/"--" only a left one.
    Expression* left = nullptr;
    Expression* right = nullptr;
};

struct TernaryExpression final : Expression {
    static constexpr NodeKind kNodeKind = NodeKind::TernaryExpression;
    TernaryExpression() { nodeKind = kNodeKind; }

    Expression* condition = nullptr;
    // None for the "?:" form, which yields the condition itself.
    Expression* thenValue = nullptr;
    Expression* elseValue = nullptr;
    Label falseLabel;
    Label exitLabel;
};

struct TableStatement;

struct TableStatementList final : Node {
    static constexpr NodeKind kNodeKind = NodeKind::TableStatementList;
    explicit TableStatementList(std::pmr::memory_resource* memory) : entries(memory) { nodeKind = kNodeKind; }

    // Drawn from the compiler's arena like the node itself.
    std::pmr::vector<TableStatement*> entries;
};

struct ExpressionList final : Node {
    static constexpr NodeKind kNodeKind = NodeKind::ExpressionList;
    explicit ExpressionList(std::pmr::memory_resource* memory) : items(memory) { nodeKind = kNodeKind; }

    std::pmr::vector<Expression*> items;
};

struct TableCreateExpression final : Expression {
    static constexpr NodeKind kNodeKind = NodeKind::TableCreateExpression;
    TableCreateExpression() { nodeKind = kNodeKind; }

    TableStatementList* entries = nullptr;
};

struct ArrayCreateExpression final : Expression {
    static constexpr NodeKind kNodeKind = NodeKind::ArrayCreateExpression;
    ArrayCreateExpression() { nodeKind = kNodeKind; }

    // None for an empty array.
    ExpressionList* elements = nullptr;
};

struct DefFunctionExpression final : Expression {
    static constexpr NodeKind kNodeKind = NodeKind::DefFunctionExpression;
    DefFunctionExpression() { nodeKind = kNodeKind; }

    Function* function = nullptr;
    bool isFunctionDef() const override { return true; }
};

struct FunctionCallExpression final : Expression {
    static constexpr NodeKind kNodeKind = NodeKind::FunctionCallExpression;
    FunctionCallExpression() { nodeKind = kNodeKind; }

    Expression* callee = nullptr;
    ExpressionList* arguments = nullptr;
};

struct Statement : Node {};

struct StatementList final : Statement {
    static constexpr NodeKind kNodeKind = NodeKind::StatementList;
    explicit StatementList(std::pmr::memory_resource* memory) : statements(memory) { nodeKind = kNodeKind; }

    std::pmr::vector<Statement*> statements;
};

struct TableStatement final : Statement {
    static constexpr NodeKind kNodeKind = NodeKind::TableStatement;
    TableStatement() { nodeKind = kNodeKind; }

    std::string key;
    Expression* value = nullptr;
};

struct LocalVariable final : TreeItem {
    std::string name;
    int slot = 0;
};

struct LocalStatement final : Statement {
    static constexpr NodeKind kNodeKind = NodeKind::LocalStatement;
    LocalStatement() { nodeKind = kNodeKind; }

    LocalVariable* variable = nullptr;
    Expression* value = nullptr;
};

struct ConstStatement final : Statement {
    static constexpr NodeKind kNodeKind = NodeKind::ConstStatement;
    ConstStatement() { nodeKind = kNodeKind; }

    std::string name;
    ConstExpression* value = nullptr;
};

struct ExpressionStatement final : Statement {
    static constexpr NodeKind kNodeKind = NodeKind::ExpressionStatement;
    ExpressionStatement() { nodeKind = kNodeKind; }

    Expression* expression = nullptr;
};

struct FunctionCallStatement final : Statement {
    static constexpr NodeKind kNodeKind = NodeKind::FunctionCallStatement;
    FunctionCallStatement() { nodeKind = kNodeKind; }

    Expression* callee = nullptr;
    ExpressionList* arguments = nullptr;
};

struct AssignStatement final : Statement {
    static constexpr NodeKind kNodeKind = NodeKind::AssignStatement;
    AssignStatement() { nodeKind = kNodeKind; }

    Expression* target = nullptr;
    Expression* value = nullptr;
};

struct NewSlotStatement final : Statement {
    static constexpr NodeKind kNodeKind = NodeKind::NewSlotStatement;
    NewSlotStatement() { nodeKind = kNodeKind; }

    Expression* target = nullptr;
    // None for the delete form.
    Expression* value = nullptr;
};

struct GlobalStatement final : Statement {
    static constexpr NodeKind kNodeKind = NodeKind::GlobalStatement;
    GlobalStatement() { nodeKind = kNodeKind; }

    std::string name;
    Expression* value = nullptr;
};

struct LoopLabels {
    Label top;
    Label exit;
    Label next;
};

struct SimpleForStatement final : Statement {
    static constexpr NodeKind kNodeKind = NodeKind::SimpleForStatement;
    SimpleForStatement() { nodeKind = kNodeKind; }

    Expression* variable = nullptr;
    Expression* start = nullptr;
    Expression* end = nullptr;
    Expression* step = nullptr;
    bool descending = false;
    Statement* body = nullptr;
    LoopLabels labels;
};

struct ForStatement final : Statement {
    static constexpr NodeKind kNodeKind = NodeKind::ForStatement;
    ForStatement() { nodeKind = kNodeKind; }

    Expression* variable = nullptr;
    Expression* initial = nullptr;
    Expression* condition = nullptr;
    Expression* increment = nullptr;
    Statement* body = nullptr;
    LoopLabels labels;
};

struct ForeachStatement final : Statement {
    static constexpr NodeKind kNodeKind = NodeKind::ForeachStatement;
    ForeachStatement() { nodeKind = kNodeKind; }

    Expression* keyTarget = nullptr;
    Expression* valueTarget = nullptr;
    Expression* container = nullptr;
    Statement* body = nullptr;
    // Only top and exit are used.
    LoopLabels labels;
};

struct IfStatement final : Statement {
    static constexpr NodeKind kNodeKind = NodeKind::IfStatement;
    IfStatement() { nodeKind = kNodeKind; }

    Expression* condition = nullptr;
    Statement* thenStatement = nullptr;
    Statement* elseStatement = nullptr;
    Label elseLabel;
    Label endLabel;
};

struct BreakStatement final : Statement {
    static constexpr NodeKind kNodeKind = NodeKind::BreakStatement;
    BreakStatement() { nodeKind = kNodeKind; }
};
struct ContinueStatement final : Statement {
    static constexpr NodeKind kNodeKind = NodeKind::ContinueStatement;
    ContinueStatement() { nodeKind = kNodeKind; }
};

struct WhileStatement final : Statement {
    static constexpr NodeKind kNodeKind = NodeKind::WhileStatement;
    WhileStatement() { nodeKind = kNodeKind; }

    Expression* condition = nullptr;
    Statement* body = nullptr;
    // Only top and exit are used.
    LoopLabels labels;
};

struct DoWhileStatement final : Statement {
    static constexpr NodeKind kNodeKind = NodeKind::DoWhileStatement;
    DoWhileStatement() { nodeKind = kNodeKind; }

    // None loops for ever.
    Expression* condition = nullptr;
    Statement* body = nullptr;
    LoopLabels labels;
};

struct ReturnStatement final : Statement {
    static constexpr NodeKind kNodeKind = NodeKind::ReturnStatement;
    ReturnStatement() { nodeKind = kNodeKind; }

    Expression* value = nullptr;
};

struct DefFunctionStatement final : Statement {
    static constexpr NodeKind kNodeKind = NodeKind::DefFunctionStatement;
    DefFunctionStatement() { nodeKind = kNodeKind; }

    std::string name;
    Function* function = nullptr;
    // None in a root function, where the function is stored by name.
    LocalVariable* variable = nullptr;
};

struct ParamDef {
    std::string name;
    ConstExpression* defaultValue = nullptr;
    int defaultConstIndex = -1;
};

struct ParamList final : TreeItem {
    std::vector<ParamDef> params;
};

inline constexpr const char* kRootFunctionName = "$root$";
inline constexpr const char* kLambdaName = "lamda";

// The instruction list draws on the compiler's arena like the function
// itself. The other lists grow entry by entry, which the arena would pay
// for with every size they pass through; on the heap the sizes they leave
// behind serve the next function.
struct Function final : TreeItem {
    explicit Function(std::pmr::memory_resource* instructionMemory) : code(instructionMemory) {}

    std::string fileName;
    std::string name;
    std::string guid;
    ParamList* params = nullptr;
    StatementList* body = nullptr;
    Function* parent = nullptr;
    bool root = false;
    std::vector<LocalVariable*> locals;
    // The locals of the open scopes, outermost first, and where each open
    // scope's locals begin in that list.
    std::vector<LocalVariable*> openLocals;
    std::vector<size_t> scopeStarts;
    // Entries may be nodes of the tree or named constants' own expressions.
    std::vector<const ConstExpression*> consts;
    int localCount = 0;
    int paramCount = 0;
    int defaultCount = 0;
    bool dump = false;
    // The generated instructions, optimized and resolved before writing.
    OpcodeList code;
};

} // namespace Mossy
