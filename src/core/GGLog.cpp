// The log functions and their routing. The debugger output is standard error
// (nothing reaches standard output); "Log.txt" and the debug console join when
// they exist. No locks: everything logs from the main thread.
#include "core/GGLog.h"

#include "core/GGDebugConsole.h"
#include "core/GGFileIO.h"
#include "core/GGFormat.h"
#include "core/GGPaths.h"
#include "core/GGShellHooks.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <span>
#include <string>

namespace {

// Log text is cut to 4095 bytes, leaving one byte of a 4096-byte buffer for the terminator.
constexpr size_t kLogBufferSize = 4096;
// gameError and gameWarning cut to this larger size, 9999 bytes.
constexpr size_t kConsoleBufferSize = 10000;

// The log's state: the hooks of the layers above, the guards that keep a
// hook that logs from re-entering itself, and the log file.
struct LogState {
    GGLogHooks hooks;
    // These guards are set only while the matching hook runs; runGuardedHook reads them.
    bool inErrorHook = false;
    bool inWarningHook = false;
    // logFilePath stays empty until the first write after the data directory is known.
    bool logFileEnabled = false;
    std::string logFilePath;
};
LogState g_log;

// The text a fixed buffer of that size would hold: longer text is cut.
std::string formatCut(size_t bufferSize, const char* format, va_list args)
{
    std::string text = formatTextV(format, args);
    // A 5000-byte message keeps its first 4095 bytes; shorter text is left as it is.
    if (text.size() > bufferSize - 1)
        text.resize(bufferSize - 1);
    return text;
}

// Runs a hook at most once at a time: a report raised while its own hook is
// running skips the hook and is reported directly.
int runGuardedHook(int (*hook)(const char*), bool& guard, const std::string& text)
{
    // Returns 0 when there is no hook or the hook is already running, and callers then go on with
    // the normal report.
    if (!hook || guard)
        return 0;
    guard = true;
    const int result = hook(text.c_str());
    guard = false;
    return result;
}

std::string localTime(const char* format)
{
    char text[64];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // strftime returns 0 when the text would not fit, which gives an empty stamp here.
    const size_t length = std::strftime(text, sizeof text, format, &local);
    return std::string(text, length);
}

void appendPiece(const std::string& piece)
{
    appendToFile(g_log.logFilePath.c_str(),
                 std::span(reinterpret_cast<const uint8_t*>(piece.data()), piece.size()));
}

} // namespace

void setLogHooks(const GGLogHooks& hooks) { g_log.hooks = hooks; }

const GGLogHooks& logHooks() { return g_log.hooks; }

void installToolLogHooks()
{
    GGLogHooks hooks;
    // Only fatalError is set. Errors and warnings fall through to standard error, and a fatal
    // report exits with EXIT_FAILURE.
    hooks.fatalError = [](const char*) { std::exit(EXIT_FAILURE); };
    setLogHooks(hooks);
}

