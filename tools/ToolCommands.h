// What the command-line tools share: a table of commands, each with its
// usage line and help text; --help on the tool and on each command; usage
// errors on standard error with exit status 2; the walk over a command's
// arguments. Each tool says what its options and operands mean.
#pragma once

#include "core/GGAutoreleasePool.h"
#include "core/GGLog.h"

#include <cstdio>
#include <optional>
#include <span>
#include <string_view>

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

constexpr const char* kToolUsage = "COMMAND [ARGS]";

inline bool isHelpOption(std::string_view arg) { return arg == "--help" || arg == "-h"; }

// "-12" or "-.5" is an operand (a coordinate, say), never an option.
inline bool isNegativeNumber(std::string_view arg)
{
    return arg.size() > 1 && arg[0] == '-' && ((arg[1] >= '0' && arg[1] <= '9') || arg[1] == '.');
}

// "TOOL: PROBLEMDETAIL", then the usage line of the command (or the tool).
inline int usageError(const char* tool, const char* usage, const char* problem, const char* detail = "")
{
    std::fprintf(stderr, "%s: %s%s\nusage: %s %s\n", tool, problem, detail, tool, usage);
    return kExitUsage;
}

inline int printCommandHelp(const char* tool, const char* usage, const char* help)
{
    std::printf("usage: %s %s\n\n%s\n", tool, usage, help);
    return kExitOk;
}

// An option that takes the argument after it as its value.
struct ToolOption {
    std::string_view name;
    // The problem reported when the option comes last, with no value.
    const char* needsValue;
};

// Walks a command's arguments in order: --help prints the command's help; one
// of options hands the argument after it to takeOption; any other argument
// that starts with '-' is an unknown option; the rest go to takeOperand. The
// handlers return nothing to go on, or the exit status of the usage error
// they reported. Returns the status the walk stopped with, or nothing when
// every argument was taken.
template <class Command, class TakeOption, class TakeOperand>
std::optional<int> walkCommandArguments(const char* tool, const Command& command,
                                        std::span<const ToolOption> options, int argc, char** argv,
                                        TakeOption takeOption, TakeOperand takeOperand)
{
    for (int i = 0; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (isHelpOption(arg))
            return printCommandHelp(tool, command.usage, command.help);
        const ToolOption* option = nullptr;
        for (const ToolOption& candidate : options) {
            if (candidate.name == arg)
                option = &candidate;
        }
        std::optional<int> stop;
        if (option) {
            if (i + 1 == argc)
                return usageError(tool, command.usage, option->needsValue);
            stop = takeOption(*option, argv[++i]);
        } else if (arg.size() > 1 && arg.front() == '-' && !isNegativeNumber(arg)) {
            return usageError(tool, command.usage, "unknown option ", argv[i]);
        } else {
            stop = takeOperand(argv[i]);
        }
        if (stop)
            return stop;
    }
    return std::nullopt;
}

// Runs the command argv[1] names on the arguments after it, or answers the
// tool's --help or a usage error. A command has a name, a usage line and a
// help text.
template <class Command>
int dispatchCommand(const char* tool, std::span<const Command> commands, int argc, char** argv,
                    int (*run)(const Command& command, int argc, char** argv))
{
    if (argc < 2)
        return usageError(tool, kToolUsage, "missing COMMAND");
    const std::string_view name = argv[1];
    if (isHelpOption(name)) {
        std::printf("usage: %s %s\n\nCommands:\n", tool, kToolUsage);
        for (const Command& command : commands)
            std::printf("  %s %s\n      %s\n", tool, command.usage, command.help);
        std::printf("\nEach command answers --help.\n");
        return kExitOk;
    }
    for (const Command& command : commands) {
        if (command.name == name)
            return run(command, argc - 2, argv + 2);
    }
    return usageError(tool, kToolUsage, "unknown command ", argv[1]);
}

// Runs the tool's work inside an autorelease pool that is drained before
// the process exits, so leak checks see only real leaks.
template <class Work> int runInPool(Work work)
{
    int status = kExitOk;
    {
        const GGPoolScope pool;
        status = work();
    }
    drainPool();
    return status;
}

// How the engine's error and warning reports reach a tool's user: through the
// log as usual, or each as one "tool: text" line on stderr, suppressed as a
// report so the command decides the exit status from the result it gets.
enum class ToolReports { Logged, PrintedLines };

inline const char* g_reportingTool = "";

inline int printToolReport(const char* text)
{
    std::fprintf(stderr, "%s: %s\n", g_reportingTool, text);
    return 1;
}

// The whole main of a tool: the log hooks for tools (a fatal error ends the
// process with status 1), the chosen report routing, then the command named
// on the command line, run inside a pool.
template <class Command, class Run>
int runTool(const char* tool, std::span<const Command> commands, int argc, char** argv, Run run,
            ToolReports reports)
{
    installToolLogHooks();
    if (reports == ToolReports::PrintedLines) {
        g_reportingTool = tool;
        GGLogHooks hooks = logHooks();
        hooks.errorRaised = printToolReport;
        hooks.warningRaised = printToolReport;
        setLogHooks(hooks);
    }
    return runInPool([&] { return dispatchCommand(tool, commands, argc, argv, run); });
}
