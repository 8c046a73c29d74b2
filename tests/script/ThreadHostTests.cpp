// The host's side of script threads: calling scripts by name, closures and
// text, the compiled-text cache, the boot of the scripts, and the console
// commands that run script text. Waiting and scheduling from scripts are
// tested by the programs under tests/scripts.
#include "LogCapture.h"
#include "core/ScratchFolder.h"

#include "RecordingCompilerHost.h"
#include "core/GGDebugConsole.h"
#include "core/GGPaths.h"
#include "core/GGString.h"
#include "script/MossyCompiler.h"
#include "script/host/ScriptHost.h"
#include "script/lib/MossyStandardLibrary.h"
#include "script/lib/MossyThreadLibrary.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace Mossy;

std::string gPrinted;
std::vector<std::string> gCompileErrors;
std::vector<int> gEnded;

class HostCalls : public ::testing::Test {
  protected:
    // m_host is declared before m_vm, so it is built first and m_vm can bind to the machine it
    // owns; swapping the two fields would bind the reference to a machine that does not exist yet.
    HostCalls() : m_host(0), m_vm(m_host.vm())
    {
        // The handlers below are lambdas without captures, so what they collect goes into these
        // globals; clearing them here lets each test start from empty output, no errors and no
        // ended ids.
        gPrinted.clear();
        gCompileErrors.clear();
        gEnded.clear();
        m_vm.handlers().print = [](const char* text) { gPrinted += text; };
        m_vm.handlers().compileError = [](const char* message, const char* file, int line) {
            gCompileErrors.push_back(std::string(file) + "(" + std::to_string(line) + ") " + message);
        };
        // Both libraries are registered before any script text runs, since every test relies on
        // print, breakhere and startthread.
        registerThreadLibrary(m_vm);
        registerStandardLibrary(m_vm);
        // Records thread ids in the order their threads end; the tests compare the whole sequence.
        m_host.hooks().threadEnded = [](int id) { gEnded.push_back(id); };
    }

    // The ASSERT returns only from this helper, not from the calling test, and streaming the text
    // shows which source failed.
    void define(const char* text) { ASSERT_NE(m_host.execText(text, {.name = "setup"}), nullptr) << text; }
    // Returns the scheduler's list by reference, so each call shows the records as they are at
    // that moment, including finished ones not yet removed.
    const std::vector<std::unique_ptr<ThreadRecord>>& threadList() const
    {
        return m_host.scheduler().records();
    }

    ScriptHost m_host;
    MossyVM& m_vm;
};

TEST_F(HostCalls, CallScriptReturnsTheResultAndRefusesWaits)
{
    define("function add(a, b) { return a + b }\n"
           "function waits() { breakhere() }\n"
           "thing <- { twice = function(v) { return v * 2 } }\n");
    // Int 2 plus float 0.5 gives float 2.5, and intValue truncates it to 2.
    const Value args[] = {Value::makeInt(2), Value::makeFloat(0.5f)};
    GGMossyRef* sum = m_host.callScript(nullptr, "add", args);
    ASSERT_NE(sum, nullptr);
    EXPECT_EQ(sum->value().kind, kFloat);
    EXPECT_EQ(sum->floatValue(), 2.5f);
    EXPECT_EQ(sum->intValue(), 2);
    Table* thing = m_vm.rootTable()->slot(String::intern("thing"))->table;
    const Value three[] = {Value::makeInt(3)};
    EXPECT_EQ(m_host.callScript(thing, "twice", three)->intValue(), 6);
    EXPECT_EQ(m_host.callScript(nullptr, "nothing", {}), nullptr);
    // add lives in the root table, not in thing, so a lookup on thing does not fall back to the
    // root and yields null.
    EXPECT_EQ(m_host.callScript(thing, "add", args), nullptr) << "found only in the table and its delegate";

    std::string message;
    // A static pointer lets the capture-free handler write into this test's local string.
    static std::string* seen = &message;
    m_vm.handlers().runtimeError = [](Thread*, const char* text, const char*, int) { *seen = text; };
    // A wait inside a plain call is a runtime error, and the call answers null.
    EXPECT_EQ(m_host.callScript(nullptr, "waits", {}), nullptr);
    EXPECT_EQ(message, "Calling breakhere() in function not started with startthread().");
}

