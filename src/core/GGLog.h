// The log functions. Each has a fixed level that decides where its text goes
// (standard error, the log file, the debug console, the application's hooks)
// and whether it ends the program. The application installs its hooks at
// start-up; without them an error is printed and the caller carries on.
#pragma once

#include <cstdarg>

// Hooks the application installs (a lower layer never calls up directly).
// errorRaised/warningRaised return 1 to suppress the rest of the report.
struct GGLogHooks {
    int (*errorRaised)(const char* text) = nullptr;
    int (*warningRaised)(const char* text) = nullptr;
    void (*fatalRaised)(const char* text) = nullptr;
    void (*fatalError)(const char* text) = nullptr;
};

void setLogHooks(const GGLogHooks& hooks);
const GGLogHooks& logHooks();
// The hooks command-line tools run with until the application shell exists:
// reports go to standard error and a fatal error ends the process with
// status 1.
void installToolLogHooks();

// Console line levels; scripts pass the same numbers.
enum GGConsoleLevel : int {
    kConsolePlain = 0,
    kConsoleWarning = 1,
    kConsoleError = 2,
    kConsoleMessage = 3,
};

// Formats with the engine's format language ("%@" prints an engine object),
// cut to 4095 bytes. A null format does nothing and returns the usual result.
int logError(const char* format, ...);
int logWarning(const char* format, ...);
void logMessage(const char* format, ...);
void logInfo(const char* format, ...);
void logTrace(const char* format, ...);
[[noreturn]] void logFatal(const char* format, ...);
// The text alone on the debugger output: no stamp, no line end.
void logRaw(const char* text);

int logErrorV(const char* format, va_list args);
int logWarningV(const char* format, va_list args);
void logMessageV(const char* format, va_list args);
void logTraceV(const char* format, va_list args);
[[noreturn]] void logFatalV(const char* format, va_list args);

// Console output cut to 9999 bytes; nothing happens without a console.
void consolePrint(int level, const char* format, ...);
void consoleWrite(int level, const char* format, ...);
// Script-facing reports. With a console an error halts the game and a
// warning plays the application's warning; without one an error is fatal
// and a warning is dropped.
void gameError(const char* format, ...);
void gameWarning(const char* format, ...);

// One line to standard error: an optional "[%H:%M:%S] " stamp, a space, the
// text and an optional "\r\n", cut to 4095 bytes.
void debugOutput(const char* text, bool timestamp, bool newline);

// "Log.txt" in the data directory is written only while this is on. Its path
// is fixed by the first write after the data directory is known; turning the
// log file off forgets the path, so the next write after turning it on again
// uses the data directory of that moment.
void setLogFileEnabled(bool on);
// Appends "[%x %X] ", the text and "\r\n" to the log file, opening and
// closing it for each piece so a crash loses nothing written before it.
// Failures are silent.
void appendToLog(const char* text);
