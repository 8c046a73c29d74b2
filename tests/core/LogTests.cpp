// The log functions: where each level's text goes (standard error, "Log.txt",
// the console, the application's hooks), hook suppression and the guards
// against hook recursion, the line formats and their size limits, and the
// fatal paths that end the process.
#include "ScratchFolder.h"
#include "core/GGDebugConsole.h"
#include "core/GGLog.h"
#include "core/GGPaths.h"
#include "core/GGRef.h"
#include "core/GGShellHooks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

// A scratch folder set as the data directory for the life of the object.
class DataDirectoryScope {
  public:
    // The constructor points the data directory at the scratch folder and the destructor clears it
    // with nullptr. LogTest holds one of these as a member, so any Log.txt a test writes lands in
    // that test's own folder.
    DataDirectoryScope() { setDataDirectoryPath(m_folder.path().c_str()); }
    ~DataDirectoryScope() { setDataDirectoryPath(nullptr); }
    DataDirectoryScope(const DataDirectoryScope&) = delete;
    DataDirectoryScope& operator=(const DataDirectoryScope&) = delete;

    // The bytes of a file in the folder; empty when it does not exist.
    std::string read(const char* name) const { return fileBytes(m_folder.file(name)); }
    // The routing loop uses exists with remove. It deletes Log.txt before each row, so a true
    // result means that row's sender created the file.
    bool exists(const char* name) const { return std::filesystem::exists(m_folder.file(name)); }
    void remove(const char* name) const { std::filesystem::remove(m_folder.file(name)); }
    std::string path() const { return m_folder.path().string(); }

  private:
    ScratchFolder m_folder;
};

// Counts non-overlapping matches, because each search resumes just past the previous match. For
// example, "aaaa" with piece "aa" finds 0 and then 2, giving 2 and not 3.
size_t countOf(std::string_view text, std::string_view piece)
{
    size_t count = 0;
    for (size_t at = text.find(piece); at != std::string_view::npos; at = text.find(piece, at + piece.size()))
        ++count;
    return count;
}

// Any position at or past the end gives false, so a short line fails the check instead of being
// read out of range. Each char is cast to unsigned char first, since std::isdigit is undefined for
// negative values.
bool digitsAt(std::string_view text, std::initializer_list<size_t> positions)
{
    for (size_t position : positions) {
        if (position >= text.size() || !std::isdigit(static_cast<unsigned char>(text[position])))
            return false;
    }
    return true;
}

// "[HH:MM:SS]  text\r\n": the stamp ends in a space and one more comes before
// the text.
bool isStampedLine(std::string_view line, std::string_view text)
{
    // The size is checked first, which keeps every index after it in range. The length is 12 bytes
    // of "[HH:MM:SS]  ", then the text, then "\r\n". For example, "inner" must give a line of 12 +
    // 5 + 2 = 19 bytes, with nothing before or after it.
    return line.size() == 12 + text.size() + 2 && line[0] == '[' && line[3] == ':' && line[6] == ':' &&
           line[9] == ']' && line.substr(10, 2) == "  " && digitsAt(line, {1, 2, 4, 5, 7, 8}) &&
           line.substr(12, text.size()) == text && line.ends_with("\r\n");
}

// "[MM/DD/YY HH:MM:SS] text\r\n", the C locale's date and time.
bool isDatedLine(std::string_view line, std::string_view text)
{
    // The prefix is 20 bytes: "[MM/DD/YY HH:MM:SS] " with one space after the bracket. For
    // example, "kept" needs exactly 26 bytes, so a file holding a second line fails this check.
    return line.size() == 20 + text.size() + 2 && line[0] == '[' && line[3] == '/' && line[6] == '/' &&
           line[9] == ' ' && line[12] == ':' && line[15] == ':' && line.substr(18, 2) == "] " &&
           digitsAt(line, {1, 2, 4, 5, 7, 8, 10, 11, 13, 14, 16, 17}) &&
           line.substr(20, text.size()) == text && line.ends_with("\r\n");
}

// None leaves no console installed. Quiet installs a console with echo off, and Echoing installs
// one with echo on.
enum class Console { None, Quiet, Echoing };

// Hooks that record every call; the error and warning hooks answer what the
// test sets.
struct HookRecord {
    // These are the values the error and warning hooks return. The result tests show that
    // answering 1 suppresses the report. The hook lambdas capture nothing, so all recorded state
    // lives in static members.
    static inline int errorResult = 0;
    static inline int warningResult = 0;
    static inline std::vector<std::string> errors;
    static inline std::vector<std::string> warnings;
    static inline std::vector<std::string> fatals;
    static inline int halts = 0;
    // Run inside the error or warning hook when set, to raise a report there.
    static inline void (*insideHook)() = nullptr;