TEST_F(HostCalls, StartedScriptsKeepARecordOnlyWhileTheyWait)
{
    define("function once(v) { print(\"once \", v) }\n"
           "function twice() { print(\"first\"); breakhere(); print(\"second\") }\n");
    const Value seven[] = {Value::makeInt(7)};
    // startScript answers 0 both for a script that finishes and for one that waits.
    EXPECT_EQ(m_host.startScript("once", seven), 0);
    EXPECT_EQ(m_host.startScript("twice", {}), 0);
    EXPECT_EQ(gPrinted, "once 7\nfirst\n");
    ASSERT_EQ(threadList().size(), 2u);
    // The finished record stays in the list until the next update removes it.
    EXPECT_TRUE(threadList()[0]->finished);
    EXPECT_TRUE(threadList()[1]->global);
    EXPECT_TRUE(threadList()[1]->pauseable);
    EXPECT_EQ(m_host.updateThreads(1 / 60.0f), SchedulerResult::Ran);
    EXPECT_EQ(gPrinted, "once 7\nfirst\nsecond\n");
    EXPECT_TRUE(threadList().empty());
    // Ids count from 10000 in start order, and both ended threads are reported during the one
    // update.
    EXPECT_EQ(gEnded, (std::vector<int>{10000, 10001}));
    EXPECT_EQ(m_host.scheduler().current(), nullptr);
}

TEST_F(HostCalls, StartClosureAnswersTheIdOnlyWhenItWaits)
{
    GGMossyRef* waiting =
        m_host.execText("return function() { breakhere(); print(\"resumed\") }", {.name = "t"});
    GGMossyRef* plain = m_host.execText("return function() { print(\"plain\") }", {.name = "t"});
    ASSERT_NE(waiting, nullptr);
    ASSERT_NE(plain, nullptr);
    const int id = m_host.startClosure(waiting->value());
    // The first id handed out is 10000; unlike startScript, a closure thread is not pauseable.
    EXPECT_EQ(id, 10000);
    EXPECT_FALSE(m_host.scheduler().find(id)->pauseable);
    EXPECT_EQ(m_host.startClosure(plain->value()), 0);
    // A value that is not a closure starts nothing and answers 0.
    EXPECT_EQ(m_host.startClosure(Value::makeInt(3)), 0);
    m_host.updateThreads(0.1f);
    // plain prints at once while starting; resumed prints only on the update.
    EXPECT_EQ(gPrinted, "plain\nresumed\n");
}

// The game's wait and debugger hooks, as the scheduler asks them.
int gWaitHolds = 0;
// Set by each test: a nonzero wait result tells the scheduler to keep the record waiting, and a
// true debugger flag stops the whole update.
bool gDebuggerStopped = false;
std::vector<int> gWaitAsked;

