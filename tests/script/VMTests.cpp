// The virtual machine seen from the host: memory in both counting modes,
// the watchdog, code that the machine refuses to run, the native registry
// and the conversions to and from engine objects. Script behaviour itself is
// tested by the programs under tests/scripts.
#include "LogCapture.h"

#include "RecordingCompilerHost.h"
#include "core/GGArray.h"
#include "core/GGData.h"
#include "core/GGDictionary.h"
#include "core/GGJson.h"
#include "core/GGNumber.h"
#include "core/GGString.h"
#include "script/MossyCompiler.h"
#include "script/MossyUsage.h"
#include "script/MossyVM.h"

#include <gtest/gtest.h>

#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

using namespace Mossy;

// A machine that runs one script source and keeps what it printed and the
// last runtime error.
class ScriptRun {
  public:
    // The handlers are lambdas without captures, so they can write only to the class's statics.
    // Each new ScriptRun clears those statics, so only the newest instance's output and errors are
    // meaningful.
    explicit ScriptRun(int countingBits) : m_vm(countingBits)
    {
        s_output.clear();
        s_errors.clear();
        // The text is appended as given. The expectations below, such as "done\n" from
        // print("done"), show that it already ends in a newline.
        m_vm.handlers().print = [](const char* text) { s_output += text; };
        m_vm.handlers().runtimeError = [](Thread*, const char* message, const char*, int line) {
            s_errors.push_back(std::string(message) + " @" + std::to_string(line));
        };
    }

    MossyVM& vm() { return m_vm; }
    const std::string& output() const { return s_output; }
    const std::vector<std::string>& errors() const { return s_errors; }

    // Compiles and runs the source's root function; false when it did not compile.
    bool run(const std::string& source) { return compileAndRun(m_vm, source); }

  private:
    MossyVM m_vm;
    // These are static inline, so they are shared by every instance and outlive any one machine.
    static inline std::string s_output;
    static inline std::vector<std::string> s_errors;
};

TEST(MossyVM, CountingFreesWhatNothingHoldsAndOffKeepsEverything)
{
    // Nested table literals would hold their enclosing table as parent: a
    // cycle that counting cannot free. These hold only the root table.
    const std::string source = "for (local i = 0; i < 500; i++) {\n"
                               "    local t = { a = [1, 2] }\n"
                               "    local u = [t, { b = 3 }]\n"
                               "}\n"
                               "print(\"done\")\n";
    // The counts are differences of the global heapObjectCount, measured while each machine is
    // still alive, so objects from earlier tests do not skew them.
    int counted = 0;
    {
        ScriptRun counting(kCountingOn);
        const int before = heapObjectCount();
        ASSERT_TRUE(counting.run(source));
        EXPECT_EQ(counting.output(), "done\n");
        counted = heapObjectCount() - before;
    }
    int kept = 0;
    {
        ScriptRun plain(0);
        const int before = heapObjectCount();
        ASSERT_TRUE(plain.run(source));
        kept = heapObjectCount() - before;
    }
    // With counting on, fewer than ten of the run's containers may still exist when the script has
    // finished.
    EXPECT_LT(counted, 10);
    // Four tables or arrays a pass, none freed.
    EXPECT_GE(kept, 2000);
}

TEST(MossyVM, HeapCensusCountsWhatScriptsMadeByKind)
{
    ScriptRun plain(0);
    const HeapCensus before = heapCensus();
    // keep is a root slot, so everything placed in it stays reachable for the rest of the run.
    ASSERT_TRUE(plain.run("keep <- {}\n"
                          "list <- [1, 2]\n"
                          "for (local i = 0; i < 30; i++) {\n"
                          "    keep[\"census-\" + i] <- { n = i }\n"
                          "}\n"
                          "print(\"done\")\n"));
    const HeapCensus after = heapCensus();
    // Thirty tables in one table under thirty new keys of 8 or 9 bytes.
    EXPECT_GE(after.tables - before.tables, 30);
    EXPECT_GE(after.arrays - before.arrays, 1);
    EXPECT_GE(after.strings - before.strings, 30);
    // Thirty keys of at least 8 bytes each give the lower bound of 30 * 8 = 240 bytes.
    EXPECT_GE(after.stringBytes - before.stringBytes, size_t{30 * 8});
    // Asserts that the heap object count is exactly tables plus arrays plus closures, so strings
    // are not among the objects that count tracks.
    EXPECT_EQ(after.tables + after.arrays + after.closures, heapObjectCount());
}

