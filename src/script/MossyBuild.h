// What the grammar actions do: each builds one tree node, resolving names
// and folding constants as it goes, or opens and closes the scopes and
// functions the grammar passes through. Scopes live in MossyScope, folding
// in MossyFold.
#pragma once

#include "script/MossyTree.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Mossy {

class Compiler;

// "syntax error, unexpected X" with ", expecting A or B ..." for the names
// given (none when there were too many to list).
std::string syntaxErrorText(const char* unexpected, const std::vector<const char*>& expected);

StatementList* statementList(Compiler& compiler, StatementList* list, Statement* statement);
ExpressionList* expressionList(Compiler& compiler, ExpressionList* list, Expression* item);
// A new parameter list without parameters.
ParamList* paramList(Compiler& compiler);
ParamList* paramList(Compiler& compiler, ParamList* list, std::string_view name, Expression* defaultValue);

ConstExpression* intConstant(Compiler& compiler, int32_t value);
ConstExpression* floatConstant(Compiler& compiler, float value);
ConstExpression* stringConstant(Compiler& compiler, std::string_view value);
ConstExpression* boolConstant(Compiler& compiler, bool value);
ConstExpression* nullConstant(Compiler& compiler);

// A name: the named constant's own expression, else a resolved symbol.
Expression* nameExpression(Compiler& compiler, std::string_view name);
// "::name": a slot of the root table.
Expression* rootName(Compiler& compiler, std::string_view name);
// A loop variable the loop itself declared.
Symbol* loopSymbol(Compiler& compiler, std::string_view name);
Expression* member(Compiler& compiler, int32_t op, Expression* object, std::string_view name);
Expression* prefix(Compiler& compiler, int32_t op, Expression* operand);
Expression* postfix(Compiler& compiler, int32_t op, Expression* operand);
Expression* binary(Compiler& compiler, int32_t op, Expression* left, Expression* right);
Expression* ternary(Compiler& compiler, Expression* condition, Expression* thenValue, Expression* elseValue);
Expression* call(Compiler& compiler, Expression* callee, ExpressionList* arguments);
Expression* table(Compiler& compiler, TableStatementList* entries);
TableStatementList* tableEntries(Compiler& compiler, TableStatementList* list, TableStatement* entry);
TableStatement* tableEntry(Compiler& compiler, std::string_view key, Expression* value);
Expression* array(Compiler& compiler, ExpressionList* elements);

Statement* expressionStatement(Compiler& compiler, Expression* expression);
Statement* callStatement(Compiler& compiler, Expression* callee, ExpressionList* arguments);
Statement* assign(Compiler& compiler, Expression* target, Expression* value);
Statement* newSlot(Compiler& compiler, Expression* target, Expression* value);
Statement* returnStatement(Compiler& compiler, Expression* value);
Statement* breakStatement(Compiler& compiler);
Statement* continueStatement(Compiler& compiler);
Statement* localStatement(Compiler& compiler, std::string_view name, Expression* value);
Statement* globalStatement(Compiler& compiler, std::string_view name, Expression* value);
void defineConstant(Compiler& compiler, std::string_view name, Expression* value);
Statement* ifStatement(Compiler& compiler, Expression* condition, Statement* thenStatement,
                       Statement* elseStatement);
Statement* whileLoop(Compiler& compiler, Expression* condition, Statement* body);
Statement* doLoop(Compiler& compiler, Expression* condition, Statement* body);
Statement* rangeLoop(Compiler& compiler, Expression* variable, Expression* start, Expression* end,
                     Statement* body);
Statement* forLoop(Compiler& compiler, Expression* variable, Expression* initial, Expression* condition,
                   Expression* increment, Statement* body);
Statement* foreachLoop(Compiler& compiler, Expression* keyTarget, Expression* valueTarget,
                       Expression* container, Statement* body);

// Opens the scope of a "local" loop variable and declares it there.
void openLoopLocal(Compiler& compiler, std::string_view name);
// Declares a second loop variable in the loop's scope.
void declareLoopLocal(Compiler& compiler, std::string_view name);

DefFunctionStatement* beginFunction(Compiler& compiler, std::string_view name, ParamList* params);
Statement* endFunction(Compiler& compiler, DefFunctionStatement* definition, StatementList* body);
Function* beginLambda(Compiler& compiler, ParamList* params);
Expression* endLambda(Compiler& compiler, Function* function, StatementList* body);
Expression* endReturnLambda(Compiler& compiler, Function* function, Expression* value);

} // namespace Mossy