TEST_F(HostCalls, WaitAndDebuggerHooksHoldTheScheduler)
{
    define("function steps() { print(\"a\"); breakhere(); print(\"b\") }\n");
    m_host.startScript("steps", {});
    ASSERT_EQ(threadList().size(), 1u);
    const int id = threadList()[0]->id;
    gWaitHolds = 1;
    gDebuggerStopped = false;
    gWaitAsked.clear();
    m_host.hooks().wait = [](ThreadRecord& record) {
        gWaitAsked.push_back(record.id);
        return gWaitHolds;
    };
    m_host.hooks().debuggerStopped = [] { return gDebuggerStopped; };
    // The update still reports Ran when the hook holds the only thread.
    EXPECT_EQ(m_host.updateThreads(1 / 60.0f), SchedulerResult::Ran);
    EXPECT_EQ(gPrinted, "a\n") << "a wait the hook holds keeps the thread waiting";
    EXPECT_EQ(gWaitAsked, (std::vector<int>{id}));
    gWaitHolds = 0;
    gDebuggerStopped = true;
    EXPECT_EQ(m_host.updateThreads(1 / 60.0f), SchedulerResult::DebuggerStopped);
    EXPECT_EQ(gPrinted, "a\n") << "a stopped debugger runs no thread";
    // With the debugger stopped the wait hook is not called again, so the list keeps its single
    // entry.
    EXPECT_EQ(gWaitAsked.size(), 1u) << "the debugger is asked before the record's wait";
    EXPECT_EQ(m_host.scheduler().current(), nullptr);
    gDebuggerStopped = false;
    EXPECT_EQ(m_host.updateThreads(1 / 60.0f), SchedulerResult::Ran);
    EXPECT_EQ(gPrinted, "a\nb\n");
    EXPECT_EQ(gEnded, (std::vector<int>{id}));
}

TEST_F(HostCalls, ExecTextCompilesEachTextOnce)
{
    GGMossyRef* first = m_host.execText("counter <- 1\nreturn 40 + 2", {});
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->intValue(), 42);
    const size_t loaded = m_vm.prototypeCount();
    // The same text hits the cache, so no new prototypes are loaded; the new text "return 43" adds
    // exactly one.
    GGMossyRef* again = m_host.execText("counter <- 1\nreturn 40 + 2", {});
    EXPECT_EQ(again->intValue(), 42);
    EXPECT_EQ(m_vm.prototypeCount(), loaded);
    EXPECT_EQ(m_host.execText("return 43", {})->intValue(), 43);
    EXPECT_EQ(m_vm.prototypeCount(), loaded + 1);
    EXPECT_EQ(m_host.execText("return (", {.name = "bad", .startLine = 3}), nullptr);
    ASSERT_EQ(gCompileErrors.size(), 1u);
    // rfind at position 0 tests that the message starts with the given name and start line,
    // "bad(3) ".
    EXPECT_EQ(gCompileErrors[0].rfind("bad(3) ", 0), 0u) << gCompileErrors[0];
    EXPECT_EQ(m_host.execText("return (", {.quiet = true, .name = "bad", .startLine = 3}), nullptr);
    EXPECT_EQ(gCompileErrors.size(), 1u) << "quiet compiles report nothing";
}

TEST_F(HostCalls, ExecTextClearsTheErrorThatStoppedTheMachine)
{
    m_vm.handlers().runtimeError = [](Thread*, const char*, const char*, int) {};
    // Dividing by zero leaves a reference whose value is null, not a null reference, and the
    // machine keeps the arithmetic error code.
    EXPECT_EQ(m_host.execText("local z = 0\nreturn 1 / z", {})->value().kind, kNull);
    EXPECT_EQ(m_vm.errorCode(), kErrorArithmetic);
    // The next execText clears the error, so its code reads 0 again.
    EXPECT_EQ(m_host.execText("return 5", {})->intValue(), 5);
    EXPECT_EQ(m_vm.errorCode(), 0);
}

TEST_F(HostCalls, ExecTextThreadRunsOnARecordedThread)
{
    const int id = m_host.execTextThread("print(\"a\")\nbreakhere()\nprint(\"b\")", {});
    EXPECT_EQ(id, 10000);
    EXPECT_EQ(m_host.execTextThread("print(\"c\")", {}), 0);
    m_host.updateThreads(0.1f);
    // a prints and the thread waits, c runs to its end at once, and b comes only on the update.
    EXPECT_EQ(gPrinted, "a\nc\nb\n");
}