    // Called in SetUp and again at the start of each table row, so every count and list belongs to
    // a single case.
    static void reset()
    {
        errorResult = 0;
        warningResult = 0;
        errors.clear();
        warnings.clear();
        fatals.clear();
        halts = 0;
        insideHook = nullptr;
    }
    static GGLogHooks hooks()
    {
        GGLogHooks hooks;
        // The text is recorded before insideHook runs. A report raised from insideHook therefore
        // happens while this hook is still active, which is what the recursion tests rely on.
        hooks.errorRaised = [](const char* text) {
            errors.emplace_back(text);
            if (insideHook)
                insideHook();
            return errorResult;
        };
        hooks.warningRaised = [](const char* text) {
            warnings.emplace_back(text);
            if (insideHook)
                insideHook();
            return warningResult;
        };
        // Only records the text and returns. The routing row for an error without a console
        // reaches this hook and the test keeps running, while the death tests replace or clear it.
        hooks.fatalError = [](const char* text) { fatals.emplace_back(text); };
        return hooks;
    }
    static GGShellHooks shellHooks()
    {
        GGShellHooks hooks;
        hooks.haltAt = [](const char* file, int line) {
            if (!file && line == 0)
                ++halts;
        };
        return hooks;
    }
};

class LogTest : public testing::Test {
  protected:
    // Recording hooks and shell hooks are installed and the log file is switched on. The data
    // directory was already set when the m_folder member was constructed.
    void SetUp() override
    {
        HookRecord::reset();
        setLogHooks(HookRecord::hooks());
        setShellHooks(HookRecord::shellHooks());
        setLogFileEnabled(true);
    }
    void TearDown() override
    {
        // Detaches the console and hides its window. It then puts back the log hooks saved at
        // construction, empties the shell hooks and switches the log file off again.
        setDebugConsole(nullptr);
        setDebugWindowVisible(GGDebugWindow::Console, false);
        setLogHooks(m_savedHooks);
        setShellHooks({});
        setLogFileEnabled(false);
    }

    // For None, returns null without touching any installed console. This relies on the routing
    // loop detaching the previous row's console at the end of each row. The console is initialised
    // and given its echo setting before it is installed.
    GGDebugConsole* openConsole(Console kind)
    {
        if (kind == Console::None)
            return nullptr;
        const GGRef<GGDebugConsole> console = GGRef<GGDebugConsole>::adopt(GGDebugConsole::make());
        console->initialise();
        console->setEcho(kind == Console::Echoing);
        setDebugConsole(console.get());
        return console.get();
    }

    // The newest console line as "level:text", or "" when there is none.
    static std::string newestConsoleLine()
    {
        // Returns "" both when there is no console and when it holds no lines. A quiet console
        // that printed nothing, as in the trace row, therefore compares equal to a row with no
        // console.
        const GGDebugConsole* console = debugConsole();
        if (!console || console->lines()->count() == 0)
            return "";
        const auto* line =
            static_cast<ConsoleLine*>(console->lines()->objectAt(console->lines()->count() - 1));
        return std::to_string(line->level()) + ":" + std::string(line->text()->view());
    }

    DataDirectoryScope m_folder;
    // Read while the fixture is constructed, before SetUp installs the recording hooks, so
    // TearDown can restore whatever was there before.
    GGLogHooks m_savedHooks = logHooks();
};

// stderrCopies counts stamped lines of the routed text on standard error. consoleLine is the
// newest console line as "level:text", or "" for none. The remaining fields are the expected
// number of calls to each hook.
struct RoutingCase {
    const char* name;
    void (*send)();
    Console console;
    size_t stderrCopies;
    bool inLogFile;
    const char* consoleLine;
    size_t errorHookCalls;
    size_t warningHookCalls;
    size_t fatalCalls;
    int halts;
};

// Every sender logs "routed text"; the console functions at levels 1 and 2.
void viaError() { logError("routed %s", "text"); }
void viaWarning() { logWarning("routed %s", "text"); }
void viaMessage() { logMessage("routed %s", "text"); }
void viaInfo() { logInfo("routed %s", "text"); }
void viaTrace() { logTrace("routed %s", "text"); }
void viaConsolePrint() { consolePrint(1, "routed %s", "text"); }
void viaConsoleWrite() { consoleWrite(2, "routed %s", "text"); }
void viaGameWarning() { gameWarning("routed %s", "text"); }
void viaGameError() { gameError("routed %s", "text"); }

