// The grammar actions: node building with name resolution, folding, the
// function naming rules, loop labels and the checks that belong to a single
// construct (constants, default parameters).
#include "script/MossyBuild.h"

#include "script/MossyCompiler.h"
#include "script/MossyConstants.h"
#include "script/MossyFold.h"
#include "script/MossyScope.h"
#include "script/MossyTokens.h"

#include <algorithm>

namespace Mossy {

namespace {

// Makes a constant node with only its kind set; each typed constructor below fills in the one
// value field that kind uses.
ConstExpression* constant(Compiler& compiler, ConstKind kind)
{
    ConstExpression* node = compiler.make<ConstExpression>();
    node->kind = kind;
    return node;
}

// Code generation walks an expression by recursion, one level of native
// stack per level of the tree. A generated statement such as x + x + ... + x
// with tens of thousands of terms would exhaust the stack, so a node deeper
// than this is refused while the tree is built. A level takes about 530
// bytes of stack in a build with AddressSanitizer (under 400 in release), so
// the limit stays well inside the usual 8 MiB; nesting through brackets and
// blocks meets the parser's own stack limit first.
constexpr int32_t kMaxExpressionDepth = 12000;

// Gives the node its depth from its operands' (null ones ignored).
void setDepth(Compiler& compiler, Expression& node, int32_t operandDepth)
{
    // The check is on the operands' depth, so no node ever gets a depth above kMaxExpressionDepth.
    // Each extra term of a left-nested sum such as x + x + x adds one level, so a long enough
    // chain reaches the limit and is refused here instead of overflowing the stack during code
    // generation.
    if (operandDepth >= kMaxExpressionDepth)
        compiler.fail("Expression too complex.");
    node.depth = operandDepth + 1;
}

// A missing operand counts as depth 0, so prefix and postfix nodes take their depth from the one
// operand they have.
int32_t depthOf(const Expression* expression) { return expression ? expression->depth : 0; }

// A null or empty list gives 0, so a call with no arguments or an empty array is only as deep as
// its callee, or depth 1.
int32_t deepestItem(const ExpressionList* list)
{
    int32_t depth = 0;
    if (list) {
        for (const Expression* item : list->items)
            depth = std::max(depth, depthOf(item));
    }
    return depth;
}

// Either operand may be null: prefix passes a null left and postfix a null right. Depth is set
// before the operands are stored, so an over-deep node fails before it joins the tree.
MathExpression* operation(Compiler& compiler, int32_t op, Expression* left, Expression* right)
{
    MathExpression* node = compiler.make<MathExpression>();
    setDepth(compiler, *node, std::max(depthOf(left), depthOf(right)));
    node->op = op;
    node->left = left;
    node->right = right;
    return node;
}

// Only loops with a continue point separate from their top pass a name for next; the others leave
// labels.next as LoopLabels defaults it.
LoopLabels loopLabels(Compiler& compiler, const char* top, const char* exit, const char* next)
{
    LoopLabels labels;
    labels.top = compiler.nextLabel(top);
    labels.exit = compiler.nextLabel(exit);
    if (next)
        labels.next = compiler.nextLabel(next);
    return labels;
}

// A "lamda" function given as the value of a named target takes its name.
void nameLambda(Expression* value, std::string_view name)
{
    // Only a function definition still named kLambdaName is renamed, so a function that already
    // has a real name keeps it. tableEntry, newSlot (plain symbol targets) and globalStatement
    // call this with the name of their target.
    if (!value || !value->isFunctionDef())
        return;
    Function* function = static_cast<DefFunctionExpression*>(value)->function;
    if (function->name == kLambdaName)
        function->name = name;
}

// "this" in slot 0, then the parameters; defaults go to the constant table
// and must all come after the parameters without one. A null default has no
// constant (null cannot be written as one): its index stays -1, which the
// loader and the call take as "push null".
void declareParameters(Compiler& compiler, Function& function)
{
    // "this" is declared first so it takes slot 0 and the parameters follow in declaration order.
    declareLocal(compiler, function, "this");
    if (!function.params)
        return;
    for (ParamDef& param : function.params->params) {
        declareLocal(compiler, function, param.name);
        // paramCount counts every parameter; defaultCount counts those with any default, a null
        // default included.
        ++function.paramCount;
        if (param.defaultValue) {
            if (param.defaultValue->kind != ConstKind::Null) {
                // The index is the default's position in the function's constant table at this
                // moment. Example: for (a, b = 5, c = null, d = "x") with an empty table, b gets
                // index 0, c keeps -1, d gets index 1, and defaultCount ends at 3.
                param.defaultConstIndex = static_cast<int>(function.consts.size());
                function.consts.push_back(param.defaultValue);
            }
            ++function.defaultCount;
        } else if (function.defaultCount > 0) {
            compiler.fail("Can't added normal params after default params.");
        }
    }
}

// The scope is opened before the parameters are declared, so they live in the new function's
// outermost scope. The function is not pushed here; the callers push it themselves, so
// beginFunction can still declare its own name in the enclosing function first.
Function* startFunction(Compiler& compiler, std::string_view name, ParamList* params)
{
    Function* function = compiler.createFunction(name, params);
    openScope(*function);
    declareParameters(compiler, *function);
    return function;
}

} // namespace

std::string syntaxErrorText(const char* unexpected, const std::vector<const char*>& expected)
{
    // Example: unexpected "X" with expected {"a", "b"} gives "syntax error, unexpected X,
    // expecting a or b"; an empty list leaves only the first part.
    std::string text = std::string("syntax error, unexpected ") + unexpected;
    for (size_t i = 0; i < expected.size(); ++i)
        text += std::string(i == 0 ? ", expecting " : " or ") + expected[i];
    return text;
}

StatementList* statementList(Compiler& compiler, StatementList* list, Statement* statement)
{
    // A null list starts a new one in the compiler's arena, and a null statement leaves the list
    // as it is, so the grammar can start an empty list and add to it one item at a time.
    if (!list)
        list = compiler.make<StatementList>(compiler.arena());
    if (statement)
        list->statements.push_back(statement);
    return list;
}

ExpressionList* expressionList(Compiler& compiler, ExpressionList* list, Expression* item)
{
    if (!list)
        list = compiler.make<ExpressionList>(compiler.arena());
    if (item)
        list->items.push_back(item);
    return list;
}

// A list made here starts with no parameters, so a function written with empty brackets still has
// a list.
ParamList* paramList(Compiler& compiler) { return compiler.make<ParamList>(); }

ParamList* paramList(Compiler& compiler, ParamList* list, std::string_view name, Expression* defaultValue)
{
    if (!list)
        list = paramList(compiler);
    // The default must already be a constant node. Because prefix and binary fold, defaults such
    // as -1 or 2 * 3 arrive here as constants.
    if (defaultValue && !defaultValue->isConst())
        compiler.fail("Default params must evaluate to a const.");
    // The index starts at -1 (no constant) and is set only later, by declareParameters, for a
    // default that is not null.
    list->params.push_back({.name = std::string(name),
                            .defaultValue = static_cast<ConstExpression*>(defaultValue),
                            .defaultConstIndex = -1});
    return list;
}

ConstExpression* intConstant(Compiler& compiler, int32_t value)
{
    ConstExpression* node = constant(compiler, ConstKind::Int);
    node->intValue = value;
    return node;
}

ConstExpression* floatConstant(Compiler& compiler, float value)
{
    ConstExpression* node = constant(compiler, ConstKind::Float);
    node->floatValue = value;
    return node;
}

ConstExpression* stringConstant(Compiler& compiler, std::string_view value)
{
    ConstExpression* node = constant(compiler, ConstKind::String);
    node->stringValue = value;
    return node;
}

ConstExpression* boolConstant(Compiler& compiler, bool value)
{
    ConstExpression* node = constant(compiler, ConstKind::Bool);
    // A bool is kept in intValue as 0 or 1; the bundle writer stores it with the same kind as an
    // int.
    node->intValue = value ? 1 : 0;
    return node;
}

ConstExpression* nullConstant(Compiler& compiler) { return constant(compiler, ConstKind::Null); }

Expression* nameExpression(Compiler& compiler, std::string_view name)
{
    // A named constant returns its own stored node for every use, so folding treats the name like
    // the literal it was defined with.
    if (ConstExpression* named = findConstant(name))
        return named;
    return loopSymbol(compiler, name);
}

Expression* rootName(Compiler& compiler, std::string_view name)
{
    // A name defined as a const is refused as "::name". A root symbol is not resolved against any
    // local scope.
    if (findConstant(name))
        compiler.fail("const " + std::string(name) + " can't be a global.");
    Symbol* symbol = compiler.make<Symbol>();
    symbol->name = name;
    symbol->kind = SymbolKind::Root;
    return symbol;
}

Symbol* loopSymbol(Compiler& compiler, std::string_view name)
{
    Symbol* symbol = compiler.make<Symbol>();
    symbol->name = name;
    // Resolution uses the scopes open in the current function at this moment, so a name declared
    // later in the source is not seen here.
    resolveSymbol(*compiler.currentFunction(), *symbol);
    return symbol;
}

Expression* member(Compiler& compiler, int32_t op, Expression* object, std::string_view name)
{
    // The member name becomes a string constant on the right of the operation, so member access is
    // built like any other binary node.
    return operation(compiler, op, object, stringConstant(compiler, name));
}

Expression* prefix(Compiler& compiler, int32_t op, Expression* operand)
{
    // A constant operand folds to a new constant; otherwise the node keeps the operand on the
    // right with a null left. Postfix operations are never folded.
    if (ConstExpression* folded = foldPrefix(compiler, op, *operand))
        return folded;
    return operation(compiler, op, nullptr, operand);
}

Expression* postfix(Compiler& compiler, int32_t op, Expression* operand)
{
    return operation(compiler, op, operand, nullptr);
}

Expression* binary(Compiler& compiler, int32_t op, Expression* left, Expression* right)
{
    // Folding is tried first; only when it yields nothing is a node built from both operands.
    if (ConstExpression* folded = foldBinary(compiler, op, *left, *right))
        return folded;
    return operation(compiler, op, left, right);
}

Expression* ternary(Compiler& compiler, Expression* condition, Expression* thenValue, Expression* elseValue)
{
    TernaryExpression* node = compiler.make<TernaryExpression>();
    // Depth and labels are set before folding. When foldTernary picks a branch, that branch is
    // returned and the node built here is not used.
    setDepth(compiler, *node, std::max({depthOf(condition), depthOf(thenValue), depthOf(elseValue)}));
    node->condition = condition;
    node->thenValue = thenValue;
    node->elseValue = elseValue;
    node->falseLabel = compiler.nextLabel("$false");
    node->exitLabel = compiler.nextLabel("$exit");
    if (Expression* selected = foldTernary(condition, thenValue, elseValue))
        return selected;
    return node;
}

Expression* call(Compiler& compiler, Expression* callee, ExpressionList* arguments)
{
    FunctionCallExpression* node = compiler.make<FunctionCallExpression>();
    // The depth takes in the callee and the deepest argument; a null argument list counts as 0.
    setDepth(compiler, *node, std::max(depthOf(callee), deepestItem(arguments)));
    node->callee = callee;
    node->arguments = arguments;
    return node;
}

Expression* table(Compiler& compiler, TableStatementList* entries)
{
    TableCreateExpression* node = compiler.make<TableCreateExpression>();
    node->entries = entries;
    return node;
}

TableStatementList* tableEntries(Compiler& compiler, TableStatementList* list, TableStatement* entry)
{
    // Same rules as statementList: a null list is created, and a null entry is skipped.
    if (!list)
        list = compiler.make<TableStatementList>(compiler.arena());
    if (entry)
        list->entries.push_back(entry);
    return list;
}

TableStatement* tableEntry(Compiler& compiler, std::string_view key, Expression* value)
{
    // A function given as an entry's value takes the entry's key as its name.
    nameLambda(value, key);
    TableStatement* node = compiler.make<TableStatement>();
    node->key = key;
    node->value = value;
    return node;
}

Expression* array(Compiler& compiler, ExpressionList* elements)
{
    ArrayCreateExpression* node = compiler.make<ArrayCreateExpression>();
    // An array is one level deeper than its deepest element, so a deeply nested element can still
    // hit the depth limit here.
    setDepth(compiler, *node, deepestItem(elements));
    node->elements = elements;
    return node;
}

Statement* expressionStatement(Compiler& compiler, Expression* expression)
{
    ExpressionStatement* node = compiler.make<ExpressionStatement>();
    node->expression = expression;
    return node;
}

Statement* callStatement(Compiler& compiler, Expression* callee, ExpressionList* arguments)
{
    FunctionCallStatement* node = compiler.make<FunctionCallStatement>();
    node->callee = callee;
    node->arguments = arguments;
    return node;
}

Statement* assign(Compiler& compiler, Expression* target, Expression* value)
{
    AssignStatement* node = compiler.make<AssignStatement>();
    node->target = target;
    node->value = value;
    return node;
}

Statement* newSlot(Compiler& compiler, Expression* target, Expression* value)
{
    // Only a plain symbol target names the function; a member or root target leaves its name as it
    // is.
    if (target->isSymbol())
        nameLambda(value, static_cast<Symbol*>(target)->name);
    NewSlotStatement* node = compiler.make<NewSlotStatement>();
    node->target = target;
    node->value = value;
    return node;
}

Statement* returnStatement(Compiler& compiler, Expression* value)
{
    ReturnStatement* node = compiler.make<ReturnStatement>();
    node->value = value;
    return node;
}

Statement* breakStatement(Compiler& compiler) { return compiler.make<BreakStatement>(); }

Statement* continueStatement(Compiler& compiler) { return compiler.make<ContinueStatement>(); }

Statement* localStatement(Compiler& compiler, std::string_view name, Expression* value)
{
    LocalStatement* node = compiler.make<LocalStatement>();
    // Declared only now, so the initial value saw the names from before.
    node->variable = declareLocal(compiler, *compiler.currentFunction(), name);
    // An explicit null is stored like any value: a local declared in a loop
    // body holds the last pass's value until it is stored again.
    node->value = value;
    return node;
}

Statement* globalStatement(Compiler& compiler, std::string_view name, Expression* value)
{
    // The function is named before the node exists, so a global holding a lambda gets the global's
    // name.
    nameLambda(value, name);
    GlobalStatement* node = compiler.make<GlobalStatement>();
    node->name = name;
    // A global declared without a value is given an explicit null constant, so code generation
    // always has a value to store.
    node->value = value ? value : nullConstant(compiler);
    return node;
}

void defineConstant(Compiler& compiler, std::string_view name, Expression* value)
{
    // The value has to be folded down to a constant by this point; any other expression fails.
    if (!value->isConst())
        compiler.fail(std::string(name) + " does not evaluate to a const.");
    // addConstant returns false when the name is already defined, so a second definition of the
    // same name fails.
    if (!addConstant(name, *static_cast<ConstExpression*>(value)))
        compiler.fail("const " + std::string(name) + " already defined.");
}

Statement* ifStatement(Compiler& compiler, Expression* condition, Statement* thenStatement,
                       Statement* elseStatement)
{
    IfStatement* node = compiler.make<IfStatement>();
    node->condition = condition;
    node->thenStatement = thenStatement;
    node->elseStatement = elseStatement;
    // Both labels are taken even when there is no else branch.
    node->elseLabel = compiler.nextLabel("$else");
    node->endLabel = compiler.nextLabel("$end");
    return node;
}

Statement* whileLoop(Compiler& compiler, Expression* condition, Statement* body)
{
    WhileStatement* node = compiler.make<WhileStatement>();
    node->condition = condition;
    node->body = body;
    node->labels = loopLabels(compiler, "$while_top", "$while_exit", nullptr);
    return node;
}

Statement* doLoop(Compiler& compiler, Expression* condition, Statement* body)
{
    DoWhileStatement* node = compiler.make<DoWhileStatement>();
    node->condition = condition;
    node->body = body;
    node->labels = loopLabels(compiler, "$dowhile_top", "$dowhile_exit", "$dowhile_next");
    return node;
}

Statement* rangeLoop(Compiler& compiler, Expression* variable, Expression* start, Expression* end,
                     Statement* body)
{
    SimpleForStatement* node = compiler.make<SimpleForStatement>();
    node->variable = variable;
    node->start = start;
    node->end = end;
    node->body = body;
    // The step starts at 1, and stays 1 when either bound is not a number known while building.
    int32_t step = 1;
    // Constant bounds fix the direction; otherwise the loop counts up.
    if (start->isNumber() && end->isNumber()) {
        // A float bound is truncated to an int before comparing, and an int bound is used as it
        // is.
        const auto bound = [](const Expression* bound) {
            const ConstExpression* value = static_cast<const ConstExpression*>(bound);
            return value->kind == ConstKind::Float ? truncateToInt(value->floatValue) : value->intValue;
        };
        // Example: start 10, end 2.5 compares 2 < 10, so the loop counts down with step -1. Start
        // 1.9, end 1.2 truncate to 1 and 1, so the loop stays ascending.
        if (bound(end) < bound(start)) {
            step = -1;
            node->descending = true;
        }
    }
    // The step is stored as an int constant node so code generation can push it like any other
    // value.
    node->step = intConstant(compiler, step);
    node->labels = loopLabels(compiler, "$for_top", "$for_exit", "$for_next");
    return node;
}

Statement* forLoop(Compiler& compiler, Expression* variable, Expression* initial, Expression* condition,
                   Expression* increment, Statement* body)
{
    ForStatement* node = compiler.make<ForStatement>();
    node->variable = variable;
    node->initial = initial;
    node->condition = condition;
    node->increment = increment;
    node->body = body;
    node->labels = loopLabels(compiler, "$for_top", "$for_exit", "$for_next");
    return node;
}

Statement* foreachLoop(Compiler& compiler, Expression* keyTarget, Expression* valueTarget,
                       Expression* container, Statement* body)
{
    ForeachStatement* node = compiler.make<ForeachStatement>();
    node->keyTarget = keyTarget;
    node->valueTarget = valueTarget;
    node->container = container;
    node->body = body;
    node->labels = loopLabels(compiler, "$foreach_top", "$foreach_exit", nullptr);
    return node;
}

void openLoopLocal(Compiler& compiler, std::string_view name)
{
    // A new scope is opened first so the loop variable does not clash with, or outlive, names in
    // the enclosing scope. Closing that scope is left to whoever called this.
    openScope(compiler);
    declareLocal(compiler, *compiler.currentFunction(), name);
}

void declareLoopLocal(Compiler& compiler, std::string_view name)
{
    // No scope is opened here, so this must follow openLoopLocal to land in the loop's scope.
    declareLocal(compiler, *compiler.currentFunction(), name);
}

DefFunctionStatement* beginFunction(Compiler& compiler, std::string_view name, ParamList* params)
{
    Function* enclosing = compiler.currentFunction();
    DefFunctionStatement* node = compiler.make<DefFunctionStatement>();
    node->name = name;
    // Declared before the body, so the function can call itself through the local.
    if (!enclosing->root)
        node->variable = declareLocal(compiler, *enclosing, name);
    // The new function is pushed last, so everything the grammar builds for the body resolves
    // against its scopes until endFunction pops it.
    node->function = startFunction(compiler, name, params);
    compiler.pushFunction(node->function);
    return node;
}

Statement* endFunction(Compiler& compiler, DefFunctionStatement* definition, StatementList* body)
{
    definition->function->body = body;
    // The pop must match the push from beginFunction; after it, names again resolve in the
    // enclosing function.
    compiler.popFunction();
    return definition;
}

Function* beginLambda(Compiler& compiler, ParamList* params)
{
    // The function starts with kLambdaName so a named target can rename it later through
    // nameLambda.
    Function* function = startFunction(compiler, kLambdaName, params);
    compiler.pushFunction(function);
    return function;
}

Expression* endLambda(Compiler& compiler, Function* function, StatementList* body)
{
    function->body = body;
    // The function is popped before its expression node is made, so the node belongs to the
    // enclosing code.
    compiler.popFunction();
    DefFunctionExpression* node = compiler.make<DefFunctionExpression>();
    node->function = function;
    return node;
}

Expression* endReturnLambda(Compiler& compiler, Function* function, Expression* value)
{
    // An expression body becomes a list holding a single return of that value, so both lambda
    // forms reach endLambda in the same shape.
    return endLambda(compiler, function, statementList(compiler, nullptr, returnStatement(compiler, value)));
}

} // namespace Mossy
