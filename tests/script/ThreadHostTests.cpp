// The host's side of script threads: calling scripts by name, closures and
// text, the compiled-text cache, the boot of the scripts, and the console
// commands that run script text. Waiting and scheduling from scripts are
// tested by the programs under tests/scripts.
#include "LogCapture.h"
#include "core/ScratchFolder.h"

#include "core/GGDebugConsole.h"
#include "core/GGPaths.h"
#include "core/GGString.h"
#include "script/MossyThreads.h"
#include "script/lib/MossyStandardLibrary.h"
#include "script/lib/MossyThreadLibrary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Mossy;

std::string gPrinted;
std::vector<std::string> gCompileErrors;
std::vector<int> gEnded;

class ScriptHost : public ::testing::Test {
  protected:
    ScriptHost() : m_vm(0)
    {
        gPrinted.clear();
        gCompileErrors.clear();
        gEnded.clear();
        m_vm.handlers().print = [](const char* text) { gPrinted += text; };
        m_vm.handlers().compileError = [](const char* message, const char* file, int line) {
            gCompileErrors.push_back(std::string(file) + "(" + std::to_string(line) + ") " + message);
        };
        registerThreadLibrary(m_vm);
        registerStandardLibrary(m_vm);
        setThreadEndedHook([](int id) { gEnded.push_back(id); });
    }
    ~ScriptHost() override { setThreadEndedHook(nullptr); }

    void define(const char* text) { ASSERT_NE(execText(text, false, false, "setup", 1), nullptr) << text; }

    MossyVM m_vm;
};

TEST_F(ScriptHost, CallScriptReturnsTheResultAndRefusesWaits)
{
    define("function add(a, b) { return a + b }\n"
           "function waits() { breakhere() }\n"
           "thing <- { twice = function(v) { return v * 2 } }\n");
    const Value args[] = {Value::makeInt(2), Value::makeFloat(0.5f)};
    GGMossyRef* sum = callScript(nullptr, "add", args);
    ASSERT_NE(sum, nullptr);
    EXPECT_EQ(sum->value().kind, kFloat);
    EXPECT_EQ(sum->floatValue(), 2.5f);
    EXPECT_EQ(sum->intValue(), 2);
    Table* thing = m_vm.rootTable()->slot(String::intern("thing"))->table;
    const Value three[] = {Value::makeInt(3)};
    EXPECT_EQ(callScript(thing, "twice", three)->intValue(), 6);
    EXPECT_EQ(callScript(nullptr, "nothing", {}), nullptr);
    EXPECT_EQ(callScript(thing, "add", args), nullptr) << "found only in the table and its delegate";

    std::string message;
    static std::string* seen = &message;
    m_vm.handlers().runtimeError = [](Thread*, const char* text, const char*, int) { *seen = text; };
    EXPECT_EQ(callScript(nullptr, "waits", {}), nullptr);
    EXPECT_EQ(message, "Calling breakhere() in function not started with startthread().");
}

TEST_F(ScriptHost, StartedScriptsKeepARecordOnlyWhileTheyWait)
{
    define("function once(v) { print(\"once \", v) }\n"
           "function twice() { print(\"first\"); breakhere(); print(\"second\") }\n");
    const Value seven[] = {Value::makeInt(7)};
    EXPECT_EQ(startScript("once", seven), 0);
    EXPECT_EQ(startScript("twice", {}), 0);
    EXPECT_EQ(gPrinted, "once 7\nfirst\n");
    ASSERT_EQ(threadList().size(), 2u);
    EXPECT_TRUE(threadList()[0]->finished);
    EXPECT_TRUE(threadList()[1]->global);
    EXPECT_TRUE(threadList()[1]->pauseable);
    EXPECT_EQ(updateThreads(1 / 60.0f), 0);
    EXPECT_EQ(gPrinted, "once 7\nfirst\nsecond\n");
    EXPECT_TRUE(threadList().empty());
    EXPECT_EQ(gEnded, (std::vector<int>{10000, 10001}));
    EXPECT_EQ(currentThreadRecord(), nullptr);
}

TEST_F(ScriptHost, StartClosureAnswersTheIdOnlyWhenItWaits)
{
    GGMossyRef* waiting =
        execText("return function() { breakhere(); print(\"resumed\") }", false, false, "t", 1);
    GGMossyRef* plain = execText("return function() { print(\"plain\") }", false, false, "t", 1);
    ASSERT_NE(waiting, nullptr);
    ASSERT_NE(plain, nullptr);
    const int id = startClosure(waiting->value());
    EXPECT_EQ(id, 10000);
    EXPECT_FALSE(findThreadRecord(id)->pauseable);
    EXPECT_EQ(startClosure(plain->value()), 0);
    EXPECT_EQ(startClosure(Value::makeInt(3)), 0);
    updateThreads(0.1f);
    EXPECT_EQ(gPrinted, "plain\nresumed\n");
}