TEST(MossyVM, FramesOfReturnedCallsAreReusedInBothModes)
{
    // Zero and kCountingOn are the two counting modes this file uses.
    for (int bits : {0, static_cast<int>(kCountingOn)}) {
        ScriptRun run(bits);
        const int before = heapObjectCount();
        // fib(18) makes 2 * fib(19) - 1 = 8361 calls but never nests more than about 18 deep. A
        // bound of 40 objects passes only if frames are reused.
        ASSERT_TRUE(run.run("function fib(n) { if (n < 2) return n; return fib(n - 1) + fib(n - 2) }\n"
                            "print(fib(18))\n"));
        EXPECT_EQ(run.output(), "2584\n");
        // One frame per level of the deepest call, not one per call.
        EXPECT_LT(heapObjectCount() - before, 40) << "counting bits " << bits;
    }
}

TEST(MossyVM, WatchdogStopsAnEndlessLoopAndEveryLaterScript)
{
    ScriptRun run(0);
    // Fifty milliseconds is enough for the empty loop below to trip the watchdog.
    run.vm().setWatchdogSeconds(0.05);
    // run reports only whether the source compiled, so it is true even though the script was
    // stopped.
    ASSERT_TRUE(run.run("print(\"start\")\nwhile (1) {\n}\n"));
    ASSERT_EQ(run.errors().size(), 1u);
    EXPECT_EQ(run.errors()[0], "Possible infinate loop. @3");
    EXPECT_EQ(run.vm().errorCode(), kErrorGeneric);
    // While the error is set, later scripts still compile but print nothing, so the output stays
    // "start\n".
    ASSERT_TRUE(run.run("print(\"later\")\n"));
    EXPECT_EQ(run.output(), "start\n");
    // clearError is what lets the machine run scripts again.
    run.vm().clearError();
    ASSERT_TRUE(run.run("print(\"cleared\")\n"));
    EXPECT_EQ(run.output(), "start\ncleared\n");
}

TEST(MossyVM, DeepExpressionsInRecursionFailWithStackOverflow)
{
    ScriptRun run(0);
    // Each level pushes six array elements before it recurses, so the thread's value stack fills
    // and the error is reported where r is defined.
    ASSERT_TRUE(run.run("function r() { return [1, 2, 3, 4, 5, 6, r()] }\nr()\n"));
    ASSERT_EQ(run.errors().size(), 1u);
    EXPECT_EQ(run.errors()[0], "Stack overflow @1");
    EXPECT_EQ(run.vm().errorCode(), kErrorStack);
}

// A function record built by hand, as a hostile bundle could carry it.
FunctionProto handMade(std::vector<uint32_t> code, int localCount = 2)
{
    FunctionProto function;
    function.guid = "HANDMADE";
    function.name = "hand";
    function.fileName = "hand.mossy";
    // The default of two locals makes OP_PUSH_LOCALREF 1 name a local that exists.
    function.localCount = localCount;
    // Constant 0 of kind Int is what OP_PUSH_CONST 0 loads in the cases below.
    function.constants.push_back(ProtoConstant{ValueKind::Int, 3, 0, ""});
    function.code = std::move(code);
    return function;
}

// Packs the opcode with operands shifted into their fields. Nothing masks the operands, so each
// must fit its field.
uint32_t word(Op op, uint32_t a = 0, uint32_t b = 0)
{
    return op | (a << kOperandAShift) | (b << kOperandBShift);
}