void debugOutput(const char* text, bool timestamp, bool newline)
{
    std::string line;
    if (timestamp)
        line = localTime("[%H:%M:%S] ");
    // The space is added even without a timestamp, so logRaw output also begins with one space.
    line += ' ';
    line += text ? text : "";
    // Room for the text is 4095 bytes, or 4093 with a line end, so the CRLF always survives the
    // cut.
    const size_t room = kLogBufferSize - 1 - (newline ? 2 : 0);
    if (line.size() > room)
        line.resize(room);
    if (newline)
        line += "\r\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

void setLogFileEnabled(bool on)
{
    g_log.logFileEnabled = on;
    // Clearing the path makes the next write look up the data directory again.
    if (!on)
        g_log.logFilePath.clear();
}

void appendToLog(const char* text)
{
    if (!g_log.logFileEnabled)
        return;
    if (g_log.logFilePath.empty()) {
        const GGString* directory = dataDirectory();
        // With no data directory nothing is written and the path stays empty, so the next call
        // tries again.
        if (!directory)
            return;
        g_log.logFilePath = formatText("%s/Log.txt", directory->text());
    }
    // The stamp, the text and the line end are three separate appends.
    appendPiece(localTime("[%x %X] "));
    appendPiece(text ? text : "");
    appendPiece("\r\n");
}

int logErrorV(const char* format, va_list args)
{
    if (!format)
        return -1;
    const std::string text = formatCut(kLogBufferSize, format, args);
    // The error reaches the log file before any hook runs, so a hook that suppresses the report
    // still leaves a record.
    appendToLog(text.c_str());
    // A hook result of 1 ends the report here, and neither the console nor fatalError sees it.
    if (runGuardedHook(g_log.hooks.errorRaised, g_log.inErrorHook, text) == 1)
        return -1;
    // With a console open the error goes only there: the fatalError hook runs only when there is
    // no console.
    if (GGDebugConsole* console = debugConsole()) {
        console->print(kConsoleError, "%s", text.c_str());
        return -1;
    }
    debugOutput(text.c_str(), true, true);
    if (g_log.hooks.fatalError)
        g_log.hooks.fatalError(text.c_str());
    return -1;
}

int logWarningV(const char* format, va_list args)
{
    if (!format)
        return -2;
    const std::string text = formatCut(kLogBufferSize, format, args);
    // A suppressed warning returns 0 and every other outcome returns -2, so a caller can tell the
    // two apart. Warnings never reach the log file.
    if (runGuardedHook(g_log.hooks.warningRaised, g_log.inWarningHook, text) == 1)
        return 0;
    if (GGDebugConsole* console = debugConsole())
        console->print(kConsoleWarning, "%s", text.c_str());
    else
        debugOutput(text.c_str(), true, true);
    return -2;
}

void logMessageV(const char* format, va_list args)
{
    if (!format)
        return;
    const std::string text = formatCut(kLogBufferSize, format, args);
    GGDebugConsole* console = debugConsole();
    if (console)
        console->print(kConsoleMessage, "%s", text.c_str());
    // Standard error is skipped only when a console exists and echoes, which stops the message
    // appearing twice.
    if (!console || !console->echo())
        debugOutput(text.c_str(), true, true);
    appendToLog(text.c_str());
}

void logTraceV(const char* format, va_list args)
{
    if (!format)
        return;
    // Trace text goes only to standard error, never to the console or the log file.
    debugOutput(formatCut(kLogBufferSize, format, args).c_str(), true, true);
}

namespace {

// The report of a fatal message once its text is formatted; never returns.
[[noreturn]] void reportFatal(const std::string& text)
{
    if (GGDebugConsole* console = debugConsole())
        console->print(kConsoleError, "%s", text.c_str());
    // The text goes to the console, standard error and the log file before any hook runs, so it is
    // recorded even if a hook never returns.
    debugOutput(text.c_str(), true, true);
    appendToLog(text.c_str());
    // Fullscreen is turned off first so the fatal report can be seen.
    if (shellHooks().setFullscreen)
        shellHooks().setFullscreen(false);
    if (g_log.hooks.fatalRaised)
        g_log.hooks.fatalRaised(text.c_str());
    if (g_log.hooks.fatalError)
        g_log.hooks.fatalError(text.c_str());
    // The application's fatalError ends the program; without it we must too.
    std::exit(EXIT_FAILURE);
}

} // namespace

void logFatalV(const char* format, va_list args)
{
    // A null format still reports, with empty text, and still ends the program.
    reportFatal(format ? formatCut(kLogBufferSize, format, args) : std::string());
}

int logError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = logErrorV(format, args);
    va_end(args);
    return result;
}

int logWarning(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = logWarningV(format, args);
    va_end(args);
    return result;
}

void logMessage(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    logMessageV(format, args);
    va_end(args);
}

void logInfo(const char* format, ...)
{
    if (!format)
        return;
    va_list args;
    va_start(args, format);
    const std::string text = formatCut(kLogBufferSize, format, args);
    va_end(args);
    // Info goes to standard error and the console but not to the log file, and it runs no hooks.
    debugOutput(text.c_str(), true, true);
    if (GGDebugConsole* console = debugConsole())
        console->print(kConsoleMessage, "%s", text.c_str());
}

void logTrace(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    logTraceV(format, args);
    va_end(args);
}

void logFatal(const char* format, ...)
{
    std::string text;
    if (format) {
        va_list args;
        va_start(args, format);
        text = formatCut(kLogBufferSize, format, args);
        va_end(args);
    }
    reportFatal(text);
}

void logRaw(const char* text)
{
    if (text)
        debugOutput(text, false, false);
}

// The console cuts its own text to its buffer.
void consolePrint(int level, const char* format, ...)
{
    // Arguments are read only when a console exists; without one the call does nothing.
    if (GGDebugConsole* console = debugConsole()) {
        va_list args;
        va_start(args, format);
        console->printV(level, format, args);
        va_end(args);
    }
}

void consoleWrite(int level, const char* format, ...)
{
    if (GGDebugConsole* console = debugConsole()) {
        va_list args;
        va_start(args, format);
        console->writeV(level, format, args);
        va_end(args);
    }
}

void gameError(const char* format, ...)
{
    if (!format)
        return;
    va_list args;
    va_start(args, format);
    const std::string text = formatCut(kConsoleBufferSize, format, args);
    va_end(args);
    GGDebugConsole* console = debugConsole();
    // logFatal never returns, so console->print below runs only when a console exists.
    if (!console)
        logFatal("%s", text.c_str());
    console->print(kConsoleError, "%s", text.c_str());
    // An error opens the console window and then halts through the shell's haltAt hook with a null
    // location and 0.
    setDebugWindowVisible(GGDebugWindow::Console, true);
    if (shellHooks().haltAt)
        shellHooks().haltAt(nullptr, 0);
}

void gameWarning(const char* format, ...)
{
    GGDebugConsole* console = debugConsole();
    if (!console || !format)
        return;
    va_list args;
    va_start(args, format);
    const std::string text = formatCut(kConsoleBufferSize, format, args);
    va_end(args);
    console->print(kConsoleWarning, "%s", text.c_str());
    // Here warningRaised is called directly, without the re-entry guard, and its result is
    // ignored.
    if (g_log.hooks.warningRaised)
        g_log.hooks.warningRaised(text.c_str());
}
