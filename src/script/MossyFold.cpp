// Folding of constant operands. Int arithmetic wraps at 32 bits, as the
// virtual machine's does; a float operand makes the operation a float one.
#include "script/MossyFold.h"

#include "script/MossyBuild.h"
#include "script/MossyCompiler.h"
#include "script/MossyTokens.h"

#include <cmath>
#include <limits>

namespace Mossy {

namespace {

const ConstExpression* asConstant(const Expression& expression)
{
    return expression.isConst() ? static_cast<const ConstExpression*>(&expression) : nullptr;
}

const ConstExpression* asNumber(const Expression& expression)
{
    return expression.isNumber() ? static_cast<const ConstExpression*>(&expression) : nullptr;
}

float floatOf(const ConstExpression& constant)
{
    return constant.kind == ConstKind::Float ? constant.floatValue : static_cast<float>(constant.intValue);
}

bool isZero(const ConstExpression& constant)
{
    return constant.kind == ConstKind::Float ? constant.floatValue == 0 : constant.intValue == 0;
}

int32_t wrap(uint32_t value) { return static_cast<int32_t>(value); }

// The operators that give a bool, the same for int and float operands.
template <typename Number>
ConstExpression* foldTruth(Compiler& compiler, int32_t op, Number left, Number right)
{
    switch (op) {
    case TK_EQEQ: return boolConstant(compiler, left == right);
    case TK_NEQ: return boolConstant(compiler, left != right);
    case TK_LAND: return boolConstant(compiler, left != 0 && right != 0);
    case TK_LOR:
        // NaN compares unequal to zero, so it counts as true.
        return boolConstant(compiler, left != 0 || right != 0);
    default: return nullptr;
    }
}

ConstExpression* foldFloats(Compiler& compiler, int32_t op, float left, float right)
{
    switch (op) {
    case '&': return intConstant(compiler, truncateToInt(left) & truncateToInt(right));
    case '|': return intConstant(compiler, truncateToInt(left) | truncateToInt(right));
    case '+': return floatConstant(compiler, left + right);
    case '-': return floatConstant(compiler, left - right);
    case '*': return floatConstant(compiler, left * right);
    case '/':
        if (right == 0)
            compiler.fail("divide by 0");
        return floatConstant(compiler, left / right);
    default: return foldTruth(compiler, op, left, right);
    }
}

ConstExpression* foldInts(Compiler& compiler, int32_t op, int32_t left, int32_t right)
{
    const uint32_t a = static_cast<uint32_t>(left);
    const uint32_t b = static_cast<uint32_t>(right);
    switch (op) {
    case '&': return intConstant(compiler, left & right);
    case '|': return intConstant(compiler, left | right);
    case '+': return intConstant(compiler, wrap(a + b));
    case '-': return intConstant(compiler, wrap(a - b));
    case '*': return intConstant(compiler, wrap(a * b));
    case '/':
        if (right == 0)
            compiler.fail("divide by 0");
        // The one quotient that does not fit wraps instead of trapping.
        if (left == std::numeric_limits<int32_t>::min() && right == -1)
            return intConstant(compiler, left);
        return intConstant(compiler, left / right);
    default: return foldTruth(compiler, op, left, right);
    }
}

// A chain of "+" grows its left operand, which no other node refers to once
// folded; making a new constant at each step would keep every intermediate
// string alive until the compile ends, quadratic in the chain's length.
ConstExpression* concatenate(Compiler& compiler, ConstExpression& left, const ConstExpression& right)
{
    if (left.named)
        return stringConstant(compiler, left.stringValue + right.stringValue);
    left.stringValue += right.stringValue;
    return &left;
}

} // namespace

ConstExpression* foldPrefix(Compiler& compiler, int32_t op, const Expression& operand)
{
    const ConstExpression* constant = asNumber(operand);
    if (!constant)
        return nullptr;
    if (op == '!')
        return boolConstant(compiler, isZero(*constant));
    // "~" is computed at run time; "++" and "--" need a variable, and the
    // run-time error for a constant target is the one that says so.
    if (op != '-')
        return nullptr;
    if (constant->kind == ConstKind::Float)
        return floatConstant(compiler, -constant->floatValue);
    return intConstant(compiler, wrap(0u - static_cast<uint32_t>(constant->intValue)));
}

ConstExpression* foldBinary(Compiler& compiler, int32_t op, Expression& left, const Expression& right)
{
    ConstExpression* leftString = left.isString() ? static_cast<ConstExpression*>(&left) : nullptr;
    const ConstExpression* rightString = right.isString() ? asConstant(right) : nullptr;
    if (op == '+' && leftString && rightString)
        return concatenate(compiler, *leftString, *rightString);
    const ConstExpression* a = asNumber(left);
    const ConstExpression* b = asNumber(right);
    if (!a || !b)
        return nullptr;
    if (a->kind == ConstKind::Float || b->kind == ConstKind::Float)
        return foldFloats(compiler, op, floatOf(*a), floatOf(*b));
    return foldInts(compiler, op, a->intValue, b->intValue);
}

Expression* foldTernary(Expression* condition, Expression* thenValue, Expression* elseValue)
{
    const ConstExpression* constant = asConstant(*condition);
    if (!constant)
        return nullptr;
    bool selectsThen = false;
    if (constant->kind == ConstKind::Float)
        selectsThen = truncateToInt(constant->floatValue) != 0;
    else if (constant->kind == ConstKind::Int || constant->kind == ConstKind::Bool)
        selectsThen = constant->intValue != 0;
    if (!selectsThen)
        return elseValue;
    return thenValue ? thenValue : condition;
}

} // namespace Mossy
