// The core library the machine registers when it is made: delegates, the
// root table, printing and dumping values, cloning, points and exit.
#include "script/MossyOperators.h"
#include "script/MossyVM.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace Mossy {

namespace {

constexpr size_t kPieceLimit = 10000;

// A piece of printed text is cut where the formatting buffer ends.
void printPiece(MossyVM& vm, std::string text)
{
    // Keeps at most kPieceLimit - 1 characters, so a 12,000-character piece prints only its first
    // 9,999 and anything up to 9,999 passes whole.
    if (text.size() > kPieceLimit - 1)
        text.resize(kPieceLimit - 1);
    vm.print(text.c_str());
}

} // namespace

// Numbers, points, strings and null are written by appendPlainText. Tables go through the
// machine's toString call and fall back to "(table[N])" with the member count when that call finds
// nothing. Arrays, closures and other kinds get fixed text.
bool printText(Thread& thread, const Value& v, std::string& out)
{
    if (appendPlainText(out, v))
        return true;
    switch (v.kind) {
    case kTable: {
        const MossyVM::ToStringResult result = thread.vm()->callToString(thread, v.table, out);
        if (result == MossyVM::ToStringResult::None)
            out = "(table[" + std::to_string(v.table->count()) + "])";
        // A failed toString counts as a failure only while the machine holds an error code;
        // otherwise whatever out holds is printed as the table's text.
        return result != MossyVM::ToStringResult::Failed || !thread.vm()->errorCode();
    }
    case kArray: out = "(array[" + std::to_string(v.array->count()) + "])"; return true;
    case kClosure: out = "(function)"; return true;
    default: out = "(unknown)"; return true;
    }
}