TEST_F(HostCalls, CompilestringGivesAClosureOfTheText)
{
    // The C++ literal holds script source whose own string escapes the inner quotes and the
    // newline.
    define("f <- compilestring(\"print(\\\"from text\\\")\\nreturn 3\")\n"
           "bad <- compilestring(\"return (\")\n");
    EXPECT_EQ(m_vm.rootTable()->slot(String::intern("f"))->kind, kClosure);
    // Text that fails to compile makes compilestring answer null rather than a closure.
    EXPECT_EQ(m_vm.rootTable()->slot(String::intern("bad"))->kind, kNull);
    EXPECT_EQ(m_host.callScript(nullptr, "f", {})->intValue(), 3);
    EXPECT_EQ(gPrinted, "from text\n");
}

TEST_F(HostCalls, ConsoleCommandsRunScriptText)
{
    // The console is cleared with setDebugConsole(nullptr) at the end so no later test sees it
    // once this reference releases it.
    GGRef<GGDebugConsole> console = GGRef<GGDebugConsole>::adopt(GGDebugConsole::make());
    console->initialise();
    setDebugConsole(console.get());
    m_host.installConsoleHooks();
    define("value <- 6\n");
    // The command runs "value = value * 7" as script text, turning 6 into 42.
    debuggerCommand(autorelease(GGString::make("!value = value * 7")));
    EXPECT_EQ(m_vm.rootTable()->slot(String::intern("value"))->i, 42);
    // With one argument watchvar fills slot 0; with two, the second names the slot, here 3, which
    // holds the string "second".
    define("watchvar(value)\nwatchvar(\"second\", 3)\n");
    EXPECT_EQ(m_host.watchedValue(0).i, 42);
    EXPECT_EQ(m_host.watchedValue(3).kind, kString);
    EXPECT_TRUE(watchSlots()[0].used);
    setDebugConsole(nullptr);
}

class ScriptBoot : public HostCalls {
  protected:
    // Resetting the search paths and adding only the scratch folder means boot finds only the
    // files a test writes.
    ScriptBoot()
    {
        resetSearchPaths();
        addSearchPath(m_folder.path().string().c_str());
    }
    // Resets again so later tests do not search a folder this fixture is about to remove.
    ~ScriptBoot() override { resetSearchPaths(); }

    void write(const char* name, const std::string& text) { m_folder.put(name, text); }

    ScratchFolder m_folder;
};

TEST_F(ScriptBoot, RunsDefinesThenBootAndKeepsAWaitingRoot)
{
    write("Defines.mossy", "greeting <- \"hello\"\n");
    write("Boot.mossy", "print(greeting)\nstartthread(function() { breakhere(); print(\"later\") })\n");
    // Defines.mossy runs first, which is why greeting is set when Boot.mossy prints it.
    EXPECT_EQ(m_host.bootScripts(nullptr), BootStatus::Ok);
    EXPECT_EQ(gPrinted, "hello\n");
    ASSERT_EQ(threadList().size(), 1u);
    m_host.updateThreads(0.1f);
    EXPECT_EQ(gPrinted, "hello\nlater\n");
}

TEST_F(ScriptBoot, MissingOrBrokenBootFails)
{
    // An empty folder gives Missing; a Boot file that does not compile gives Failed and reports
    // one compile error.
    EXPECT_EQ(m_host.bootScripts(nullptr), BootStatus::Missing);
    write("Boot.mossy", "print(\n");
    EXPECT_EQ(m_host.bootScripts(nullptr), BootStatus::Failed);
    EXPECT_EQ(gCompileErrors.size(), 1u);
    // A boot name with no file in the folder is Missing as well.
    EXPECT_EQ(m_host.bootScripts("Velmora.moss"), BootStatus::Missing);
}

