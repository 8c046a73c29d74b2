/* The Mossy grammar. Line ends are tokens here, so where a line may break is
   part of the grammar. Every action is one call into MossyBuild; the parser
   stack is fixed at 10000 states, deeper input fails with "memory
   exhausted" instead of exhausting the process stack.
   Statements follow each other without separators and a name can start
   both an expression and an assignable target; the conflicts this gives
   resolve to the longer statement (shift) and to the earlier rule, which
   the parser tests pin down. Their counts are pinned in CMakeLists.txt
   beside this file: a change that adds one fails the build. */

%define api.pure full
%define api.prefix {mossy}
%define api.token.prefix {TOKEN_}
%define parse.error custom
%param {Mossy::Compiler& compiler}

%code requires {
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Mossy {
// The text of a name or string token. A union member has to be trivial, so
// it is a plain pointer and length; it views the file's text or the arena.
struct TokenText {
    const char* data;
    size_t size;
    operator std::string_view() const { return {data, size}; }
};

class Compiler;
struct Expression;
struct ExpressionList;
struct Statement;
struct StatementList;
struct TableStatement;
struct TableStatementList;
struct ParamList;
struct Function;
struct DefFunctionStatement;
}
}

%code top {
/* One allocation of the full depth on the parser's own frame: the stack is
   never moved to the heap, so an error unwinding through the parser leaves
   nothing behind. */
#define YYMAXDEPTH 10000
#define YYINITDEPTH YYMAXDEPTH
}

%code {
#include "script/MossyBuild.h"
#include "script/MossyCompiler.h"
#include "script/MossyScope.h"

static int mossylex(MOSSYSTYPE* value, Mossy::Compiler& compiler)
{
    return compiler.nextToken(value);
}

static void mossyerror(Mossy::Compiler& compiler, const char* message)
{
    compiler.syntaxError(message);
}
}

%union {
    int32_t integer;
    float number;
    Mossy::TokenText text;
    int op;
    Mossy::Expression* expr;
    Mossy::ExpressionList* exprs;
    Mossy::Statement* stmt;
    Mossy::StatementList* stmts;
    Mossy::TableStatement* entry;
    Mossy::TableStatementList* entries;
    Mossy::ParamList* params;
    Mossy::Function* function;
    Mossy::DefFunctionStatement* definition;
}

%token TK_EOL 10
%token <text> TK_IDENTIFIER 258
%token <integer> TK_INTEGER 259
%token <number> TK_FLOAT 260
%token <text> TK_STRING_LITERAL 261
%token TK_DIVEQ 262 TK_EQEQ 263 TK_3WAYSCMP 264 TK_LEQ 265 TK_NEWSLOT 266 TK_SHIFTL 267
%token TK_USHIFTL 268 TK_GEQ 269 TK_USHIFTR 270 TK_SHIFTR 271 TK_NEQ 272 TK_VARPARAMS 273
%token TK_LAND 274 TK_LOR 275 TK_DOUBLE_COLON 276 TK_ANDEQ 277 TK_OREQ 278 TK_MULEQ 279
%token TK_MODEQ 280 TK_MINUSEQ 281 TK_MINUSMINUS 282 TK_PLUSEQ 283 TK_PLUSPLUS 284 TK_CASE 285
%token TK_DEFAULT 286 TK_TRUE 287 TK_FALSE 288 TK_NULL 289 TK_IF 290 TK_ELSE 291 TK_FUNCTION 292
%token TK_LOCAL 293 TK_RETURN 294 TK_IN 295 TK_FOREACH 296 TK_FOR 297 TK_INDEX 298 TK_DO 299
%token TK_WHILE 300 TK_UNTIL 301 TK_CONST 302 TK_DOTDOTDOT 303 TK_DELETE 304 TK_BREAK 305
%token TK_CONTINUE 306 TK_INCLUDE 307 TK_IMPORT 308 TK_ADDFOLDER 309 TK_PRAGMA 310
%token TK_SAFEDOT 311 TK_SAFEINDEX 312 TK_GLOBAL 313 TK_RETURN_FUNCTION 314 TK_QUICK_FUNCTION 315
%token UNARY 316 TK_NOT 317 TK_BNOT 318 TK_UMINUS 319