namespace {

int nativePrint(Thread& thread, int n)
{
    MossyVM& vm = *thread.vm();
    // Arguments run from -n up to -1, so they print in call order; a failing argument stops the
    // loop after earlier pieces were already printed and before the newline.
    for (int i = -n; i < 0; ++i) {
        std::string text;
        if (!printText(thread, thread.argValue(i), text))
            return -1;
        printPiece(vm, std::move(text));
    }
    // Pieces carry no separator, so print(1, 2) shows "12" and then one newline.
    vm.print("\n");
    return 0;
}

// The arguments' texts are joined with no separator and raised as one script error; whatever
// reportError gives back is the native's result.
int nativeError(Thread& thread, int n)
{
    std::string message;
    for (int i = -n; i < 0; ++i) {
        std::string text;
        if (!printText(thread, thread.argValue(i), text))
            return -1;
        message += text;
    }
    return thread.reportError(kErrorScript, "%s", message.c_str());
}

void dumpValue(MossyVM& vm, const Value& v, int depth, int limit)
{
    // Nesting stops at depth 10 whatever limit says, and such a value prints nothing, not even its
    // newline, after the indent its parent already wrote.
    if (depth >= 10)
        return;
    const std::string indent(static_cast<size_t>(depth) * 2, ' ');
    const std::string inner(static_cast<size_t>(depth + 1) * 2, ' ');
    switch (v.kind) {
    case kNull: vm.print("null\n"); return;
    case kPoint:
    case kInt:
    case kFloat: {
        std::string text;
        appendPlainText(text, v);
        printPiece(vm, text + "\n");
        return;
    }
    case kString: printPiece(vm, "\"" + std::string(v.string->view()) + "\"\n"); return;
    case kClosure:
        printPiece(vm, "FUNCTION " +
                           std::string(v.closure->proto->name ? v.closure->proto->name->text() : "(null)") +
                           "\n");
        return;
    case kArray:
        // Past limit an array shows only a placeholder, so dumpvar(x, 0) on an array prints "[
        // ARRAY ]" and no elements.
        if (depth >= limit) {
            vm.print("[ ARRAY ]\n");
            return;
        }
        vm.print("[\n");
        for (int32_t i = 0; i < v.array->count(); ++i) {
            vm.print(inner.c_str());
            dumpValue(vm, v.array->data()[i], depth + 1, limit);
        }
        vm.print(indent.c_str());
        vm.print("]\n");
        return;
    case kTable: {
        if (depth >= limit) {
            vm.print("{ TABLE }\n");
            return;
        }
        vm.print("{\n");
        Table* table = v.table;
        // Members print in the order of their slots in the table's storage, which nextOccupied
        // walks from slot 0.
        for (int32_t i = table->nextOccupied(0); i >= 0; i = table->nextOccupied(i + 1)) {
            TableNode& node = table->nodeAt(i);
            vm.print(inner.c_str());
            printPiece(vm, std::string(node.key->view()) + ": ");
            dumpValue(vm, node.value, depth + 1, limit);
        }
        vm.print(indent.c_str());
        vm.print("}\n");
        return;
    }
    default: printPiece(vm, "UNKNOWN: " + std::to_string(v.kind) + "\n"); return;
    }
}

int nativeDumpvar(Thread& thread, int n)
{
    // With no second argument, the limit equals the hard depth cap of 10, so containers open down
    // to that depth.
    int32_t limit = 10;
    if (n == 2)
        thread.argInt(-1, &limit);
    dumpValue(*thread.vm(), thread.argValue(-n), 0, limit);
    return 0;
}

int nativeDumpstack(Thread& thread, int)
{
    // Frames are walked from the highest index down to 0; a frame whose position maps to no line
    // (lineAt below 0) is left out, and each line is cut to fit the 600-byte buffer.
    for (int depth = thread.frameCount() - 1; depth >= 0; --depth) {
        FunctionClosure* frame = thread.frameAt(depth);
        const int32_t line = frame->proto->lineAt(thread.positionIn(frame));
        if (line < 0)
            continue;
        char text[600];
        std::snprintf(text, sizeof text, "%s -> %s(%d)\n", frame->proto->fileName->text(),
                      frame->proto->name->text(), line);
        thread.vm()->print(text);
    }
    return 0;
}

// True when table occurs in the delegate chain that starts at start.
bool inDelegateChain(Table* start, Table* table)
{
    // The walk ends at a null delegate or at a table that is its own delegate, since d then equals
    // previous.
    for (Table *d = start, *previous = nullptr; d && d != previous; previous = d, d = d->delegate()) {
        if (d == table)
            return true;
    }
    return false;
}

int nativeSetdelegate(Thread& thread, int)
{
    Table* table = thread.argTable(-2);
    if (!table)
        return thread.reportError(kErrorDelegate, "Setting delegate for non-table.");
    Table* delegate = thread.argTable(-1);
    if (!delegate && thread.argKind(-1) != kNull)
        return thread.reportError(kErrorDelegate, "Setting delegate to non-table.");
    // Setting the delegate a table already has does nothing.
    if (delegate == table->delegate())
        return 0;
    // A table may delegate to itself, but a delegate whose chain already reaches the table is
    // refused without an error. Example: with A delegating to B, setdelegate(B, A) finds B in A's
    // chain and leaves B unchanged.
    if (delegate && delegate != table && inDelegateChain(delegate->delegate(), table))
        return 0;
    table->setDelegate(delegate);
    return 0;
}

int nativeGetdelegate(Thread& thread, int)
{
    Table* table = thread.argTable(-1);
    if (!table)
        return thread.reportError(kErrorDelegate, "Getting delegate for non-table.");
    if (!table->delegate())
        return thread.pushNull() ? 1 : -1;
    return thread.pushValue(Value::makeObject(kTable, table->delegate())) ? 1 : -1;
}

int nativeRoottable(Thread& thread, int)
{
    return thread.pushValue(Value::makeObject(kTable, thread.vm()->rootTable())) ? 1 : -1;
}

int nativeSuspendthread(Thread& thread, int)
{
    thread.suspend();
    return 0;
}

int nativeSizeof(Thread& thread, int)
{
    const Value v = thread.argValue(-1);
    int32_t size = 0;
    // Numbers, points, closures and null all report size 0.
    if (v.kind == kString)
        size = v.string->length();
    else if (v.kind == kArray)
        size = v.array->count();
    else if (v.kind == kTable)
        size = v.table->count();
    return thread.pushInt(size) ? 1 : -1;
}

int nativeArray(Thread& thread, int n)
{
    int32_t count = 0;
    thread.argInt(-n, &count);
    Array* array = Array::make(0);
    if (const Growth growth = array->resize(count, n == 2 ? thread.argValue(-1) : Value());
        growth != Growth::Done) {
        // The new array is freed here because nothing else refers to it yet.
        delete array;
        return thread.reportGrowth(growth, "Array too large");
    }
    return thread.pushValue(Value::makeObject(kArray, array)) ? 1 : -1;
}

int nativeSafeget(Thread& thread, int n)
{
    Table* table = thread.argTable(-n);
    String* key = thread.argStringObject(-n + 1);
    // A non-table first argument or a non-string key is treated like a missing member, giving the
    // third argument or null.
    Value* found = table && key ? table->lookupSafe(key) : nullptr;
    if (found)
        return thread.pushValue(*found) ? 1 : -1;
    return thread.pushValue(n == 3 ? thread.argValue(-1) : Value()) ? 1 : -1;
}

int nativeClone(Thread& thread, int)
{
    const Value v = thread.argValue(-1);
    switch (v.kind) {
    case kNull:
    case kInt:
    case kFloat:
    case kPoint: return thread.pushValue(v) ? 1 : -1;
    case kArray: return thread.pushValue(Value::makeObject(kArray, v.array->clone())) ? 1 : -1;
    case kTable: {
        Table* source = v.table;
        // The copy keeps the source's parent. A self-delegating source yields a copy that
        // delegates to itself rather than to the source; any other delegate is shared.
        Table* copy = Table::make(source->parent());
        copy->setDelegate(source->delegate() == source ? copy : source->delegate());
        for (int32_t i = source->nextOccupied(0); i >= 0; i = source->nextOccupied(i + 1))
            copy->set(source->nodeAt(i).key, source->nodeAt(i).value);
        return thread.pushValue(Value::makeObject(kTable, copy)) ? 1 : -1;
    }
    // Strings, closures and any other kind end here with a type error.
    default: return thread.reportError(kErrorType, "Can't clone a %s", kindName(v.kind));
    }
}

int nativePoint(Thread& thread, int)
{
    float x = 0;
    float y = 0;
    thread.argFloat(-2, &x);
    thread.argFloat(-1, &y);
    return thread.pushPoint(x, y) ? 1 : -1;
}

int nativePointx(Thread& thread, int)
{
    PointPayload p;
    thread.argPoint(-1, &p);
    return thread.pushFloat(p.x) ? 1 : -1;
}

int nativePointy(Thread& thread, int)
{
    PointPayload p;
    thread.argPoint(-1, &p);
    return thread.pushFloat(p.y) ? 1 : -1;
}

int nativeSysexit(Thread& thread, int)
{
    int32_t code = 0;
    thread.argInt(-1, &code);
    // No shutdown step runs; only what was already printed is written out.
    std::fflush(nullptr);
    std::_Exit(code);
}

int nativeDumptable(Thread& thread, int)
{
    Table* table = thread.argTable(-1);
    if (!table)
        return 0;
    MossyVM& vm = *thread.vm();
    char text[200];
    // The fill is count over mainSize, truncated: 3 members in a main size of 8 print "Table 37%
    // full.".
    std::snprintf(text, sizeof text, "Table %d%% full.\n",
                  static_cast<int>(static_cast<double>(table->count()) / table->mainSize() * 100));
    vm.print(text);
    // Each keyed node prints its slot index and key, then the keys along its next chain, for
    // example "[4] a: -> b -> c"; a chained node with no key shows "((null))".
    for (int32_t j = 0; j < table->nodeCount(); ++j) {
        TableNode& node = table->nodeAt(j);
        if (!node.key)
            continue;
        std::string line = "[" + std::to_string(j) + "] " + std::string(node.key->view()) + ":";
        if (node.next) {
            line += " -> ";
            for (TableNode* next = node.next; next; next = next->next) {
                line += next->key ? std::string(next->key->view()) : "((null))";
                if (next->next)
                    line += " -> ";
            }
        }
        printPiece(vm, line + "\n");
    }
    return 0;
}

// Used for the underscore debug natives, which accept their arguments and do nothing.
int nativeNothing(Thread&, int) { return 0; }

} // namespace

