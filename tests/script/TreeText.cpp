// Text form of the syntax tree for the parser tests.
#include "TreeText.h"

#include "script/MossyTokens.h"

#include <cstdio>

namespace Mossy {

namespace {

// Returns the printed spelling of an operator token. Codes listed in the table get their spelling
// by a linear search. Any other code is taken to be a one-character operator whose value is its
// own character, so '+' prints as "+".
std::string operatorText(int32_t op)
{
    struct Spelling {
        int32_t op;
        const char* text;
    };
    // Every multi-character operator token needs a row here. A token without a row falls through
    // to the one-character form below and prints as a single, wrong character.
    static constexpr Spelling kSpellings[] = {
        {TK_EQEQ, "=="},       {TK_NEQ, "!="},    {TK_LEQ, "<="},     {TK_GEQ, ">="},   {TK_LAND, "&&"},
        {TK_LOR, "||"},        {TK_SHIFTL, "<<"}, {TK_SHIFTR, ">>"},  {TK_IN, "in"},    {TK_PLUSPLUS, "++"},
        {TK_MINUSMINUS, "--"}, {TK_PLUSEQ, "+="}, {TK_MINUSEQ, "-="}, {TK_MULEQ, "*="}, {TK_DIVEQ, "/="},
        {TK_MODEQ, "%="},      {TK_OREQ, "|="},   {TK_ANDEQ, "&="},   {TK_INDEX, "[]"}, {TK_SAFEINDEX, "?[]"},
        {TK_SAFEDOT, "?."},
    };
    for (const Spelling& spelling : kSpellings) {
        if (spelling.op == op)
            return spelling.text;
    }
    // The cast keeps only the low byte of the code, so a large token value without a table row
    // still prints as exactly one character.
    return std::string(1, static_cast<char>(op));
}

// Returns the literal form of a constant. Floats get an "f" suffix and strings get quotes, so a
// float 2 prints "2f" and cannot be mistaken for the int 2.
std::string constantText(const ConstExpression& constant)
{
    char text[64];
    switch (constant.kind) {
    case ConstKind::Null: return "null";
    case ConstKind::Int: return std::to_string(constant.intValue);
    case ConstKind::Float:
        // Nine significant digits are enough to tell any two floats apart. A float 2.5 prints as
        // "2.5f", and a float 0.1 prints its stored value as "0.100000001f".
        std::snprintf(text, sizeof text, "%.9gf", static_cast<double>(constant.floatValue));
        return text;
    // Quotes are added around the string, but nothing inside it is escaped.
    case ConstKind::String: return "\"" + constant.stringValue + "\"";
    // Bools keep their value in intValue, and any nonzero value prints as true.
    case ConstKind::Bool: return constant.intValue ? "true" : "false";
    }
    // Reached only when kind holds a value outside the enumerators handled above.
    return "?";
}

// The checks run in order. A root symbol prints "::name" whatever its slot. A negative slot prints
// the bare name. Otherwise the slot is appended, and "^level" is added only when level is above
// zero. For example, name "x" with slot 2 and level 1 gives "x/2^1".
std::string symbolText(const Symbol& symbol)
{
    if (symbol.kind == SymbolKind::Root)
        return "::" + symbol.name;
    if (symbol.slot < 0)
        return symbol.name;
    std::string text = symbol.name + "/" + std::to_string(symbol.slot);
    if (symbol.level > 0)
        text += "^" + std::to_string(symbol.level);
    return text;
}

// Each item is preceded by a space so callers can append the result straight after their head
// word. A null list adds nothing, so a call without arguments prints "(call f)".
std::string listText(const ExpressionList* list)
{
    std::string text;
    if (!list)
        return text;
    for (const Expression* item : list->items)
        text += " " + treeText(item);
    return text;
}

// The braces are always written. A null body gives "{ - }" and an empty statement list gives "{
// }".
std::string bodyText(const Statement* body) { return "{ " + treeText(body) + " }"; }

// A missing variable prints "-", the same mark as a null subtree.
std::string localText(const LocalVariable* local)
{
    return local ? local->name + "/" + std::to_string(local->slot) : "-";
}

} // namespace

// Tests the node's dynamic type against each class in turn, and the first match decides the form.
// A null node prints "-" and an unmatched class prints "?", so a test that expects text fails
// visibly rather than crashing.
std::string treeText(const Expression* expression)
{
    if (!expression)
        return "-";
    if (const auto* constant = dynamic_cast<const ConstExpression*>(expression))
        return constantText(*constant);
    if (const auto* symbol = dynamic_cast<const Symbol*>(expression))
        return symbolText(*symbol);
    if (const auto* math = dynamic_cast<const MathExpression*>(expression)) {
        // A missing left operand marks a prefix operation and a missing right operand marks a
        // postfix one, as in "(- x)" and "(x ++)". If both are null, the left check wins and the
        // result is "(op -)".
        if (!math->left)
            return "(" + operatorText(math->op) + " " + treeText(math->right) + ")";
        if (!math->right)
            return "(" + treeText(math->left) + " " + operatorText(math->op) + ")";
        // Binary operations put the operator first, so a + b * c prints "(+ a (* b c))".
        return "(" + operatorText(math->op) + " " + treeText(math->left) + " " + treeText(math->right) + ")";
    }
    if (const auto* ternary = dynamic_cast<const TernaryExpression*>(expression))
        return "(? " + treeText(ternary->condition) + " " + treeText(ternary->thenValue) + " " +
               treeText(ternary->elseValue) + ")";
    if (const auto* table = dynamic_cast<const TableCreateExpression*>(expression)) {
        std::string text = "(table";
        // Keys are printed bare, so {a = 1} prints "(table a=1)".
        for (const TableStatement* entry : table->entries->entries)
            text += " " + entry->key + "=" + treeText(entry->value);
        return text + ")";
    }
    if (const auto* array = dynamic_cast<const ArrayCreateExpression*>(expression))
        return "(array" + listText(array->elements) + ")";
    if (const auto* definition = dynamic_cast<const DefFunctionExpression*>(expression))
        return "(function " + treeText(*definition->function) + ")";
    if (const auto* call = dynamic_cast<const FunctionCallExpression*>(expression))
        return "(call " + treeText(call->callee) + listText(call->arguments) + ")";
    return "?";
}

// Same dispatch as the expression overload, with the same "-" for null and "?" for an unknown
// statement class.
std::string treeText(const Statement* statement)
{
    if (!statement)
        return "-";
    if (const auto* list = dynamic_cast<const StatementList*>(statement)) {
        std::string text;
        // The separator goes only between items, so a one-statement list prints just that
        // statement and an empty list prints "".
        for (const Statement* item : list->statements)
            text += (text.empty() ? "" : "; ") + treeText(item);
        return text;
    }
    if (const auto* local = dynamic_cast<const LocalStatement*>(statement))
        return "(local " + localText(local->variable) + " " + treeText(local->value) + ")";
    // An expression statement adds no wrapper and prints exactly as its expression does.
    if (const auto* expression = dynamic_cast<const ExpressionStatement*>(statement))
        return treeText(expression->expression);
    if (const auto* call = dynamic_cast<const FunctionCallStatement*>(statement))
        return "(callstmt " + treeText(call->callee) + listText(call->arguments) + ")";
    if (const auto* assign = dynamic_cast<const AssignStatement*>(statement))
        return "(= " + treeText(assign->target) + " " + treeText(assign->value) + ")";
    if (const auto* newSlot = dynamic_cast<const NewSlotStatement*>(statement))
        return "(<- " + treeText(newSlot->target) + " " +
               (newSlot->value ? treeText(newSlot->value) : "delete") + ")";
    if (const auto* global = dynamic_cast<const GlobalStatement*>(statement))
        return "(global " + global->name + " " + treeText(global->value) + ")";
    // An ascending range loop has the same head and number of fields as the ForStatement form
    // below. Only a descending one is marked, with "for-".
    if (const auto* range = dynamic_cast<const SimpleForStatement*>(statement))
        return std::string(range->descending ? "(for- " : "(for ") + treeText(range->variable) + " " +
               treeText(range->start) + " " + treeText(range->end) + " " + treeText(range->step) + " " +
               bodyText(range->body) + ")";
    if (const auto* loop = dynamic_cast<const ForStatement*>(statement))
        return "(for " + treeText(loop->variable) + " " + treeText(loop->initial) + " " +
               treeText(loop->condition) + " " + treeText(loop->increment) + " " + bodyText(loop->body) + ")";
    if (const auto* loop = dynamic_cast<const ForeachStatement*>(statement))
        return "(foreach " + treeText(loop->keyTarget) + " " + treeText(loop->valueTarget) + " " +
               treeText(loop->container) + " " + bodyText(loop->body) + ")";
    if (const auto* branch = dynamic_cast<const IfStatement*>(statement))
        return "(if " + treeText(branch->condition) + " " + treeText(branch->thenStatement) +
               (branch->elseStatement ? " else " + treeText(branch->elseStatement) : std::string()) + ")";
    if (dynamic_cast<const BreakStatement*>(statement))
        return "break";
    if (dynamic_cast<const ContinueStatement*>(statement))
        return "continue";
    if (const auto* loop = dynamic_cast<const WhileStatement*>(statement))
        return "(while " + treeText(loop->condition) + " " + bodyText(loop->body) + ")";
    // The body is printed before the condition, in source order.
    if (const auto* loop = dynamic_cast<const DoWhileStatement*>(statement))
        return "(do " + bodyText(loop->body) + " " + treeText(loop->condition) + ")";
    if (const auto* result = dynamic_cast<const ReturnStatement*>(statement))
        return "(return " + treeText(result->value) + ")";
    if (const auto* definition = dynamic_cast<const DefFunctionStatement*>(statement))
        return "(def " + localText(definition->variable) + " " + treeText(*definition->function) + ")";
    return "?";
}

// Parameters are joined by commas without spaces, and a default value follows its name after "=".
// For example, f(a, b = 2) with body return a prints "f(a,b=2) { (return a/0) }" when a is in slot
// 0. A null parameter list gives "f()".
std::string treeText(const Function& function)
{
    std::string text = function.name + "(";
    if (function.params) {
        bool first = true;
        for (const ParamDef& param : function.params->params) {
            text += (first ? "" : ",") + param.name;
            if (param.defaultValue)
                text += "=" + treeText(param.defaultValue);
            first = false;
        }
    }
    return text + ") " + bodyText(function.body);
}

} // namespace Mossy
