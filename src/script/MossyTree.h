// The syntax tree the grammar actions build: expressions, statements and the
// functions being compiled with their locals and scopes. Nodes are plain data
// owned by the compiler's arena for the length of one compile, so they point
// at each other with plain pointers; code generation walks them later.
#pragma once

#include "script/MossyOpcodes.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace Mossy {

struct Function;

// Everything the arena owns; the virtual destructor lets it free any of them.
struct TreeItem {
    virtual ~TreeItem() = default;
};

struct Node : TreeItem {
    // The token line current when the node was built.
    int line = 0;
};

struct Expression : Node {
    virtual bool isConst() const { return false; }
    // An int, float or bool constant.
    virtual bool isNumber() const { return false; }
    virtual bool isString() const { return false; }
    virtual bool isSymbol() const { return false; }
    virtual bool isFunctionDef() const { return false; }
};

enum class ConstKind : int32_t { Null = 0, Int = 1, Float = 2, String = 3, Bool = 4 };

struct ConstExpression final : Expression {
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
    std::string name;
    SymbolKind kind = SymbolKind::Ordinary;
    // -1 while the name is not a local; then it is looked up by name.
    int slot = -1;
    // 0 for the own function, n for the n-th enclosing one.
    int level = 0;

    bool isSymbol() const override { return true; }
};

struct MathExpression final : Expression {
    // A token or character code ('.', TK_INDEX, TK_PLUSPLUS, ...).
    int32_t op = 0;
    // A prefix operator has only a right operand, a postfix "++"/"--" only a left one.
    Expression* left = nullptr;
    Expression* right = nullptr;
};

struct TernaryExpression final : Expression {
    Expression* condition = nullptr;
    // None for the "?:" form, which yields the condition itself.
    Expression* thenValue = nullptr;
    Expression* elseValue = nullptr;
    std::string falseLabel;
    std::string exitLabel;
};

struct TableStatement;

struct TableStatementList final : Node {
    std::vector<TableStatement*> entries;
};

struct ExpressionList final : Node {
    std::vector<Expression*> items;
};

struct TableCreateExpression final : Expression {
    TableStatementList* entries = nullptr;
};

struct ArrayCreateExpression final : Expression {
    // None for an empty array.
    ExpressionList* elements = nullptr;
};

struct DefFunctionExpression final : Expression {
    Function* function = nullptr;
    bool isFunctionDef() const override { return true; }
};

struct FunctionCallExpression final : Expression {
    Expression* callee = nullptr;
    ExpressionList* arguments = nullptr;
};

struct Statement : Node {};

struct StatementList final : Statement {
    std::vector<Statement*> statements;
};

struct TableStatement final : Statement {
    std::string key;
    Expression* value = nullptr;
};

struct LocalVariable final : TreeItem {
    std::string name;
    int slot = 0;
};

struct LocalStatement final : Statement {
    LocalVariable* variable = nullptr;
    Expression* value = nullptr;
};

struct ConstStatement final : Statement {
    std::string name;
    ConstExpression* value = nullptr;
};

struct ExpressionStatement final : Statement {
    Expression* expression = nullptr;
};

struct FunctionCallStatement final : Statement {
    Expression* callee = nullptr;
    ExpressionList* arguments = nullptr;
};

struct AssignStatement final : Statement {
    Expression* target = nullptr;
    Expression* value = nullptr;
};

struct NewSlotStatement final : Statement {
    Expression* target = nullptr;
    // None for the delete form.
    Expression* value = nullptr;
};

struct GlobalStatement final : Statement {
    std::string name;
    Expression* value = nullptr;
};

struct LoopLabels {
    std::string top;
    std::string exit;
    std::string next;
};

struct SimpleForStatement final : Statement {
    Expression* variable = nullptr;
    Expression* start = nullptr;
    Expression* end = nullptr;
    Expression* step = nullptr;
    bool descending = false;
    Statement* body = nullptr;
    LoopLabels labels;
};

struct ForStatement final : Statement {
    Expression* variable = nullptr;
    Expression* initial = nullptr;
    Expression* condition = nullptr;
    Expression* increment = nullptr;
    Statement* body = nullptr;
    LoopLabels labels;
};

struct ForeachStatement final : Statement {
    Expression* keyTarget = nullptr;
    Expression* valueTarget = nullptr;
    Expression* container = nullptr;
    Statement* body = nullptr;
    // Only top and exit are used.
    LoopLabels labels;
};

struct IfStatement final : Statement {
    Expression* condition = nullptr;
    Statement* thenStatement = nullptr;
    Statement* elseStatement = nullptr;
    std::string elseLabel;
    std::string endLabel;
};

struct BreakStatement final : Statement {};
struct ContinueStatement final : Statement {};

struct WhileStatement final : Statement {
    Expression* condition = nullptr;
    Statement* body = nullptr;
    // Only top and exit are used.
    LoopLabels labels;
};

struct DoWhileStatement final : Statement {
    // None loops for ever.
    Expression* condition = nullptr;
    Statement* body = nullptr;
    LoopLabels labels;
};

struct ReturnStatement final : Statement {
    Expression* value = nullptr;
};

struct DefFunctionStatement final : Statement {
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

struct Function final : TreeItem {
    std::string fileName;
    std::string name;
    std::string guid;
    ParamList* params = nullptr;
    StatementList* body = nullptr;
    Function* parent = nullptr;
    bool root = false;
    std::vector<LocalVariable*> locals;
    // Innermost scope first.
    std::deque<std::vector<LocalVariable*>> scopes;
    std::vector<ConstExpression*> consts;
    int localCount = 0;
    int paramCount = 0;
    int defaultCount = 0;
    bool dump = false;
    // The generated instructions, optimized and resolved before writing.
    OpcodeList code;
    // Label names made while generating, which the instructions' comments
    // view; a deque keeps them in place.
    std::deque<std::string> generatedLabels;
};

} // namespace Mossy