// Each entry gives a name, the least and most argument counts, and the native; print accepts 0 to
// 99 arguments, error 1 to 99.
constexpr NativeEntry kCoreNatives[] = {
    {"setdelegate", 2, 2, nativeSetdelegate},
    {"getdelegate", 1, 1, nativeGetdelegate},
    {"roottable", 0, 0, nativeRoottable},
    {"suspendthread", 0, 0, nativeSuspendthread},
    {"print", 0, 99, nativePrint},
    {"sizeof", 1, 1, nativeSizeof},
    {"array", 1, 2, nativeArray},
    {"error", 1, 99, nativeError},
    {"dumpvar", 1, 2, nativeDumpvar},
    {"dumpstack", 0, 0, nativeDumpstack},
    {"safeget", 2, 3, nativeSafeget},
    {"clone", 1, 1, nativeClone},
    {"point", 2, 2, nativePoint},
    {"pointx", 1, 1, nativePointx},
    {"pointy", 1, 1, nativePointy},
    {"sysexit", 1, 1, nativeSysexit},
    {"_dumpupvars", 1, 1, nativeNothing},
    {"_dumptable", 1, 1, nativeDumptable},
    {"_trace", 1, 1, nativeNothing},
    {"_tracefunction", 1, 2, nativeNothing},
    {"_halt", 0, 1, nativeNothing},
};

// The whole table is handed to the machine in one call.
void registerCoreLibrary(MossyVM& vm) { vm.registerNatives(kCoreNatives); }

} // namespace Mossy
