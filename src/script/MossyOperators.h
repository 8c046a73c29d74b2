// The operators on script values that are not worth inlining into the
// interpreter: mixed kinds, strings, points, and every failure message. The
// interpreter handles int and float pairs itself and calls these otherwise.
#pragma once

#include "script/MossyOpcodes.h"
#include "script/MossyValue.h"

#include <string>

namespace Mossy {

class Thread;

// "==": numbers by value (floats within 0.0001), strings and heap objects by
// identity, points by both components.
bool valuesEqual(const Value& a, const Value& b);
// Element equality of `in` and the array search: numbers by exact value,
// everything else as "==".
bool sameElement(const Value& a, const Value& b);

// OP_ADD ... OP_GEQ, OP_BAND, OP_BOR, OP_IN. Returns 0 with the result in
// out (a new string is not yet retained), or the code of the reported error.
int binaryOperation(Thread& thread, Op op, const Value& left, const Value& right, Value& out);
// OP_UNOT, OP_UMINUS, OP_UONECOMP.
int unaryOperation(Thread& thread, Op op, const Value& value, Value& out);
// target op= operand through a reference; the target is updated in place.
int compoundOperation(Thread& thread, char op, Value& target, const Value& operand);
// OP_INDEX on any container; out is not retained.
int indexValue(Thread& thread, const Value& container, const Value& key, bool safe, Value& out);

// Appends the text that printing and concatenation share for null ("(null)"),
// ints ("%d"), floats ("%g"), points ("(%g,%g)") and strings; false for
// other kinds.
bool appendPlainText(std::string& text, const Value& value);

// Appends the text a value gives in string concatenation; false when the
// kind has none. A table's text may call its "_tostring" member.
bool appendConcatText(Thread& thread, std::string& text, const Value& value);

} // namespace Mossy
