// Constant folding done while the tree is built: operators on constant
// operands become one constant, and a ternary with a constant condition
// becomes the branch it selects. Everything else is left to run time.
#pragma once

#include "core/GGNumberConvert.h"
#include "script/MossyTree.h"

#include <cstdint>

namespace Mossy {

class Compiler;

// The constant a prefix operator gives, or null when it is not folded.
ConstExpression* foldPrefix(Compiler& compiler, int32_t op, const Expression& operand);
// The constant a two-operand operator gives, or null when it is not folded.
// Division by a constant zero fails the compile. A string concatenation may
// reuse the left operand's node.
ConstExpression* foldBinary(Compiler& compiler, int32_t op, Expression& left, const Expression& right);
// The branch a constant condition selects (the condition itself when
// thenValue is null), or null when the condition is not constant.
Expression* foldTernary(Expression* condition, Expression* thenValue, Expression* elseValue);

} // namespace Mossy