%right TK_PLUSEQ TK_MINUSEQ TK_MULEQ TK_DIVEQ
%right '?' ':'
%left TK_LAND TK_LOR
%left '|'
%left '&'
%left TK_EQEQ TK_NEQ '<' '>' TK_LEQ TK_GEQ TK_IN '!'
%left TK_SHIFTL TK_SHIFTR
%left '+' '-'
%left '*' '/' '%'
%right UNARY TK_NOT TK_BNOT TK_UMINUS TK_PLUSPLUS TK_MINUSMINUS
%left '.' TK_SAFEDOT '[' TK_SAFEINDEX '('

%type <text> symbol foreach_local_symbol
%type <expr> expr op_expr symbol_expr ternary_expr math_operation function_def_expr function_call_expr
%type <exprs> op_expr_list expr_list array_def array_list
%type <stmt> statement simple_statement block_statement global return break const assign
%type <stmt> for_statement foreach_statement function_call if_statement op_else
%type <stmt> do_forever do_until do_while while compiler_statements function_def
%type <stmts> statements block local local_assign_list
%type <stmt> local_assign
%type <entry> table_statement
%type <entries> table_def
%type <params> op_param_list param_list
%type <op> op_assign

%%

start
    : statements { compiler.setRootBody($1); }
    ;

statements
    : %empty { $$ = Mossy::statementList(compiler, nullptr, nullptr); }
    | statements statement { $$ = Mossy::statementList(compiler, $1, $2); }
    ;

statement
    : eol { $$ = nullptr; }
    | simple_statement
    | block_statement
    | global
    | local { $$ = $1; }
    ;

eol : TK_EOL | ';' ;
op_eol : %empty | eol ;
op_comma : %empty | ',' ;

simple_statement
    : return
    | const
    | function_def
    | assign
    | for_statement
    | foreach_statement
    | TK_PLUSPLUS symbol_expr { $$ = Mossy::expressionStatement(compiler, Mossy::prefix(compiler, TOKEN_TK_PLUSPLUS, $2)); }
    | symbol_expr TK_PLUSPLUS { $$ = Mossy::expressionStatement(compiler, Mossy::prefix(compiler, TOKEN_TK_PLUSPLUS, $1)); }
    | TK_MINUSMINUS symbol_expr { $$ = Mossy::expressionStatement(compiler, Mossy::prefix(compiler, TOKEN_TK_MINUSMINUS, $2)); }
    | symbol_expr TK_MINUSMINUS { $$ = Mossy::expressionStatement(compiler, Mossy::prefix(compiler, TOKEN_TK_MINUSMINUS, $1)); }
    | symbol_expr op_assign expr { $$ = Mossy::expressionStatement(compiler, Mossy::binary(compiler, $2, $1, $3)); }
    | function_call
    | if_statement
    | do_until
    | do_while
    | do_forever
    | while
    | break
    | compiler_statements
    ;

op_assign
    : TK_PLUSEQ { $$ = TOKEN_TK_PLUSEQ; }
    | TK_MINUSEQ { $$ = TOKEN_TK_MINUSEQ; }
    | TK_MULEQ { $$ = TOKEN_TK_MULEQ; }
    | TK_MODEQ { $$ = TOKEN_TK_MODEQ; }
    | TK_DIVEQ { $$ = TOKEN_TK_DIVEQ; }
    | TK_OREQ { $$ = TOKEN_TK_OREQ; }
    | TK_ANDEQ { $$ = TOKEN_TK_ANDEQ; }
    ;

compiler_statements
    : TK_IMPORT '(' TK_STRING_LITERAL ')' TK_EOL { compiler.queueImport(std::string($3)); $$ = nullptr; }
    | TK_ADDFOLDER '(' TK_STRING_LITERAL ')' TK_EOL { compiler.addFolder(std::string($3)); $$ = nullptr; }
    | TK_PRAGMA '(' TK_STRING_LITERAL ')' TK_EOL { compiler.pragma(std::string($3)); $$ = nullptr; }
    ;