// The signed offset is stored with kJumpBias added so that it fits an unsigned field. The cases
// below count it from the instruction after the jump, so at index 3, an offset of -2 lands on
// index 2.
uint32_t jumpWord(Op op, int offset)
{
    return op | (static_cast<uint32_t>(offset + kJumpBias) << kJumpShift);
}

TEST(MossyVM, RefusesCodeThatWouldBreakTheStack)
{
    struct Case {
        const char* name;
        std::vector<uint32_t> code;
        const char* reason;
    };
    // In "pop of a value only one path pushed", instruction 1 jumps to 3 with an empty stack,
    // while falling through pushes one value first. The pop at 3 is refused because its shallowest
    // path has nothing to take.
    const Case cases[] = {
        {"pop of an empty stack",
         {word(OP_POP, 1), word(OP_RETURN)},
         "instruction 0 takes more values than the stack holds"},
        {"reference kept",
         {word(OP_PUSH_LOCALREF, 1), word(OP_POP, 1), word(OP_RETURN)},
         "a reference is not used at once"},
        {"array larger than the stack",
         {word(OP_NEW_ARRAY, 0), word(OP_RETURN)},
         "instruction 0 takes more values than the stack holds"},
        {"pop of a value only one path pushed",
         {word(OP_PUSH_NULL), jumpWord(OP_JUMP_TRUE, 1), word(OP_PUSH_NULL), word(OP_POP, 1),
          word(OP_RETURN)},
         "instruction 3 takes more values than the stack holds"},
        {"return of a value only one path pushed",
         {word(OP_PUSH_NULL), jumpWord(OP_JUMP_TRUE, 1), word(OP_PUSH_NULL), word(OP_RETURN, 1)},
         "instruction 3 takes more values than the stack holds"},
        {"loop that takes a value each pass",
         {word(OP_PUSH_NULL), word(OP_PUSH_NULL), word(OP_POP, 1), jumpWord(OP_JUMP, -2), word(OP_RETURN)},
         "instruction 2 takes more values than the stack holds"},
    };
    // A fresh machine and log capture per case ensure that exactly one refusal message comes from
    // that case's function.
    for (const Case& c : cases) {
        MossyVM vm(0);
        LogCapture log;
        // A refused function yields nullptr from addPrototype, and the reason goes to the error
        // log instead of the runtime handler.
        EXPECT_EQ(vm.addPrototype(handMade(c.code)), nullptr) << c.name;
        ASSERT_EQ(log.errors().size(), 1u) << c.name;
        EXPECT_EQ(log.errors()[0], std::string("Function hand refused: ") + c.reason) << c.name;
    }
}

// Values an assignment to a call result leaves behind: the function loads,
// its need is the deepest path, and its return leaves the thread's stack
// with nothing but the result.
TEST(MossyVM, ReturnClearsWhatTheFunctionLeftOnTheStack)
{
    struct Case {
        const char* name;
        std::vector<uint32_t> code;
        int32_t maxStack;
        int32_t resultKind;
    };
    // maxStack is the deepest path. In the second case, falling through pushes two nulls and the
    // constant, for a depth of 3. The jump to index 4 arrives at depth 0 and reaches only 1.
    const Case cases[] = {
        {"values left below the result",
         {word(OP_PUSH_NULL), word(OP_PUSH_CONST, 0), word(OP_RETURN, 1)},
         2,
         kInt},
        {"paths join with different depths",
         {word(OP_PUSH_NULL), jumpWord(OP_JUMP_TRUE, 2), word(OP_PUSH_NULL), word(OP_PUSH_NULL),
          word(OP_PUSH_CONST, 0), word(OP_RETURN, 1)},
         3,
         kInt},
        {"paths join and the path run left nothing",
         {word(OP_PUSH_CONST, 0), jumpWord(OP_JUMP_TRUE, 2), word(OP_PUSH_NULL), word(OP_PUSH_NULL),
          word(OP_PUSH_CONST, 0), word(OP_RETURN, 1)},
         3,
         kInt},
        {"values left and no result", {word(OP_PUSH_NULL), word(OP_PUSH_NULL), word(OP_RETURN)}, 2, kNull},
        {"a table left behind", {word(OP_NEW_TABLE), word(OP_PUSH_CONST, 0), word(OP_RETURN, 1)}, 2, kInt},
    };
    for (const Case& c : cases) {
        for (int bits : {0, static_cast<int>(kCountingOn)}) {
            MossyVM vm(bits);
            Prototype* proto = vm.addPrototype(handMade(c.code));
            ASSERT_NE(proto, nullptr) << c.name;
            EXPECT_EQ(proto->maxStack, c.maxStack) << c.name;
            const int before = heapObjectCount();
            {
                Thread thread(&vm);
                ASSERT_EQ(thread.start(proto, true), 0) << c.name;
                EXPECT_EQ(thread.run(), ThreadState::Finished) << c.name;
                // Whatever depth the path left, only the result remains after the return.
                ASSERT_EQ(thread.sp(), 1) << c.name << ", counting bits " << bits;
                EXPECT_EQ(thread.top().kind, c.resultKind) << c.name;
                // With counting on, what was left is freed by the return
                // (the thread's frame goes back to the pool).
                if (bits) {
                    EXPECT_LE(heapObjectCount() - before, 1) << c.name;
                }
            }
        }
    }
}

