// The log functions and their routing. The debug console and the log file
// join later; until then every message that would reach the debugger output
// goes to standard error, and nothing reaches standard output.
#include "core/GGLog.h"

#include "core/GGFormat.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

constexpr size_t kLogBufferSize = 4096;

GGLogHooks g_hooks;
bool g_inErrorHook = false;
bool g_inWarningHook = false;

std::string formatForLog(const char* format, va_list args)
{
    std::string text = formatTextV(format, args);
    if (text.size() > kLogBufferSize - 1)
        text.resize(kLogBufferSize - 1);
    return text;
}

// Runs a hook at most once at a time: a report raised while its own hook is
// running skips the hook and is reported directly.
int runGuardedHook(int (*hook)(const char*), bool& guard, const std::string& text)
{
    if (!hook || guard)
        return 0;
    guard = true;
    const int result = hook(text.c_str());
    guard = false;
    return result;
}

} // namespace

void setLogHooks(const GGLogHooks& hooks) { g_hooks = hooks; }

void installToolLogHooks()
{
    GGLogHooks hooks;
    hooks.fatalError = [](const char*) { std::exit(EXIT_FAILURE); };
    setLogHooks(hooks);
}
const GGLogHooks& logHooks() { return g_hooks; }

void debugOutput(const char* text, bool timestamp, bool newline)
{
    std::string line;
    if (timestamp) {
        char stamp[32];
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        std::strftime(stamp, sizeof stamp, "[%H:%M:%S] ", &local);
        line += stamp;
    }
    line += ' ';
    line += text ? text : "";
    const size_t room = kLogBufferSize - 1 - (newline ? 1 : 0);
    if (line.size() > room)
        line.resize(room);
    if (newline)
        line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}

int logErrorV(const char* format, va_list args)
{
    if (!format)
        return -1;
    const std::string text = formatForLog(format, args);
    if (runGuardedHook(g_hooks.errorRaised, g_inErrorHook, text) == 1)
        return -1;
    debugOutput(text.c_str(), true, true);
    if (g_hooks.fatalError)
        g_hooks.fatalError(text.c_str());
    return -1;
}

int logWarningV(const char* format, va_list args)
{
    if (!format)
        return -2;
    const std::string text = formatForLog(format, args);
    if (runGuardedHook(g_hooks.warningRaised, g_inWarningHook, text) == 1)
        return 0;
    debugOutput(text.c_str(), true, true);
    return -2;
}

void logMessageV(const char* format, va_list args)
{
    if (!format)
        return;
    debugOutput(formatForLog(format, args).c_str(), true, true);
}

void logTraceV(const char* format, va_list args)
{
    if (!format)
        return;
    debugOutput(formatForLog(format, args).c_str(), true, true);
}

void logFatalV(const char* format, va_list args)
{
    const std::string text = format ? formatForLog(format, args) : std::string();
    debugOutput(text.c_str(), true, true);
    if (g_hooks.setFullscreen)
        g_hooks.setFullscreen(false);
    if (g_hooks.fatalRaised)
        g_hooks.fatalRaised(text.c_str());
    if (g_hooks.fatalError)
        g_hooks.fatalError(text.c_str());
    std::exit(EXIT_FAILURE);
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
    va_list args;
    va_start(args, format);
    logMessageV(format, args);
    va_end(args);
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
    va_list args;
    va_start(args, format);
    logFatalV(format, args);
}

void logRaw(const char* text)
{
    if (text)
        std::fputs(text, stderr);
}