block
    : '{' { Mossy::openScope(compiler); } statements '}' { Mossy::closeScope(compiler); $$ = $3; }
    ;

block_statement : block { $$ = $1; } ;

symbol : TK_IDENTIFIER ;

return
    : TK_RETURN op_expr { $$ = Mossy::returnStatement(compiler, $2); }
    ;

break
    : TK_BREAK { $$ = Mossy::breakStatement(compiler); }
    | TK_CONTINUE { $$ = Mossy::continueStatement(compiler); }
    ;

local
    : TK_LOCAL local_assign_list { $$ = $2; }
    ;

local_assign_list
    : local_assign { $$ = Mossy::statementList(compiler, nullptr, $1); }
    | local_assign_list ',' local_assign { $$ = Mossy::statementList(compiler, $1, $3); }
    ;

local_assign
    : symbol { $$ = Mossy::localStatement(compiler, $1, nullptr); }
    | symbol '=' op_eol expr { $$ = Mossy::localStatement(compiler, $1, $4); }
    ;

global
    : TK_GLOBAL symbol { $$ = Mossy::globalStatement(compiler, $2, nullptr); }
    | TK_GLOBAL symbol '=' op_eol expr { $$ = Mossy::globalStatement(compiler, $2, $5); }
    ;

const
    : TK_CONST symbol '=' expr { Mossy::defineConstant(compiler, $2, $4); $$ = nullptr; }
    ;

op_param_list
    : %empty { $$ = Mossy::paramList(compiler); }
    | param_list
    ;

param_list
    : symbol { $$ = Mossy::paramList(compiler, nullptr, $1, nullptr); }
    | symbol '=' expr { $$ = Mossy::paramList(compiler, nullptr, $1, $3); }
    | param_list ',' symbol { $$ = Mossy::paramList(compiler, $1, $3, nullptr); }
    | param_list ',' symbol '=' expr { $$ = Mossy::paramList(compiler, $1, $3, $5); }
    ;

while
    : TK_WHILE '(' expr ')' op_eol block { $$ = Mossy::whileLoop(compiler, $3, $6); }
    ;

do_forever
    : TK_DO op_eol block eol { $$ = Mossy::doLoop(compiler, nullptr, $3); }
    ;

do_until
    : TK_DO op_eol block TK_UNTIL '(' expr ')' { $$ = Mossy::doLoop(compiler, Mossy::prefix(compiler, '!', $6), $3); }
    ;

do_while
    : TK_DO op_eol block TK_WHILE '(' expr ')' { $$ = Mossy::doLoop(compiler, $6, $3); }
    ;

foreach_local_symbol
    : TK_LOCAL symbol { Mossy::openLoopLocal(compiler, $2); $$ = $2; }
    ;

for_statement
    : TK_FOR '(' symbol_expr '=' expr TK_DOTDOTDOT expr ')' '{' { Mossy::openScope(compiler); } statements '}'
        { Mossy::closeScope(compiler); $$ = Mossy::rangeLoop(compiler, $3, $5, $7, $11); }
    | TK_FOR '(' foreach_local_symbol '=' expr TK_DOTDOTDOT expr ')' '{' statements '}'
        { $$ = Mossy::rangeLoop(compiler, Mossy::loopSymbol(compiler, $3), $5, $7, $10); Mossy::closeScope(compiler); }
    | TK_FOR '(' symbol_expr '=' expr ';' expr ';' expr ')' '{' { Mossy::openScope(compiler); } statements '}'
        { Mossy::closeScope(compiler); $$ = Mossy::forLoop(compiler, $3, $5, $7, $9, $13); }
    | TK_FOR '(' foreach_local_symbol '=' expr ';' expr ';' expr ')' '{' statements '}'
        { $$ = Mossy::forLoop(compiler, Mossy::loopSymbol(compiler, $3), $5, $7, $9, $12); Mossy::closeScope(compiler); }
    ;