// The need is checked when the function is called, so a function that
// would not fit on any thread does not keep the rest of its script from
// loading. Needing as much as a thread holds still runs.
TEST(MossyVM, StackNeedBeyondTheThreadFailsAtTheCall)
{
    struct Case {
        const char* name;
        std::vector<uint32_t> code;
        bool runs;
    };
    // Builds count pushes followed by one pop of them all, so the function needs exactly count
    // stack values.
    auto pushes = [](int count) {
        std::vector<uint32_t> code(static_cast<size_t>(count), word(OP_PUSH_NULL));
        code.push_back(word(OP_POP, static_cast<uint32_t>(count)));
        code.push_back(word(OP_RETURN));
        return code;
    };
    const Case cases[] = {
        {"at the limit", pushes(Thread::kStackSize - 1), true},
        {"one past the limit", pushes(Thread::kStackSize), false},
        {"a loop that leaves a value each pass", {word(OP_PUSH_NULL), jumpWord(OP_JUMP, -2)}, false},
    };
    // The message is static because the captureless handler below can only reach static storage.
    // It is cleared for each case so that an earlier case's text cannot satisfy a later one.
    static std::string message;
    for (const Case& c : cases) {
        MossyVM vm(0);
        message.clear();
        vm.handlers().runtimeError = [](Thread*, const char* text, const char*, int) { message = text; };
        Prototype* proto = vm.addPrototype(handMade(c.code));
        ASSERT_NE(proto, nullptr) << c.name;
        Thread thread(&vm);
        if (c.runs) {
            ASSERT_EQ(thread.start(proto, false), 0) << c.name;
            EXPECT_EQ(thread.run(), ThreadState::Finished) << c.name;
            EXPECT_EQ(message, "") << c.name;
        } else {
            // start itself returns kErrorStack, and the function's code never runs.
            EXPECT_EQ(thread.start(proto, false), kErrorStack) << c.name;
            EXPECT_EQ(message, "Function hand needs more than the 256 stack values a thread has") << c.name;
            EXPECT_EQ(vm.errorCode(), kErrorStack) << c.name;
        }
    }
}

TEST(MossyVM, UpvalueBeyondTheFramesIsARuntimeError)
{
    MossyVM vm(0);
    std::string message;
    static std::string* seen = &message;
    vm.handlers().runtimeError = [](Thread*, const char* text, const char*, int) { *seen = text; };
    Prototype* proto =
        vm.addPrototype(handMade({word(OP_PUSH_UPVAR, 0, 3), word(OP_POP, 1), word(OP_RETURN)}));
    ASSERT_NE(proto, nullptr);
    vm.run(proto, false, false);
    EXPECT_EQ(message, "Bad upvalue reference.");
    EXPECT_EQ(vm.errorCode(), kErrorBadCall);
}