// Reading across rows: an error goes to standard error only when there is no console or the
// console echoes. A message reaches standard error once whether or not it is echoed. An info with
// an echoing console reaches it twice, once stamped by logInfo itself and once from the echo.
const RoutingCase kRoutingCases[] = {
    {"ErrorWithoutConsoleIsFatal", viaError, Console::None, 1, true, "", 1, 0, 1, 0},
    {"ErrorWithConsoleIsPrinted", viaError, Console::Quiet, 0, true, "2:routed text", 1, 0, 0, 0},
    {"ErrorEchoedByConsole", viaError, Console::Echoing, 1, true, "2:routed text", 1, 0, 0, 0},
    {"WarningWithoutConsole", viaWarning, Console::None, 1, false, "", 0, 1, 0, 0},
    {"WarningWithConsole", viaWarning, Console::Quiet, 0, false, "1:routed text", 0, 1, 0, 0},
    {"MessageWithoutConsole", viaMessage, Console::None, 1, true, "", 0, 0, 0, 0},
    {"MessageWithQuietConsole", viaMessage, Console::Quiet, 1, true, "3:routed text", 0, 0, 0, 0},
    {"MessageEchoedOnce", viaMessage, Console::Echoing, 1, true, "3:routed text", 0, 0, 0, 0},
    {"InfoWithoutConsole", viaInfo, Console::None, 1, false, "", 0, 0, 0, 0},
    {"InfoWithQuietConsole", viaInfo, Console::Quiet, 1, false, "3:routed text", 0, 0, 0, 0},
    {"InfoEchoedAsWell", viaInfo, Console::Echoing, 2, false, "3:routed text", 0, 0, 0, 0},
    {"TraceOnlyToDebugger", viaTrace, Console::Quiet, 1, false, "", 0, 0, 0, 0},
    {"ConsolePrintWithoutConsole", viaConsolePrint, Console::None, 0, false, "", 0, 0, 0, 0},
    {"ConsolePrintAtItsLevel", viaConsolePrint, Console::Quiet, 0, false, "1:routed text", 0, 0, 0, 0},
    {"ConsoleWriteAtItsLevel", viaConsoleWrite, Console::Quiet, 0, false, "2:routed text", 0, 0, 0, 0},
    {"GameWarningWithoutConsoleIsDropped", viaGameWarning, Console::None, 0, false, "", 0, 0, 0, 0},
    {"GameWarningPlaysTheWarning", viaGameWarning, Console::Quiet, 0, false, "1:routed text", 0, 1, 0, 0},
    {"GameErrorHaltsTheGame", viaGameError, Console::Quiet, 0, false, "2:routed text", 0, 0, 0, 1},
};

// Standard output is captured as well and must stay empty, because every destination tested here
// is standard error, the file, the console or a hook.
TEST_F(LogTest, EachLevelReachesItsDestinations)
{
    for (const RoutingCase& test : kRoutingCases) {
        SCOPED_TRACE(test.name);
        HookRecord::reset();
        m_folder.remove("Log.txt");
        openConsole(test.console);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        test.send();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        // The key includes the two spaces after ']'. Only the stamped form is counted, since a
        // dated line has a single space there.
        EXPECT_EQ(countOf(err, "]  routed text\r\n"), test.stderrCopies) << err;
        EXPECT_EQ(m_folder.exists("Log.txt"), test.inLogFile);
        EXPECT_EQ(newestConsoleLine(), test.consoleLine);
        EXPECT_EQ(HookRecord::errors.size(), test.errorHookCalls);
        EXPECT_EQ(HookRecord::warnings.size(), test.warningHookCalls);
        EXPECT_EQ(HookRecord::fatals.size(), test.fatalCalls);
        EXPECT_EQ(HookRecord::halts, test.halts);
        setDebugConsole(nullptr);
    }
}

// With a console present, gameError also makes the console window visible. TearDown hides it again
// so later tests start with it closed.
TEST_F(LogTest, GameErrorOpensTheConsoleWindow)
{
    openConsole(Console::Quiet);
    gameError("broken");
    EXPECT_TRUE(debugWindowVisible(GGDebugWindow::Console));
}

struct ResultCase {
    const char* name;
    int (*send)();
    int hookResult;
    int expected;
    bool reported;
};