foreach_statement
    : TK_FOREACH '(' symbol_expr TK_IN expr ')' block
        { $$ = Mossy::foreachLoop(compiler, nullptr, $3, $5, $7); }
    | TK_FOREACH '(' symbol_expr ',' symbol_expr TK_IN expr ')' block
        { $$ = Mossy::foreachLoop(compiler, $3, $5, $7, $9); }
    | TK_FOREACH '(' foreach_local_symbol TK_IN expr ')' block
        { $$ = Mossy::foreachLoop(compiler, nullptr, Mossy::loopSymbol(compiler, $3), $5, $7); Mossy::closeScope(compiler); }
    | TK_FOREACH '(' foreach_local_symbol ',' symbol TK_IN { Mossy::declareLoopLocal(compiler, $5); } expr ')' block
        { $$ = Mossy::foreachLoop(compiler, Mossy::loopSymbol(compiler, $3), Mossy::loopSymbol(compiler, $5), $8, $10); Mossy::closeScope(compiler); }
    | TK_FOREACH '(' symbol_expr TK_IN expr TK_DOTDOTDOT expr ')' '{' { Mossy::openScope(compiler); } statements '}'
        { Mossy::closeScope(compiler); $$ = Mossy::rangeLoop(compiler, $3, $5, $7, $11); }
    | TK_FOREACH '(' foreach_local_symbol TK_IN expr TK_DOTDOTDOT expr ')' '{' statements '}'
        { $$ = Mossy::rangeLoop(compiler, Mossy::loopSymbol(compiler, $3), $5, $7, $10); Mossy::closeScope(compiler); }
    ;

function_def
    : TK_FUNCTION symbol '(' op_param_list ')' { $<definition>$ = Mossy::beginFunction(compiler, $2, $4); } op_eol '{' statements '}'
        { $$ = Mossy::endFunction(compiler, $<definition>6, $9); }
    ;

function_def_expr
    : TK_FUNCTION '(' op_param_list ')' { $<function>$ = Mossy::beginLambda(compiler, $3); } op_eol block
        { $$ = Mossy::endLambda(compiler, $<function>5, $7); }
    | TK_QUICK_FUNCTION { $<function>$ = Mossy::beginLambda(compiler, nullptr); } statements '}'
        { $$ = Mossy::endLambda(compiler, $<function>2, $3); }
    | TK_RETURN_FUNCTION { $<function>$ = Mossy::beginLambda(compiler, nullptr); } expr
        { $$ = Mossy::endReturnLambda(compiler, $<function>2, $3); }
    ;

function_call
    : symbol_expr '(' op_expr_list ')' { $$ = Mossy::callStatement(compiler, $1, $3); }
    ;

function_call_expr
    : symbol_expr '(' op_expr_list ')' { $$ = Mossy::call(compiler, $1, $3); }
    ;

if_statement
    : TK_IF '(' expr ')' op_eol statement op_else { $$ = Mossy::ifStatement(compiler, $3, $6, $7); }
    ;

op_else
    : op_eol { $$ = nullptr; }
    | TK_ELSE op_eol statement { $$ = $3; }
    ;

assign
    : symbol_expr '=' op_eol expr { $$ = Mossy::assign(compiler, $1, $4); }
    | symbol_expr TK_NEWSLOT op_eol expr { $$ = Mossy::newSlot(compiler, $1, $4); }
    | symbol_expr TK_NEWSLOT TK_DELETE { $$ = Mossy::newSlot(compiler, $1, nullptr); }
    ;

table_def
    : %empty { $$ = Mossy::tableEntries(compiler, nullptr, nullptr); }
    | table_def table_statement { $$ = Mossy::tableEntries(compiler, $1, $2); }
    ;

table_statement
    : symbol '=' op_eol expr op_comma { $$ = Mossy::tableEntry(compiler, $1, $4); }
    | symbol TK_NEWSLOT op_eol expr op_comma { $$ = Mossy::tableEntry(compiler, $1, $4); }
    | TK_STRING_LITERAL ':' op_eol expr op_comma { $$ = Mossy::tableEntry(compiler, $1, $4); }
    | TK_FUNCTION symbol '(' op_param_list ')' { $<function>$ = Mossy::beginLambda(compiler, $4); } op_eol block
        { $$ = Mossy::tableEntry(compiler, $2, Mossy::endLambda(compiler, $<function>6, $8)); }
    | eol { $$ = nullptr; }
    ;