TEST_F(ScriptHost, ExecTextCompilesEachTextOnce)
{
    GGMossyRef* first = execText("counter <- 1\nreturn 40 + 2", false, false, "exec", 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->intValue(), 42);
    const size_t loaded = m_vm.prototypeCount();
    GGMossyRef* again = execText("counter <- 1\nreturn 40 + 2", false, false, "exec", 1);
    EXPECT_EQ(again->intValue(), 42);
    EXPECT_EQ(m_vm.prototypeCount(), loaded);
    EXPECT_EQ(execText("return 43", false, false, "exec", 1)->intValue(), 43);
    EXPECT_EQ(m_vm.prototypeCount(), loaded + 1);
    EXPECT_EQ(execText("return (", false, false, "bad", 3), nullptr);
    ASSERT_EQ(gCompileErrors.size(), 1u);
    EXPECT_EQ(gCompileErrors[0].rfind("bad(3) ", 0), 0u) << gCompileErrors[0];
    EXPECT_EQ(execText("return (", true, false, "bad", 3), nullptr);
    EXPECT_EQ(gCompileErrors.size(), 1u) << "quiet compiles report nothing";
}

TEST_F(ScriptHost, ExecTextClearsTheErrorThatStoppedTheMachine)
{
    m_vm.handlers().runtimeError = [](Thread*, const char*, const char*, int) {};
    EXPECT_EQ(execText("local z = 0\nreturn 1 / z", false, false, "exec", 1)->value().kind, kNull);
    EXPECT_EQ(m_vm.errorCode(), kErrorArithmetic);
    EXPECT_EQ(execText("return 5", false, false, "exec", 1)->intValue(), 5);
    EXPECT_EQ(m_vm.errorCode(), 0);
}

TEST_F(ScriptHost, ExecTextThreadRunsOnARecordedThread)
{
    const int id = execTextThread("print(\"a\")\nbreakhere()\nprint(\"b\")", false, false, "exec", 1);
    EXPECT_EQ(id, 10000);
    EXPECT_EQ(execTextThread("print(\"c\")", false, false, "exec", 1), 0);
    updateThreads(0.1f);
    EXPECT_EQ(gPrinted, "a\nc\nb\n");
}

TEST_F(ScriptHost, CompilestringGivesAClosureOfTheText)
{
    define("f <- compilestring(\"print(\\\"from text\\\")\\nreturn 3\")\n"
           "bad <- compilestring(\"return (\")\n");
    EXPECT_EQ(m_vm.rootTable()->slot(String::intern("f"))->kind, kClosure);
    EXPECT_EQ(m_vm.rootTable()->slot(String::intern("bad"))->kind, kNull);
    EXPECT_EQ(callScript(nullptr, "f", {})->intValue(), 3);
    EXPECT_EQ(gPrinted, "from text\n");
}

TEST_F(ScriptHost, ConsoleCommandsRunScriptText)
{
    GGRef<GGDebugConsole> console = GGRef<GGDebugConsole>::adopt(GGDebugConsole::make());
    console->initialise();
    setDebugConsole(console.get());
    define("value <- 6\n");
    debuggerCommand(autorelease(GGString::make("!value = value * 7")));
    EXPECT_EQ(m_vm.rootTable()->slot(String::intern("value"))->i, 42);
    define("watchvar(value)\nwatchvar(\"second\", 3)\n");
    EXPECT_EQ(watchedValue(0).i, 42);
    EXPECT_EQ(watchedValue(3).kind, kString);
    EXPECT_TRUE(watchSlots()[0].used);
    setDebugConsole(nullptr);
}

class ScriptBoot : public ScriptHost {
  protected:
    ScriptBoot()
    {
        resetSearchPaths();
        addSearchPath(m_folder.path().string().c_str());
    }
    ~ScriptBoot() override { resetSearchPaths(); }

    void write(const char* name, const std::string& text) { m_folder.put(name, text); }

    ScratchFolder m_folder;
};

TEST_F(ScriptBoot, RunsDefinesThenBootAndKeepsAWaitingRoot)
{
    write("Defines.mossy", "greeting <- \"hello\"\n");
    write("Boot.mossy", "print(greeting)\nstartthread(function() { breakhere(); print(\"later\") })\n");
    EXPECT_EQ(bootScripts(nullptr), 0);
    EXPECT_EQ(gPrinted, "hello\n");
    ASSERT_EQ(threadList().size(), 1u);
    updateThreads(0.1f);
    EXPECT_EQ(gPrinted, "hello\nlater\n");
}

TEST_F(ScriptBoot, MissingOrBrokenBootFails)
{
    EXPECT_EQ(bootScripts(nullptr), -101);
    write("Boot.mossy", "print(\n");
    EXPECT_EQ(bootScripts(nullptr), -1);
    EXPECT_EQ(gCompileErrors.size(), 1u);
    EXPECT_EQ(bootScripts("Velmora.moss"), -101);
}

TEST(ScriptBootText, CodeSizeGroupsThousands)
{
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"}, {100000, "100,000"}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ(groupThousands(value), text) << value;
}

} // namespace