// Errors always return -1. Warnings return -2, or 0 when the hook suppresses them. A null format
// reaches no console, yet still gives its level's usual result.
const ResultCase kResultCases[] = {
    {"ErrorGivesMinusOne", [] { return logError("result"); }, 0, -1, true},
    {"SuppressedErrorGivesMinusOne", [] { return logError("result"); }, 1, -1, false},
    {"WarningGivesMinusTwo", [] { return logWarning("result"); }, 0, -2, true},
    {"SuppressedWarningGivesZero", [] { return logWarning("result"); }, 1, 0, false},
    {"NullErrorFormatGivesMinusOne", [] { return logError(nullptr); }, 0, -1, false},
    {"NullWarningFormatGivesMinusTwo", [] { return logWarning(nullptr); }, 0, -2, false},
};

// One quiet console serves every row. It is cleared before each row so the line count reflects
// only that row. Standard error stays empty throughout, because the console does not echo.
TEST_F(LogTest, HooksThatAnswerOneSuppressTheReport)
{
    openConsole(Console::Quiet);
    for (const ResultCase& test : kResultCases) {
        SCOPED_TRACE(test.name);
        HookRecord::reset();
        HookRecord::errorResult = test.hookResult;
        HookRecord::warningResult = test.hookResult;
        debugConsole()->clear();
        testing::internal::CaptureStderr();
        EXPECT_EQ(test.send(), test.expected);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(debugConsole()->lines()->count(), test.reported ? 1 : 0);
    }
}

// There is no console here. Because the hook answers 1, nothing reaches standard error and the
// fatal hook is not called, unlike the routing row where the hook answers 0. The dated file line
// is written either way.
TEST_F(LogTest, SuppressedErrorStillReachesTheLogFile)
{
    HookRecord::errorResult = 1;
    testing::internal::CaptureStderr();
    EXPECT_EQ(logError("kept %d", 7), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(HookRecord::fatals.empty());
    EXPECT_TRUE(isDatedLine(m_folder.read("Log.txt"), "kept 7"));
}

// The outer error reaches the hook, which answers 1 and so suppresses its own output. The inner
// error, raised while that hook is running, bypasses the hook. It goes to the fatal hook and to
// standard error as the only stamped line.
TEST_F(LogTest, AnErrorInsideTheErrorHookSkipsTheHook)
{
    HookRecord::errorResult = 1;
    HookRecord::insideHook = [] { logError("inner"); };
    testing::internal::CaptureStderr();
    logError("outer");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(HookRecord::errors, std::vector<std::string>{"outer"});
    EXPECT_EQ(HookRecord::fatals, std::vector<std::string>{"inner"});
    EXPECT_TRUE(isStampedLine(err, "inner")) << err;

    // The guard is down again once the hook has returned.
    HookRecord::insideHook = nullptr;
    logError("later");
    EXPECT_EQ(HookRecord::errors.size(), 2u);
}

// innerResult is static so the capture-less lambda can store into it. The inner warning skips the
// hook and so returns the unsuppressed -2. The outer warning returns 0 because its hook answered
// 1.
TEST_F(LogTest, AWarningInsideTheWarningHookSkipsTheHook)
{
    static int innerResult = 0;
    HookRecord::warningResult = 1;
    HookRecord::insideHook = [] { innerResult = logWarning("inner"); };
    testing::internal::CaptureStderr();
    EXPECT_EQ(logWarning("outer"), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(innerResult, -2);
    EXPECT_EQ(HookRecord::warnings, std::vector<std::string>{"outer"});
    EXPECT_TRUE(isStampedLine(err, "inner")) << err;
}

// %@ takes a string object and inserts its text, so "careful %@" with "now" prints "careful now".
// Warnings never create Log.txt.
TEST_F(LogTest, WarningWithoutConsoleWritesAStampedLineAndNoLogFile)
{
    testing::internal::CaptureStderr();
    EXPECT_EQ(logWarning("careful %@", stringWithText("now")), -2);
    EXPECT_TRUE(isStampedLine(testing::internal::GetCapturedStderr(), "careful now"));
    EXPECT_FALSE(m_folder.exists("Log.txt"));
}

// Both outputs come to 4095 bytes. The stamped call keeps its "\r\n" at the end of the cut. The
// other call writes a leading space and 4094 letters with no line end.
TEST(DebugOutput, LinesAreCutToTheBufferWithTheirLineEnd)
{
    const std::string longText(5000, 'a');
    testing::internal::CaptureStderr();
    debugOutput(longText.c_str(), true, true);
    const std::string stamped = testing::internal::GetCapturedStderr();
    EXPECT_EQ(stamped.size(), 4095u);
    EXPECT_TRUE(stamped.ends_with("a\r\n"));

    testing::internal::CaptureStderr();
    debugOutput(longText.c_str(), false, false);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), " " + std::string(4094, 'a'));
}

