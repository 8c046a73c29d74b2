// The log functions. Each has a fixed level that decides where its text goes
// (standard error, the log file, the debug console) and whether it ends the
// program. The application installs its hooks at start-up; without them an
// error is printed and the caller carries on.
#pragma once

#include <cstdarg>

// Hooks the application installs (a lower layer never calls up directly).
// errorRaised/warningRaised return 1 to suppress the rest of the report.
struct GGLogHooks {
    int (*errorRaised)(const char* text) = nullptr;
    int (*warningRaised)(const char* text) = nullptr;
    void (*fatalRaised)(const char* text) = nullptr;
    void (*fatalError)(const char* text) = nullptr;
    void (*setFullscreen)(bool on) = nullptr;
};

void setLogHooks(const GGLogHooks& hooks);
const GGLogHooks& logHooks();
// The hooks command-line tools run with until the application shell exists:
// reports go to standard error and a fatal error ends the process with
// status 1.
void installToolLogHooks();

// Formats with the engine's format language ("%@" prints an engine object).
int logError(const char* format, ...);
int logWarning(const char* format, ...);
void logMessage(const char* format, ...);
void logInfo(const char* format, ...);
void logTrace(const char* format, ...);
[[noreturn]] void logFatal(const char* format, ...);
void logRaw(const char* text);

int logErrorV(const char* format, va_list args);
int logWarningV(const char* format, va_list args);
void logMessageV(const char* format, va_list args);
void logTraceV(const char* format, va_list args);
[[noreturn]] void logFatalV(const char* format, va_list args);

// One line to standard error: an optional "[%H:%M:%S] " stamp, a space, the
// text and an optional line end, cut to 4096 bytes.
void debugOutput(const char* text, bool timestamp, bool newline);