// The return value reports one result when the push succeeds and -1 when it fails.
int answer(Thread& thread, int) { return thread.pushInt(42) ? 1 : -1; }

int nothing(Thread&, int) { return 0; }

TEST(MossyVM, RegisteringATableReplacesExistingNamesInPlaceAndEntersUsage)
{
    MossyVM vm(0);
    // Records print's slot so the test can show that re-registering a name keeps the slot.
    const int32_t printIndex = vm.nativeIndex("print");
    const NativeEntry rows[] = {
        {"print", 1, 3, nothing},
        {"answer", 0, 0, answer, {"=answer()", "answer|question"}},
    };
    vm.registerNatives(rows);
    EXPECT_EQ(vm.nativeIndex("print"), printIndex);
    EXPECT_EQ(vm.native(printIndex)->minArgs, 1);
    EXPECT_EQ(vm.native(printIndex)->maxArgs, 3);
    EXPECT_EQ(vm.native(printIndex)->handler, &nothing);
    // With answer at printIndex + 17 and the count at printIndex + 18, the new name is appended as
    // the last native, and print's slot does not move.
    EXPECT_EQ(vm.nativeIndex("answer"), printIndex + 17);
    EXPECT_STREQ(usageFor("answer|question"), "=answer()");
    EXPECT_STREQ(vm.native(vm.nativeIndex("answer"))->usageKey, "answer|question");
    // Re-registering print with a row that has no usage text leaves it with a null key.
    EXPECT_EQ(vm.native(printIndex)->usageKey, nullptr) << "a row without a text takes the old key away";
    // A name that was never registered gives kNoSuchNative rather than an index.
    EXPECT_EQ(vm.nativeIndex("nothing"), kNoSuchNative);
    EXPECT_EQ(vm.nativeCount(), printIndex + 18);
}

TEST(MossyVM, EngineObjectsConvertBothWays)
{
    MossyVM vm(kCountingOn);
    const std::string json =
        "{\"n\": 3, \"f\": 2.5, \"s\": \"text\", \"e\": \"\", \"a\": [1, \"two\", {\"k\": 4}]}";
    // The JSON has five keys, including an empty string and a nested array holding a dictionary.
    GGObject* tree = parseData(dataWithBytes(json.data(), json.size()), nullptr);
    ASSERT_NE(tree, nullptr);
    const Value value = objectToValue(tree);
    ASSERT_EQ(value.kind, kTable);
    EXPECT_EQ(value.table->count(), 5);
    EXPECT_EQ(value.table->slot(String::intern("f"))->kind, kFloat);
    GGObject* back = valueToObject(value);
    // Comparing the bare text forms checks the round trip of every key, type and nesting level at
    // once.
    EXPECT_EQ(textForDictionary(asDictionary(back), 0, GGTextForm::Bare)->view(),
              textForDictionary(asDictionary(tree), 0, GGTextForm::Bare)->view());
    // An empty string comes back as the shared emptyString object.
    EXPECT_EQ(asString(asDictionary(back)->objectFor("e")), emptyString());
    EXPECT_EQ(valueToObject(Value()), static_cast<GGObject*>(nullObject()));
    // A point has no engine form, so it converts to nullptr rather than the null object.
    EXPECT_EQ(valueToObject(Value::makePoint(1, 2)), nullptr);
    // A cached float stays kFloat even though 4 is a whole number.
    EXPECT_EQ(objectToValue(GGNumber::makeCachedFloat(4)).kind, kFloat);
}

