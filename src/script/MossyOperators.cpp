// Operators on script values of mixed kinds, strings and points, with the
// messages scripts see when a combination is not supported. Integer results
// wrap at 32 bits; the one division that cannot (the smallest int by -1)
// gives the wrapped result instead of trapping.
#include "script/MossyOperators.h"

#include "script/MossyHeap.h"
#include "script/MossyVM.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace Mossy {

namespace {

const char* operatorText(Op op)
{
    switch (op) {
    case OP_ADD: return "+";
    case OP_SUB: return "-";
    case OP_MUL: return "*";
    case OP_DIV: return "/";
    case OP_LT: return "<";
    case OP_GT: return ">";
    case OP_LEQ: return "<=";
    case OP_GEQ: return ">=";
    case OP_MOD: return "%";
    case OP_BAND: return "&";
    case OP_BOR: return "|";
    case OP_SHIFTL: return "<<";
    case OP_SHIFTR: return ">>";
    default: return "unknown";
    }
}

bool numberOrNull(const Value& v) { return v.isNumber() || v.isNull(); }

// The number in parentheses is 2 when both sides have the same kind and 3 when they differ.
int kindMismatch(Thread& thread, const char* text, const Value& left, const Value& right)
{
    return thread.reportError(kErrorArithmetic, "%s between '%s' and '%s' (%d)", text, kindName(left.kind),
                              kindName(right.kind), left.kind == right.kind ? 2 : 3);
}

int32_t wrapAdd(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
int32_t wrapSub(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
int32_t wrapMul(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// Dividing by -1 is negation, done with wrapping subtraction, so INT_MIN / -1 gives INT_MIN
// instead of trapping.
int32_t safeDivide(int32_t a, int32_t b)
{
    if (b == -1)
        return wrapSub(0, a);
    return a / b;
}

// Any a % -1 is 0, so that case is answered directly, which also keeps INT_MIN % -1 from trapping.
int32_t safeModulo(int32_t a, int32_t b) { return b == -1 ? 0 : a % b; }

bool isZero(const Value& v)
{
    // Null, int 0 and float 0.0 all count as zero, so dividing by null reports "Divide by zero".
    return v.isNull() || (v.kind == kInt && v.i == 0) || (v.kind == kFloat && v.f == 0.0f);
}

// +, -, *, / and the comparisons on two numbers (null read as the int 0).
Value numberArithmetic(Op op, const Value& left, const Value& right)
{
    // The int path is taken unless one side is a float, so 7 / 2 gives the int 3 and 7 / 2.0 gives
    // the float 3.5. Comparisons give the int 1 or 0 on both paths.
    if (left.kind != kFloat && right.kind != kFloat) {
        const int32_t a = left.asInt();
        const int32_t b = right.asInt();
        switch (op) {
        case OP_ADD: return Value::makeInt(wrapAdd(a, b));
        case OP_SUB: return Value::makeInt(wrapSub(a, b));
        case OP_MUL: return Value::makeInt(wrapMul(a, b));
        case OP_DIV: return Value::makeInt(safeDivide(a, b));
        case OP_LT: return Value::makeInt(a < b);
        case OP_GT: return Value::makeInt(a > b);
        case OP_LEQ: return Value::makeInt(a <= b);
        default: return Value::makeInt(a >= b);
        }
    }
    const float a = left.asFloat();
    const float b = right.asFloat();
    switch (op) {
    case OP_ADD: return Value::makeFloat(a + b);
    case OP_SUB: return Value::makeFloat(a - b);
    case OP_MUL: return Value::makeFloat(a * b);
    case OP_DIV: return Value::makeFloat(a / b);
    case OP_LT: return Value::makeInt(a < b);
    case OP_GT: return Value::makeInt(a > b);
    case OP_LEQ: return Value::makeInt(a <= b);
    default: return Value::makeInt(a >= b);
    }
}

// Works one point component at a time; a comparison gives 1.0 or 0.0 per component, so the result
// is still a point.
float componentOp(Op op, float a, float b)
{
    switch (op) {
    case OP_ADD: return a + b;
    case OP_SUB: return a - b;
    case OP_MUL: return a * b;
    case OP_DIV: return a / b;
    case OP_LT: return a < b ? 1.0f : 0.0f;
    case OP_GT: return a > b ? 1.0f : 0.0f;
    case OP_LEQ: return a <= b ? 1.0f : 0.0f;
    default: return a >= b ? 1.0f : 0.0f;
    }
}

int integerOperation(Thread& thread, Op op, const Value& left, const Value& right, Value& out)
{
    // When exactly one side is a number or null, the message names the operator "unknown" and
    // carries code 4. When both sides are other kinds, it goes through kindMismatch.
    if (!numberOrNull(left) || !numberOrNull(right)) {
        if (numberOrNull(left) || numberOrNull(right)) {
            return thread.reportError(kErrorArithmetic, "%s between '%s' and '%s' (4)", "unknown",
                                      kindName(left.kind), kindName(right.kind));
        }
        return kindMismatch(thread, operatorText(op), left, right);
    }
    const int32_t a = left.asInt();
    const int32_t b = right.asInt();
    switch (op) {
    case OP_MOD:
        if (b == 0)
            return thread.reportError(kErrorArithmetic, "Mod by zero");
        out = Value::makeInt(safeModulo(a, b));
        return 0;
    case OP_BAND: out = Value::makeInt(a & b); return 0;
    case OP_BOR: out = Value::makeInt(a | b); return 0;
    case OP_SHIFTL:
        // The shift count is masked to its low five bits, so 1 << 33 gives 2. The left shift is
        // done on the unsigned value so that bits shifted out wrap.
        out = Value::makeInt(static_cast<int32_t>(static_cast<uint32_t>(a) << (b & 31)));
        return 0;
    // The default case is reached only for OP_SHIFTR.
    default: out = Value::makeInt(a >> (b & 31)); return 0;
    }
}

void appendFormatted(std::string& text, const char* format, double a, double b = 0)
{
    char buffer[64];
    const int n = std::snprintf(buffer, sizeof buffer, format, a, b);
    // snprintf returns the length it wanted, which can exceed the buffer, or a negative value on
    // failure. Clamping it to 0..63 appends only bytes that were written. The unused b argument is
    // ignored by one-value formats such as "%g".
    text.append(buffer, static_cast<size_t>(std::max(0, std::min(n, static_cast<int>(sizeof buffer) - 1))));
}

// left's text followed by right's concatenation text as a new string. The
// right side's text is made first (a table's may run its "_tostring"
// member), so only the joining itself can meet the payload limit.
int concatenate(Thread& thread, const Value& left, const Value& right, Value& out)
{
    // tail is filled only when right is not a string. Kinds that appendConcatText does not handle
    // report a "+" kind mismatch.
    std::string tail;
    if (right.kind != kString && !appendConcatText(thread, tail, right))
        return kindMismatch(thread, "+", left, right);
    // A table's "_tostring" may have raised an error on the VM while producing the tail, so that
    // error is returned before any joining.
    if (thread.vm()->errorCode())
        return thread.vm()->errorCode();
    String* joined = nullptr;
    const Growth growth = String::internJoined(left.string->view(),
                                               right.kind == kString ? right.string->view() : tail, joined);
    // A Growth other than Done means the join could not be made, and it is reported as "String too
    // long".
    if (growth != Growth::Done)
        return thread.reportGrowth(growth, "String too long");
    out = Value::makeObject(kString, joined);
    return 0;
}

int inOperation(Thread& thread, const Value& left, const Value& right, Value& out)
{
    switch (right.kind) {
    case kTable:
        if (left.kind != kString)
            return thread.reportError(kErrorType, "Indexing table with non-string.");
        // For a table, only a string key may be tested. For an array, "in" is true when find gives
        // an index of 0 or more.
        out = Value::makeInt(right.table->lookupSafe(left.string) != nullptr);
        return 0;
    case kArray: out = Value::makeInt(right.array->find(left) >= 0); return 0;
    case kString:
        if (left.kind != kString)
            return thread.reportError(kErrorArithmetic, "Using 'in' on non-table or array.");
        // For strings, "in" is a substring test with strstr, so it stops at the first NUL in
        // either text.
        out = Value::makeInt(std::strstr(right.string->text(), left.string->text()) != nullptr);
        return 0;
    // Anything "in" null is false, never an error.
    case kNull: out = Value::makeInt(0); return 0;
    default: return thread.reportError(kErrorArithmetic, "Using 'in' on non-table or array.");
    }
}

} // namespace

bool appendPlainText(std::string& text, const Value& value)
{
    // Covers the kinds that have fixed text: 0.5 gives "0.5" and the point (1,2) gives "(1,2)". It
    // returns false for every other kind so the caller can decide.
    switch (value.kind) {
    case kString: text.append(value.string->view()); return true;
    case kNull: text.append("(null)"); return true;
    case kPoint: appendFormatted(text, "(%g,%g)", value.point.x, value.point.y); return true;
    case kInt: text.append(std::to_string(value.i)); return true;
    case kFloat: appendFormatted(text, "%g", value.f); return true;
    default: return false;
    }
}

bool appendConcatText(Thread& thread, std::string& text, const Value& value)
{
    if (appendPlainText(text, value))
        return true;
    switch (value.kind) {
    case kArray: text.append("(array)"); return true;
    case kTable:
        // A table is given its "_tostring" text; when that call does not finish with Done,
        // "((table))" is appended instead.
        if (thread.vm()->callToString(thread, value.table, text) != MossyVM::ToStringResult::Done)
            text.append("((table))");
        return true;
    default: return false;
    }
}

bool valuesEqual(const Value& a, const Value& b)
{
    if (a.kind == kInt && b.kind == kInt)
        return a.i == b.i;
    // Two floats are equal when their bits match or when they differ by less than 0.0001, so 0.1
    // equals 0.10005.
    if (a.kind == kFloat && b.kind == kFloat)
        return a.u == b.u || std::fabs(a.f - b.f) < 0.0001f;
    // An int and a float are compared as floats, so the int 16777217 equals 16777216.0f, because
    // the conversion rounds the int.
    if (a.kind == kInt && b.kind == kFloat)
        return static_cast<float>(a.i) == b.f;
    if (a.kind == kFloat && b.kind == kInt)
        return a.f == static_cast<float>(b.i);
    if (a.kind != b.kind)
        return false;
    if (a.kind == kNull)
        return true;
    if (a.kind == kPoint)
        return a.point.x == b.point.x && a.point.y == b.point.y;
    // Heap values are equal only when they are the same object.
    if (a.isHeap())
        return a.object == b.object;
    return false;
}

bool sameElement(const Value& a, const Value& b)
{
    // Unlike valuesEqual, there is no tolerance here. Two ints must also be equal as ints, so
    // 16777216 and 16777217, which round to the same float, are different elements.
    if (a.isNumber() && b.isNumber())
        return a.asFloat() == b.asFloat() && (a.kind == kFloat || b.kind == kFloat || a.i == b.i);
    return valuesEqual(a, b);
}

int binaryOperation(Thread& thread, Op op, const Value& left, const Value& right, Value& out)
{
    // Equality and "in" accept any kinds, and the five integer operators go to integerOperation
    // before the mixed-kind rules below are tried.
    switch (op) {
    case OP_EQEQ: out = Value::makeInt(valuesEqual(left, right)); return 0;
    case OP_NEQ: out = Value::makeInt(!valuesEqual(left, right)); return 0;
    case OP_IN: return inOperation(thread, left, right, out);
    case OP_MOD:
    case OP_BAND:
    case OP_BOR:
    case OP_SHIFTL:
    case OP_SHIFTR: return integerOperation(thread, op, left, right, out);
    default: break;
    }
    // A string on the left turns + into concatenation whatever the right side is, so "a" + 1 gives
    // "a1".
    if (op == OP_ADD && left.kind == kString)
        return concatenate(thread, left, right, out);
    const bool arithmetic = op == OP_ADD || op == OP_SUB || op == OP_MUL || op == OP_DIV;
    if (numberOrNull(left) && numberOrNull(right)) {
        // The zero check covers float division too, so 1.0 / 0 reports "Divide by zero" instead of
        // giving an infinity.
        if (op == OP_DIV && isZero(right))
            return thread.reportError(kErrorArithmetic, "Divide by zero");
        out = numberArithmetic(op, left, right);
        return 0;
    }
    // A point may be combined with a number or null only by +, -, * or /, and the number applies
    // to both components: (2,4) / 2 gives (1,2). Comparing a point needs a point on the right.
    if (left.kind == kPoint && (right.kind == kPoint || (arithmetic && numberOrNull(right)))) {
        if (op == OP_DIV && right.kind != kPoint && isZero(right))
            return thread.reportError(kErrorArithmetic, "Divide by zero");
        const float bx = right.kind == kPoint ? right.point.x : right.asFloat();
        const float by = right.kind == kPoint ? right.point.y : right.asFloat();
        out = Value::makePoint(componentOp(op, left.point.x, bx), componentOp(op, left.point.y, by));
        return 0;
    }
    return kindMismatch(thread, operatorText(op), left, right);
}

int unaryOperation(Thread& thread, Op op, const Value& value, Value& out)
{
    switch (op) {
    case OP_UNOT:
        // Null and numbers are negated by their int value. Every heap value counts as true, so
        // !value gives 0, and other kinds such as points are an error.
        if (value.isNull() || value.isNumber()) {
            out = Value::makeInt(value.asInt() == 0);
            return 0;
        }
        if (value.isHeap()) {
            out = Value::makeInt(0);
            return 0;
        }
        return thread.reportError(kErrorArithmetic, "%c between '%s' and '%s'", '!', kindName(value.kind),
                                  kindName(value.kind));
    case OP_UMINUS:
        // Negating null gives null. Negating an int wraps, so -INT_MIN stays INT_MIN.
        if (value.isNull())
            out = Value();
        else if (value.kind == kInt)
            out = Value::makeInt(wrapSub(0, value.i));
        else if (value.kind == kFloat)
            out = Value::makeFloat(-value.f);
        else
            return thread.reportError(kErrorArithmetic, "- %s", kindName(value.kind));
        return 0;
    // This is ~: null is read as 0 and gives -1, and a float is converted with floatToInt,
    // complemented, and returned as a float.
    default:
        if (value.isNull())
            out = Value::makeInt(-1);
        else if (value.kind == kInt)
            out = Value::makeInt(~value.i);
        else if (value.kind == kFloat)
            out = Value::makeFloat(static_cast<float>(~floatToInt(value.f)));
        else
            return thread.reportError(kErrorArithmetic, "- %s", kindName(value.kind));
        return 0;
    }
}

namespace {

// Only the seven compound-assignment characters map to an operator; any other character gives
// OP_NOP, which compoundOperation reports as a mismatch.
Op operatorForCharacter(char op)
{
    switch (op) {
    case '+': return OP_ADD;
    case '-': return OP_SUB;
    case '*': return OP_MUL;
    case '/': return OP_DIV;
    case '%': return OP_MOD;
    case '&': return OP_BAND;
    case '|': return OP_BOR;
    default: return OP_NOP;
    }
}

} // namespace

// Updates target in place. Shifts have no character here, so they are always a mismatch.
int compoundOperation(Thread& thread, char character, Value& target, const Value& operand)
{
    const Op op = operatorForCharacter(character);
    auto mismatch = [&] {
        return thread.reportError(kErrorArithmetic, "%c between '%s' and '%s'", character,
                                  kindName(target.kind), kindName(operand.kind));
    };
    if (op == OP_NOP)
        return mismatch();
    // A null target takes the operand's number kind first, so null += 5 gives the int 5 and null
    // += 1.5 gives the float 1.5.
    if (target.isNull() && numberOrNull(operand))
        target = operand.kind == kFloat ? Value::makeFloat(0) : Value::makeInt(0);
    if (target.isNumber() && numberOrNull(operand)) {
        Value result;
        if (op == OP_MOD || op == OP_BAND || op == OP_BOR) {
            if (int code = integerOperation(thread, op, target, operand, result))
                return code;
        } else {
            if (op == OP_DIV && isZero(operand))
                return thread.reportError(kErrorArithmetic, "Divide by zero");
            result = numberArithmetic(op, target, operand);
        }
        target = result;
        return 0;
    }
    // Only a string, table or point operand is appended to a string target; an int operand falls
    // through to the mismatch.
    if (target.kind == kString && op == OP_ADD &&
        (operand.kind == kString || operand.kind == kTable || operand.kind == kPoint)) {
        Value joined;
        if (const int code = concatenate(thread, target, operand, joined))
            return code;
        assign(target, joined);
        return 0;
    }
    // Only one of the seven mapped operators reaches here, so op <= OP_DIV selects +, -, * and /.
    // Point division has no zero check.
    if (target.kind == kPoint && operand.kind == kPoint && op <= OP_DIV) {
        target = Value::makePoint(componentOp(op, target.point.x, operand.point.x),
                                  componentOp(op, target.point.y, operand.point.y));
        return 0;
    }
    return mismatch();
}

int indexValue(Thread& thread, const Value& container, const Value& key, bool safe, Value& out)
{
    switch (container.kind) {
    case kTable: {
        if (key.kind != kString) {
            // A safe index with a null key gives null; any other non-string key is a type error.
            if (safe && key.isNull()) {
                out = Value();
                return 0;
            }
            return thread.reportError(kErrorType, "Indexing table with non-string.");
        }
        Value* slot = safe ? container.table->lookupSafe(key.string) : container.table->lookup(key.string);
        if (slot) {
            out = *slot;
            return 0;
        }
        if (safe) {
            out = Value();
            return 0;
        }
        return thread.reportError(kErrorGeneric, "Can't find index %s.", key.string->text());
    }
    case kString: {
        const int32_t index = key.asInt();
        if (key.isNumber() && index >= 0 && index < container.string->length()) {
            // A string indexed by a number gives its byte as a signed int, so "Az"[0] gives 65 and
            // a byte above 127 gives a negative value. The key is converted before the kind check,
            // but that value is used only when the key is a number.
            out = Value::makeInt(static_cast<signed char>(container.string->text()[index]));
            return 0;
        }
        if (safe) {
            out = Value();
            return 0;
        }
        if (!key.isNumber())
            return thread.reportError(kErrorBadCall, "String indexed with non-int.");
        return thread.reportError(kErrorBadCall, "String index %d out of range.", index);
    }
    case kArray: {
        if (!key.isNumber())
            return thread.reportError(kErrorType, "Indexing array with non-numeric value.");
        // A null from at means no element is at that index; a safe index then gives null.
        if (Value* element = container.array->at(key.asInt())) {
            out = *element;
            return 0;
        }
        if (safe) {
            out = Value();
            return 0;
        }
        return thread.reportError(kErrorGeneric, "Index %d out of range.", key.asInt());
    }
    case kPoint:
        // "x" and "y" are matched by comparing the key's string object with the shared key
        // objects, not by comparing text.
        if (key.kind == kString && key.string == keys().x) {
            out = Value::makeFloat(container.point.x);
            return 0;
        }
        if (key.kind == kString && key.string == keys().y) {
            out = Value::makeFloat(container.point.y);
            return 0;
        }
        if (safe) {
            out = Value();
            return 0;
        }
        return thread.reportError(kErrorType, "Indexing non-indexable '%s'", kindName(container.kind));
    default:
        if (safe) {
            out = Value();
            return 0;
        }
        return thread.reportError(kErrorType, "Indexing non-indexable '%s'", kindName(container.kind));
    }
}

} // namespace Mossy
