// The array natives: adding, finding and removing elements, shuffling with
// the engine's random generator, filtering and mapping through script
// functions, counting, and the neighbour-exchange sort with its key rules.
#include "core/GGRandom.h"
#include "script/MossyOperators.h"
#include "script/MossyUsage.h"
#include "script/MossyVM.h"

#include <string_view>
#include <utility>

namespace Mossy {

namespace {

// The code shared by every misuse of an array native's arguments (the same
// code the delegate natives use).
constexpr int kErrorMisuse = kErrorDelegate;

int pushArray(Thread& thread, Array* array)
{
    return thread.pushValue(Value::makeObject(kArray, array)) ? 1 : -1;
}

// The first element equal to v by the search rule (numbers by exact value,
// strings and heap objects by identity, points by both components), or -1.
int32_t findElement(const Array* array, const Value& v)
{
    for (int32_t i = 0; i < array->count(); ++i) {
        if (sameElement(array->data()[i], v))
            return i;
    }
    return -1;
}

// Calls f with the arguments already pushed; the result, which the caller
// must release, goes to out. A function that suspends the thread cannot be
// resumed inside the native that called it, so that is a failure too.
int callScript(Thread& thread, FunctionClosure* f, int argCount, const char* native, Held& out)
{
    const ThreadState code = thread.callFunction(nullptr, f, argCount, true);
    if (code == ThreadState::Returned) {
        out = thread.pop();
        return 0;
    }
    if (code == ThreadState::Suspended)
        return thread.reportError(kErrorGeneric, "A function called by %s suspended its thread.", native);
    return -1;
}

constexpr const char* kArrayTooLarge = "Array too large";

enum class End { First, Last };

int addAtEnd(Thread& thread, End end, const char* message)
{
    Array* array = thread.argArray(-2);
    if (!array)
        return thread.reportError(kErrorMisuse, "%s", message);
    const Growth growth =
        end == End::First ? array->prepend(thread.argValue(-1)) : array->append(thread.argValue(-1));
    return growth == Growth::Done ? 0 : thread.reportGrowth(growth, kArrayTooLarge);
}

int nativeArrayappend(Thread& thread, int) { return addAtEnd(thread, End::Last, "Appending to non-array."); }

int nativeArrayprepend(Thread& thread, int)
{
    return addAtEnd(thread, End::First, "Prepending to non-array.");
}

int nativeArrayadd(Thread& thread, int)
{
    Array* array = thread.argArray(-2);
    if (!array)
        return thread.reportError(kErrorMisuse, "Adding to non-array.");
    const Value v = thread.argValue(-1);
    if (findElement(array, v) >= 0)
        return thread.pushInt(0) ? 1 : -1;
    if (const Growth growth = array->append(v); growth != Growth::Done)
        return thread.reportGrowth(growth, kArrayTooLarge);
    return thread.pushInt(1) ? 1 : -1;
}

int nativeArrayextend(Thread& thread, int)
{
    Array* array = thread.argArray(-2);
    if (!array)
        return thread.reportError(kErrorMisuse, "arrayextend on non-array");
    Array* other = thread.argArray(-1);
    if (!other && thread.argKind(-1) != kNull)
        return thread.reportError(kErrorMisuse, "arrayextend using non-array");
    if (other) {
        // Counted first: an array extended by itself doubles once.
        const int32_t count = other->count();
        for (int32_t i = 0; i < count; ++i) {
            // A copy, because appending may move the buffer the element is in.
            const Value element = other->data()[i];
            if (const Growth growth = array->append(element); growth != Growth::Done)
                return thread.reportGrowth(growth, kArrayTooLarge);
        }
    }
    return pushArray(thread, array);
}

int nativeArrayresize(Thread& thread, int n)
{
    Array* array = thread.argArray(-n);
    if (!array)
        return thread.reportError(kErrorMisuse, "arrayresize on non-array");
    int32_t size = 0;
    thread.argInt(-n + 1, &size);
    if (size >= 0) {
        if (const Growth growth = array->resize(size, n == 3 ? thread.argValue(-1) : Value());
            growth != Growth::Done)
            return thread.reportGrowth(growth, kArrayTooLarge);
    }
    return pushArray(thread, array);
}

int nativeArrayfind(Thread& thread, int)
{
    Array* array = thread.argArray(-2);
    if (!array)
        return thread.reportError(kErrorMisuse, "arrayfind in non-array.");
    const int32_t index = findElement(array, thread.argValue(-1));
    if (index < 0)
        return 0;
    return thread.pushInt(index) ? 1 : -1;
}

int nativeArrayremoveindex(Thread& thread, int)
{
    if (thread.argKind(-2) == kNull)
        return 0;
    Array* array = thread.argArray(-2);
    if (!array)
        return thread.reportError(kErrorMisuse, "arrayremove in non-array.");
    const int32_t kind = thread.argKind(-1);
    if (kind == kNull)
        return 0;
    if (kind != kInt)
        return thread.reportError(kErrorMisuse, "using non-int as an array index.");
    array->removeAt(thread.argValue(-1).i);
    return 0;
}

int nativeArrayfindremove(Thread& thread, int)
{
    if (thread.argKind(-2) == kNull)
        return 0;
    Array* array = thread.argArray(-2);
    if (!array)
        return thread.reportError(kErrorMisuse, "arrayfindremove in non-array.");
    const int32_t index = findElement(array, thread.argValue(-1));
    if (index >= 0)
        array->removeAt(index);
    return thread.pushInt(index >= 0 ? 1 : 0) ? 1 : -1;
}

enum class InsertSide { Before, After };

int insertElement(Thread& thread, InsertSide side)
{
    if (thread.argKind(-2) != kInt)
        return thread.reportError(kErrorMisuse, "using non-int as an array index.");
    Array* array = thread.argArray(-3);
    if (!array)
        return thread.reportError(kErrorMisuse, "arrayremove in non-array.");
    const int32_t index = thread.argValue(-2).i;
    const Growth growth = side == InsertSide::Before ? array->insertBefore(index, thread.argValue(-1))
                                                     : array->insertAfter(index, thread.argValue(-1));
    return growth == Growth::Done ? 0 : thread.reportGrowth(growth, kArrayTooLarge);
}

int nativeArrayinsertbefore(Thread& thread, int) { return insertElement(thread, InsertSide::Before); }

int nativeArrayinsertafter(Thread& thread, int) { return insertElement(thread, InsertSide::After); }

int nativeArrayshuffle(Thread& thread, int)
{
    Array* array = thread.argArray(-1);
    if (!array)
        return thread.reportError(kErrorGeneric, "shuffling non-array");
    const int32_t count = array->count();
    Value* elements = array->data();
    for (int32_t i = 0; i + 1 < count; ++i) {
        const uint32_t c = engineRandomInt() % static_cast<uint32_t>(count - i);
        if (c != 0)
            std::swap(elements[i], elements[i + static_cast<int32_t>(c)]);
    }
    return pushArray(thread, array);
}

int elementAtEnd(Thread& thread, End end, const char* message)
{
    Array* array = thread.argArray(-1);
    if (!array)
        return thread.reportError(kErrorMisuse, "%s", message);
    if (array->count() == 0)
        return 0;
    return thread.pushValue(*array->at(end == End::First ? 0 : array->count() - 1)) ? 1 : -1;
}

int removeAtEnd(Thread& thread, End end, const char* message)
{
    const int result = elementAtEnd(thread, end, message);
    // The pushed copy holds the element while the array lets it go.
    if (result == 1) {
        Array* array = thread.argArray(-2);
        array->removeAt(end == End::First ? 0 : array->count() - 1);
    }
    return result;
}

int nativeArrayfirst(Thread& thread, int)
{
    return elementAtEnd(thread, End::First, "arrayfirst on non-array.");
}

int nativeArraylast(Thread& thread, int)
{
    return elementAtEnd(thread, End::Last, "arraylast on non-array.");
}

int nativeArrayremovefirst(Thread& thread, int)
{
    return removeAtEnd(thread, End::First, "arrayremovefirst on non-array.");
}

int nativeArrayremovelast(Thread& thread, int)
{
    return removeAtEnd(thread, End::Last, "arrayremovelast on non-array.");
}

int nativeArrayfilter(Thread& thread, int)
{
    Array* array = thread.argArray(-2);
    if (!array)
        return thread.reportError(kErrorGeneric, "Using arrayfilter on non-array.");
    if (thread.argKind(-1) != kClosure)
        return thread.reportError(kErrorGeneric, "Using arrayfilter with a non-function.");
    FunctionClosure* f = thread.argValue(-1).closure;
    Array* kept = Array::make(0);
    // Held on the stack, so a failing call leaves nothing behind to free.
    if (pushArray(thread, kept) < 0)
        return -1;
    // The function may change the array, so its count is read every time.
    for (int32_t i = 0; i < array->count(); ++i) {
        const Value element = *array->at(i);
        if (!thread.pushInt(i) || !thread.pushValue(element))
            return -1;
        Held verdict;
        if (callScript(thread, f, 2, "arrayfilter", verdict) < 0)
            return -1;
        if (verdict->isNumber() && verdict->asInt() != 0) {
            // The element is read again: the call may have replaced it.
            if (Value* now = array->at(i))
                kept->append(*now);
        }
    }
    return 1;
}

int nativeArrayapply(Thread& thread, int)
{
    Array* array = thread.argArray(-2);
    if (!array)
        return thread.reportError(kErrorGeneric, "Using arrayapply on non-array.");
    if (thread.argKind(-1) != kClosure)
        return thread.reportError(kErrorGeneric, "Using arrayapply with a non-function.");
    FunctionClosure* f = thread.argValue(-1).closure;
    for (int32_t i = 0; i < array->count(); ++i) {
        if (!thread.pushValue(*array->at(i)))
            return -1;
        Held result;
        if (callScript(thread, f, 1, "arrayapply", result) < 0)
            return -1;
        array->set(i, *result);
    }
    return pushArray(thread, array);
}

int nativeArraycount(Thread& thread, int n)
{
    // Nothing to count in anything but an array.
    const Array* array = thread.argArray(-n);
    if (!array)
        return 0;
    int32_t count = 0;
    for (int32_t i = 0; i < array->count(); ++i) {
        const Value& element = array->data()[i];
        if (n == 1 ? !element.isNull() : sameElement(element, thread.argValue(-1)))
            ++count;
    }
    return thread.pushInt(count) ? 1 : -1;
}

enum class SortOrder { Ascending, Descending };

// The "_sortkey" text of a table, searched as members are, or none.
const String* sortKeyOf(const Value& v)
{
    const Value* member = v.table->lookup(keys().sortKey);
    return member && member->kind == kString ? member->string : nullptr;
}

// -1, 0 or 1 when left sorts before, with or after right; 0 also for
// keys that never change places.
int compareKeys(const Value& left, const Value& right)
{
    if (left.isNumber() && right.isNumber()) {
        if (left.kind == kInt && right.kind == kInt)
            return left.i < right.i ? -1 : left.i > right.i ? 1 : 0;
        const float a = left.asFloat();
        const float b = right.asFloat();
        return a < b ? -1 : a > b ? 1 : 0;
    }
    if (left.isNull() != right.isNull())
        return left.isNull() ? -1 : 1;
    std::string_view a;
    std::string_view b;
    if (left.kind == kString && right.kind == kString) {
        a = left.string->view();
        b = right.string->view();
    } else if (left.kind == kTable && right.kind == kTable) {
        const String* leftKey = sortKeyOf(left);
        const String* rightKey = sortKeyOf(right);
        if (!leftKey || !rightKey)
            return 0;
        a = leftKey->view();
        b = rightKey->view();
    } else {
        return 0;
    }
    // Unsigned bytes up to the first difference; a prefix is smaller.
    const int order = a.compare(b);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

// The key of element index: the element itself, or what the key function
// makes of it.
int sortKey(Thread& thread, Array* array, int32_t index, FunctionClosure* f, Held& out)
{
    const Value* element = array->at(index);
    if (!f) {
        out = Held(element ? *element : Value());
        return 0;
    }
    if (!thread.pushValue(element ? *element : Value()))
        return -1;
    return callScript(thread, f, 1, "arraysort", out);
}

// Exchanges neighbours until a pass changes nothing beyond the last exchange.
// A key function may change the array under the sort, so every access is
// checked against the current count.
int sortArray(Thread& thread, Array* array, FunctionClosure* f, SortOrder order)
{
    const int outOfOrder = order == SortOrder::Ascending ? 1 : -1;
    int32_t n = array->count();
    while (n > 1) {
        int32_t last = 0;
        for (int32_t i = 1; i < n && i < array->count(); ++i) {
            Held left;
            Held right;
            if (sortKey(thread, array, i - 1, f, left) < 0 || sortKey(thread, array, i, f, right) < 0)
                return -1;
            const bool exchange = compareKeys(*left, *right) == outOfOrder;
            if (exchange && i < array->count()) {
                std::swap(array->data()[i - 1], array->data()[i]);
                last = i;
            }
        }
        n = last;
    }
    return 0;
}

int sortNative(Thread& thread, int n, SortOrder order)
{
    if (thread.argKind(-n) == kNull)
        return 0;
    Array* array = thread.argArray(-n);
    if (!array)
        return thread.reportError(kErrorGeneric, "Using arrayrsort on non-array.");
    FunctionClosure* f = nullptr;
    if (n == 2) {
        if (thread.argKind(-1) != kClosure)
            return thread.reportError(kErrorGeneric, "arraysort(array,func)");
        f = thread.argValue(-1).closure;
    }
    if (sortArray(thread, array, f, order) < 0)
        return -1;
    return pushArray(thread, array);
}

int nativeArraysort(Thread& thread, int n) { return sortNative(thread, n, SortOrder::Ascending); }

int nativeArrayrsort(Thread& thread, int n) { return sortNative(thread, n, SortOrder::Descending); }

} // namespace

constexpr NativeEntry kArrayNatives[] = {
    {"arrayappend", 2, 2, nativeArrayappend},
    {"arrayprepend", 2, 2, nativeArrayprepend},
    {"arrayadd", 2, 2, nativeArrayadd},
    {"arrayextend", 2, 2, nativeArrayextend},
    {"arrayresize", 2, 3, nativeArrayresize, "arrayresize(array,size)|arrayresize(array,size,value)"},
    {"arrayfind", 2, 2, nativeArrayfind},
    {"arrayremoveindex", 2, 2, nativeArrayremoveindex},
    {"arrayfindremove", 2, 2, nativeArrayfindremove},
    {"arrayinsertbefore", 3, 3, nativeArrayinsertbefore},
    {"arrayinsertafter", 3, 3, nativeArrayinsertafter},
    {"arrayshuffle", 1, 1, nativeArrayshuffle},
    {"arrayfirst", 1, 1, nativeArrayfirst},
    {"arraylast", 1, 1, nativeArraylast},
    {"arrayremovefirst", 1, 1, nativeArrayremovefirst},
    {"arrayremovelast", 1, 1, nativeArrayremovelast},
    {"arrayfilter", 2, 2, nativeArrayfilter},
    {"arrayapply", 2, 2, nativeArrayapply},
    {"arraycount", 1, 2, nativeArraycount},
    {"arraysort", 1, 2, nativeArraysort},
    {"arrayrsort", 1, 2, nativeArrayrsort},
};

std::span<const NativeEntry> arrayNatives() { return kArrayNatives; }

} // namespace Mossy