array_def
    : %empty { $$ = nullptr; }
    | array_list
    ;

array_list
    : op_eol expr op_eol { $$ = Mossy::expressionList(compiler, nullptr, $2); }
    | array_list op_comma op_eol expr op_eol { $$ = Mossy::expressionList(compiler, $1, $4); }
    ;

op_expr
    : %empty { $$ = nullptr; }
    | expr
    ;

op_expr_list
    : %empty { $$ = Mossy::expressionList(compiler, nullptr, nullptr); }
    | expr_list
    ;

expr_list
    : op_eol expr op_eol { $$ = Mossy::expressionList(compiler, nullptr, $2); }
    | expr_list ',' op_eol expr op_eol { $$ = Mossy::expressionList(compiler, $1, $4); }
    ;

ternary_expr
    : expr '?' op_eol expr ':' op_eol expr { $$ = Mossy::ternary(compiler, $1, $4, $7); }
    | expr '?' ':' expr { $$ = Mossy::ternary(compiler, $1, nullptr, $4); }
    ;

expr
    : math_operation
    | symbol { $$ = Mossy::nameExpression(compiler, $1); }
    | TK_DOUBLE_COLON symbol { $$ = Mossy::rootName(compiler, $2); }
    | expr '.' symbol { $$ = Mossy::member(compiler, '.', $1, $3); }
    | expr TK_SAFEDOT symbol { $$ = Mossy::member(compiler, TOKEN_TK_SAFEDOT, $1, $3); }
    | expr '[' expr ']' { $$ = Mossy::binary(compiler, TOKEN_TK_INDEX, $1, $3); }
    | expr TK_SAFEINDEX expr ']' { $$ = Mossy::binary(compiler, TOKEN_TK_SAFEINDEX, $1, $3); }
    | expr '(' op_expr_list ')' { $$ = Mossy::call(compiler, $1, $3); }
    | TK_INTEGER { $$ = Mossy::intConstant(compiler, $1); }
    | TK_NULL { $$ = Mossy::nullConstant(compiler); }
    | TK_TRUE { $$ = Mossy::boolConstant(compiler, true); }
    | TK_FALSE { $$ = Mossy::boolConstant(compiler, false); }
    | TK_FLOAT { $$ = Mossy::floatConstant(compiler, $1); }
    | TK_STRING_LITERAL { $$ = Mossy::stringConstant(compiler, $1); }
    | ternary_expr
    | '-' expr %prec TK_UMINUS { $$ = Mossy::prefix(compiler, '-', $2); }
    | '!' expr %prec TK_NOT { $$ = Mossy::prefix(compiler, '!', $2); }
    | '~' expr %prec TK_BNOT { $$ = Mossy::prefix(compiler, '~', $2); }
    | '(' expr ')' { $$ = $2; }
    | '{' table_def '}' { $$ = Mossy::table(compiler, $2); }
    | '[' array_def ']' { $$ = Mossy::array(compiler, $2); }
    | TK_PLUSPLUS symbol_expr { $$ = Mossy::prefix(compiler, TOKEN_TK_PLUSPLUS, $2); }
    | symbol TK_PLUSPLUS { $$ = Mossy::postfix(compiler, TOKEN_TK_PLUSPLUS, Mossy::nameExpression(compiler, $1)); }
    | TK_MINUSMINUS symbol_expr { $$ = Mossy::prefix(compiler, TOKEN_TK_MINUSMINUS, $2); }
    | symbol TK_MINUSMINUS { $$ = Mossy::postfix(compiler, TOKEN_TK_MINUSMINUS, Mossy::nameExpression(compiler, $1)); }
    | symbol_expr TK_PLUSEQ expr { $$ = Mossy::binary(compiler, TOKEN_TK_PLUSEQ, $1, $3); }
    | symbol_expr TK_MINUSEQ expr { $$ = Mossy::binary(compiler, TOKEN_TK_MINUSEQ, $1, $3); }
    | symbol_expr TK_MULEQ expr { $$ = Mossy::binary(compiler, TOKEN_TK_MULEQ, $1, $3); }
    | symbol_expr TK_DIVEQ expr { $$ = Mossy::binary(compiler, TOKEN_TK_DIVEQ, $1, $3); }
    | function_def_expr
    | function_call_expr
    ;