// The null call writes nothing, so the captured output is exactly one space and "plain".
TEST(LogRaw, WritesASpaceAndTheTextWithoutStampOrLineEnd)
{
    testing::internal::CaptureStderr();
    logRaw("plain");
    logRaw(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), " plain");
}

// Trace and info never reach the file, so it holds exactly the two message lines. The split falls
// just after the first "\r\n".
TEST_F(LogTest, LogFileGetsOneDatedLinePerMessage)
{
    testing::internal::CaptureStderr();
    logMessage("first");
    logMessage("second %d", 2);
    logTrace("never");
    logInfo("never");
    testing::internal::GetCapturedStderr();
    const std::string text = m_folder.read("Log.txt");
    const size_t split = text.find("\r\n") + 2;
    EXPECT_TRUE(isDatedLine(std::string_view(text).substr(0, split), "first")) << text;
    EXPECT_TRUE(isDatedLine(std::string_view(text).substr(split), "second 2")) << text;
}

// In the file, the message text is cut to 4095 characters and then given its date prefix and line
// end. So the whole line is longer than the 4095-byte limit seen on standard error.
TEST_F(LogTest, LogFileTextIsCutLikeTheMessage)
{
    const std::string longText(5000, 'b');
    testing::internal::CaptureStderr();
    logMessage("%s", longText.c_str());
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(isDatedLine(m_folder.read("Log.txt"), std::string(4095, 'b')));
}

// Each case is tried in turn: file switched off, then no data directory. Only the last message is
// written, and isDatedLine requires the whole file to be that single line.
TEST_F(LogTest, NothingReachesTheLogFileWhileItIsOffOrHasNoFolder)
{
    testing::internal::CaptureStderr();
    setLogFileEnabled(false);
    logMessage("switched off");
    setLogFileEnabled(true);
    setDataDirectoryPath(nullptr);
    logMessage("no folder");
    setDataDirectoryPath(m_folder.path().c_str());
    logMessage("kept");
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(isDatedLine(m_folder.read("Log.txt"), "kept"));
}

// The second message, written while another data directory is set, still goes to the first
// folder's Log.txt, which then holds two lines. Note that the inner scope's destructor leaves the
// data directory cleared.
TEST_F(LogTest, TheFirstWriteFixesTheLogFilePath)
{
    testing::internal::CaptureStderr();
    logMessage("one");
    {
        DataDirectoryScope later;
        logMessage("two");
        EXPECT_FALSE(later.exists("Log.txt"));
    }
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(countOf(m_folder.read("Log.txt"), "\r\n"), 2u);
}

// Death-test expectations are matchers, not regular expressions: with
// Oniguruma linked in, the sanitizer build would pair Oniguruma's regcomp with
// the C library's regexec.
using LogFatalDeathTest = LogTest;
using testing::HasSubstr;

// Standard error must show the stamped line, then fullscreen being turned off, then fatalRaised,
// then fatalError, before the exit with EXIT_FAILURE. The file is read in the parent after the
// child has exited.
TEST_F(LogFatalDeathTest, RunsTheHooksInOrderAndEndsTheProcess)
{
    setShellHooks(
        {.setFullscreen = [](bool on) { std::fputs(on ? "fullscreen on;" : "fullscreen off;", stderr); }});
    GGLogHooks hooks;
    hooks.fatalRaised = [](const char* text) { std::fprintf(stderr, "raised %s;", text); };
    hooks.fatalError = [](const char* text) { std::fprintf(stderr, "fatal %s;", text); };
    setLogHooks(hooks);
    EXPECT_EXIT(logFatal("bye %d", 1), testing::ExitedWithCode(EXIT_FAILURE),
                HasSubstr("  bye 1\r\nfullscreen off;raised bye 1;fatal bye 1;"));
    EXPECT_TRUE(isDatedLine(m_folder.read("Log.txt"), "bye 1"));
}

// installToolLogHooks replaces the recording hooks, and with them an ordinary error ends the
// process.
TEST_F(LogFatalDeathTest, ToolHooksEndTheProcessOnAnError)
{
    installToolLogHooks();
    EXPECT_EXIT(logError("tool %s", "failure"), testing::ExitedWithCode(EXIT_FAILURE),
                HasSubstr("  tool failure\r\n"));
}

// With empty log hooks and no console, gameError ends the process. Compare the routing row with a
// console, where it only halts.
TEST_F(LogFatalDeathTest, GameErrorWithoutConsoleIsFatal)
{
    setLogHooks(GGLogHooks{});
    EXPECT_EXIT(gameError("script %s", "broke"), testing::ExitedWithCode(EXIT_FAILURE),
                HasSubstr("  script broke\r\n"));
}

} // namespace