TEST(MossyVM, EngineStringsEndAtTheFirstNulByte)
{
    MossyVM vm(0);
    const struct Case {
        std::string_view script;
        std::string_view engine;
    } cases[] = {
        {"plain", "plain"},
        {std::string_view("a\0b", 3), "a"},
        {std::string_view("\0rest", 5), ""},
        {"caf\xc3\xa9", "caf\xc3\xa9"},
    };
    for (const Case& c : cases) {
        const GGRef<GGString> text = engineString(String::intern(c.script));
        ASSERT_TRUE(text) << c.engine;
        EXPECT_EQ(text->view(), c.engine);
        EXPECT_EQ(asString(valueToObject(Value::makeObject(kString, String::intern(c.script))))->view(),
                  c.engine);
    }
    // The empty script string maps to the shared emptyString, and a null string gives an empty
    // reference.
    EXPECT_EQ(engineString(String::intern("")).get(), emptyString());
    EXPECT_FALSE(engineString(nullptr));
}

// A native that runs a script function before it reports its usage: the
// natives that function calls must not leave their texts behind.
int callThenUsage(Thread& thread, int)
{
    // Calls the argument only when it is a closure. Outer is registered with one argument, so a
    // null argument goes straight to the usage error.
    const Value function = thread.argValue(-1);
    if (function.kind == kClosure &&
        thread.callFunction(thread.vm()->rootTable(), function.closure, 0, false) != ThreadState::Returned)
        return -1;
    return usageError(thread);
}

int usageAtOnce(Thread& thread, int) { return usageError(thread); }

TEST(MossyVM, UsageErrorsReportTheTextOfTheRunningNative)
{
    // inner and innerFails share the usage key "innerKey". The expected "innerFails() @2" shows
    // that the key reports the text of the row registered later.
    constexpr NativeEntry kRows[] = {
        {"outer", 1, 1, callThenUsage, "outer(function)"},
        {"inner", 0, 0, nothing, {"inner()", "innerKey"}},
        {"innerFails", 0, 0, usageAtOnce, {"innerFails()", "innerKey"}},
        {"bare", 0, 0, usageAtOnce},
    };
    const struct Case {
        const char* source;
        const char* error;
    } cases[] = {
        {"outer(null)", "outer(function) @1"},
        {"outer(function() { inner() })", "outer(function) @1"},
        {"outer(function() {\n  innerFails()\n})", "innerFails() @2"},
        {"bare()", "Unknown cmd @1"},
    };
    for (const Case& c : cases) {
        // A fresh machine per case means each case sees only its own errors.
        ScriptRun run(0);
        run.vm().registerNatives(kRows);
        ASSERT_TRUE(run.run(c.source)) << c.source;
        ASSERT_FALSE(run.errors().empty()) << c.source;
        EXPECT_EQ(run.errors().front(), c.error) << c.source;
    }
}

// Natives that build text or containers in C++ can run out of memory there.
int exhaustMemory(Thread&, int) { throw std::bad_alloc(); }
// A length_error is reported as "Out of memory." just like bad_alloc, as the expectations below
// show.
int exceedLength(Thread&, int) { throw std::length_error("basic_string::_M_create"); }

TEST(MossyVM, MemoryRunningOutInsideANativeFailsTheScriptWithTheLine)
{
    constexpr NativeEntry kRows[] = {{"exhaust", 0, 0, exhaustMemory}, {"exceed", 1, 1, exceedLength}};
    for (const int counting : {0, static_cast<int>(kCountingOn)}) {
        for (const char* call : {"exhaust()", "local s = exceed(\"ab\")"}) {
            ScriptRun run(counting);
            run.vm().registerNatives(kRows);
            ASSERT_TRUE(run.run(std::string("print(\"before\")\n") + call + "\nprint(\"after\")\n"));
            EXPECT_EQ(run.output(), "before\n") << call;
            EXPECT_EQ(run.errors(), std::vector<std::string>{"Out of memory. @2"}) << call;
            // The machine goes on running scripts.
            run.vm().clearError();
            // t.a[1] prints 2, the second element, so indexing starts at zero.
            ASSERT_TRUE(run.run("local t = {a = [1, 2]}\nprint(t.a[1])\n"));
            EXPECT_EQ(run.output(), "before\n2\n") << call;
            // The script after clearError adds no error of its own.
            EXPECT_EQ(run.errors().size(), 1u) << run.errors().back();
        }
    }
}

} // namespace