symbol_expr
    : symbol { $$ = Mossy::nameExpression(compiler, $1); }
    | TK_DOUBLE_COLON symbol { $$ = Mossy::rootName(compiler, $2); }
    | symbol_expr '.' symbol { $$ = Mossy::member(compiler, '.', $1, $3); }
    | symbol_expr '[' expr ']' { $$ = Mossy::binary(compiler, TOKEN_TK_INDEX, $1, $3); }
    | function_call_expr
    ;

math_operation
    : expr '+' op_eol expr { $$ = Mossy::binary(compiler, '+', $1, $4); }
    | expr '-' op_eol expr { $$ = Mossy::binary(compiler, '-', $1, $4); }
    | expr '*' op_eol expr { $$ = Mossy::binary(compiler, '*', $1, $4); }
    | expr '/' op_eol expr { $$ = Mossy::binary(compiler, '/', $1, $4); }
    | expr '%' op_eol expr { $$ = Mossy::binary(compiler, '%', $1, $4); }
    | expr '&' op_eol expr { $$ = Mossy::binary(compiler, '&', $1, $4); }
    | expr '|' op_eol expr { $$ = Mossy::binary(compiler, '|', $1, $4); }
    | expr TK_LAND op_eol expr { $$ = Mossy::binary(compiler, TOKEN_TK_LAND, $1, $4); }
    | expr TK_LOR op_eol expr { $$ = Mossy::binary(compiler, TOKEN_TK_LOR, $1, $4); }
    | expr TK_IN op_eol expr { $$ = Mossy::binary(compiler, TOKEN_TK_IN, $1, $4); }
    | expr TK_EQEQ op_eol expr { $$ = Mossy::binary(compiler, TOKEN_TK_EQEQ, $1, $4); }
    | expr TK_NEQ op_eol expr { $$ = Mossy::binary(compiler, TOKEN_TK_NEQ, $1, $4); }
    | expr '>' op_eol expr { $$ = Mossy::binary(compiler, '>', $1, $4); }
    | expr '<' op_eol expr { $$ = Mossy::binary(compiler, '<', $1, $4); }
    | expr TK_GEQ op_eol expr { $$ = Mossy::binary(compiler, TOKEN_TK_GEQ, $1, $4); }
    | expr TK_LEQ op_eol expr { $$ = Mossy::binary(compiler, TOKEN_TK_LEQ, $1, $4); }
    | expr TK_SHIFTR op_eol expr { $$ = Mossy::binary(compiler, TOKEN_TK_SHIFTR, $1, $4); }
    | expr TK_SHIFTL op_eol expr { $$ = Mossy::binary(compiler, TOKEN_TK_SHIFTL, $1, $4); }
    | expr '!' TK_IN op_eol expr { $$ = Mossy::prefix(compiler, '!', Mossy::binary(compiler, TOKEN_TK_IN, $1, $5)); }
    ;

%%

// The names a yacc-style parser prints for end of input and stray bytes.
static const char* symbolName(yysymbol_kind_t symbol)
{
    switch (symbol) {
    case YYSYMBOL_YYEOF:
        return "$end";
    case YYSYMBOL_YYUNDEF:
        return "$undefined";
    default:
        return yysymbol_name(symbol);
    }
}

static int yyreport_syntax_error(const yypcontext_t* context, Mossy::Compiler& compiler)
{
    constexpr int kMostNamed = 4;
    yysymbol_kind_t expected[kMostNamed + 1];
    const int count = yypcontext_expected_tokens(context, expected, kMostNamed + 1);
    std::vector<const char*> names;
    if (count >= 1 && count <= kMostNamed) {
        for (int i = 0; i < count; ++i)
            names.push_back(symbolName(expected[i]));
    }
    compiler.syntaxError(Mossy::syntaxErrorText(symbolName(yypcontext_token(context)), names));
}