// Each host keeps its own records, ids, caches and prints; updating one
// runs only its threads, and one going away leaves the other working.
TEST(TwoHosts, KeepTheirThreadsApart)
{
    // Each side pairs a host with the output of its own print handler.
    struct Side {
        std::unique_ptr<ScriptHost> host;
        std::string printed;
    };
    // Static, so the capture-free print handlers can reach each side's string.
    static Side* sides[2] = {};
    Side first{std::make_unique<ScriptHost>(kCountingOn), {}};
    Side second{std::make_unique<ScriptHost>(kCountingOn), {}};
    sides[0] = &first;
    sides[1] = &second;
    first.host->vm().handlers().print = [](const char* text) { sides[0]->printed += text; };
    second.host->vm().handlers().print = [](const char* text) { sides[1]->printed += text; };
    for (Side* side : sides) {
        registerThreadLibrary(side->host->vm());
        registerStandardLibrary(side->host->vm());
    }
    // Each pass prints the tag and the thread's id, then waits, so every update prints each live
    // thread once.
    const char* loop = "function loop(tag) { while (1) { print(tag, threadid()); breakhere() } }";
    ASSERT_NE(first.host->execText(loop, {}), nullptr);
    ASSERT_NE(second.host->execText(loop, {}), nullptr);
    ASSERT_NE(first.host->execText("startthread(loop, \"a\")\nstartthread(loop, \"b\")", {}), nullptr);
    ASSERT_NE(second.host->execText("startthread(loop, \"c\")", {}), nullptr);
    // Each startthread runs its thread up to the first breakhere before execText returns.
    EXPECT_EQ(first.printed, "a10000\nb10001\n");
    EXPECT_EQ(second.printed, "c10000\n") << "ids count from the start in each host";
    ASSERT_EQ(first.host->scheduler().records().size(), 2u);
    ASSERT_EQ(second.host->scheduler().records().size(), 1u);
    // The second host started one thread, so it has no 10001.
    EXPECT_EQ(second.host->scheduler().find(10001), nullptr);

    first.printed.clear();
    second.printed.clear();
    first.host->updateThreads(0.1f);
    EXPECT_EQ(first.printed, "a10000\nb10001\n");
    EXPECT_EQ(second.printed, "") << "updating one host runs none of the other's threads";

    first.host->stopThread(10000);
    first.host->updateThreads(0.1f);
    // The first host's 10000 is stopped, yet the second host's 10000 is still found.
    EXPECT_EQ(second.host->scheduler().find(10000)->id, 10000)
        << "stopping in one host stops nothing in the other";

    // Destroying the second host leaves the first one running b alone, since its a was stopped
    // above.
    second.host.reset();
    first.printed.clear();
    first.host->updateThreads(0.1f);
    EXPECT_EQ(first.printed, "b10001\n");
    EXPECT_EQ(first.host->execText("return 6 * 7", {})->intValue(), 42);
}

// A machine made without a host has no records: waits fail as outside a
// started thread and startthread says what is missing.
TEST(HostlessMachine, ThreadNativesReportTheMissingHost)
{
    // This machine is built on its own, with no ScriptHost around it.
    MossyVM vm(0);
    registerThreadLibrary(vm);
    // Static, so the capture-free error handler can reach it.
    static std::string message;
    message.clear();
    vm.handlers().runtimeError = [](Thread*, const char* text, const char*, int) { message = text; };
    const struct {
        const char* source;
        const char* error;
    } cases[] = {
        {"breakhere()", "Calling breakhere() in function not started with startthread()."},
        {"startthread(function() {})", "startthread() needs a script host to keep the thread."},
        {"if (threadid() != 0) breakhere()", ""},
    };
    for (const auto& c : cases) {
        message.clear();
        // An error stays on the machine until cleared, so each case starts from a clean state.
        vm.clearError();
        RecordingCompilerHost host;
        Compiler compiler(&host);
        ASSERT_TRUE(compiler.compile(c.source, "hostless", 1)) << c.source << ": " << host.lastErrorText();
        Prototype* root = vm.loadBundle(compiler.bundle());
        ASSERT_NE(root, nullptr);
        // run answers null in all three cases, whether or not an error was raised.
        EXPECT_EQ(vm.run(root, false, false), nullptr) << c.source;
        EXPECT_EQ(message, c.error) << c.source;
    }
}

TEST(ScriptBootText, CodeSizeGroupsThousands)
{
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"}, {100000, "100,000"}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ(groupThousands(value), text) << value;
}

} // namespace
