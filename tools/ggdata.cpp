// ggdata: the value file tool. Reads a value file in either form (text or
// binary, told apart by the marker bytes), optionally from inside the
// scrambled-store envelope, and prints its bare text form, writes its binary
// form, checks it for parse errors, or writes it as a preference store would.
// A thin main over the readers and writers of velmora_core.
#include "ToolCommands.h"

#include "core/GGData.h"
#include "core/GGDictionary.h"
#include "core/GGEnvelope.h"
#include "core/GGJson.h"
#include "core/GGLog.h"
#include "core/GGString.h"
#include "core/GGUserPrefs.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace {

constexpr const char* kTool = "ggdata";

struct Arguments {
    const char* file = nullptr;
    const char* output = nullptr;
    int scrambleMode = kScrambleNone;
};

struct Command {
    std::string_view name;
    const char* usage;
    const char* help;
    bool takesOutput;
    int (*run)(const Arguments& args);
};

std::optional<std::vector<char>> readFileBytes(const char* path)
{
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) {
        errno = EISDIR;
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        return std::nullopt;
    return bytes;
}

// The bytes of the file, taken out of the envelope when a scramble mode is
// given. Prints why when there are none.
GGData* readFileData(const char* path, int scrambleMode)
{
    errno = 0;
    const std::optional<std::vector<char>> bytes = readFileBytes(path);
    if (!bytes) {
        std::fprintf(stderr, "ggdata: cannot read %s: %s\n", path, std::strerror(errno ? errno : EIO));
        return nullptr;
    }
    if (scrambleMode == kScrambleNone)
        return dataWithBytes(bytes->data(), bytes->size());
    const std::optional<std::vector<uint8_t>> text =
        unwrapEnvelope({reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()}, scrambleMode);
    if (!text) {
        std::fprintf(stderr,
                     "ggdata: %s: does not unwrap as a scrambled store of mode %d (another key, damaged or "
                     "truncated)\n",
                     path, scrambleMode);
        return nullptr;
    }
    return dataWithBytes(text->data(), text->size());
}

// Parses the file with the last-parse-error slot cleared first, so a message
// found there afterwards belongs to this file. Prints why when nothing could
// be read; a value read with a recorded error is still returned.
GGObject* readValue(const char* path, int scrambleMode)
{
    const GGData* data = readFileData(path, scrambleMode);
    if (!data)
        return nullptr;
    clearLastParseError();
    GGObject* value = parseData(data, nullptr);
    if (!value) {
        if (GGString* message = lastParseError())
            std::fprintf(stderr, "ggdata: %s: %s\n", path, message->text());
        else
            std::fprintf(stderr, "ggdata: %s: no value could be read\n", path);
    }
    return value;
}

GGDictionary* readDictionary(const char* path, int scrambleMode)
{
    GGObject* value = readValue(path, scrambleMode);
    if (value && !isDictionary(value)) {
        std::fprintf(stderr, "ggdata: %s: the top level is not a dictionary\n", path);
        return nullptr;
    }
    return asDictionary(value);
}

int runText(const Arguments& args)
{
    GGDictionary* dict = readDictionary(args.file, args.scrambleMode);
    if (!dict)
        return kExitFailure;
    // The same form writeDictionaryFile writes for text: bare, depth 0.
    const GGString* text = textForDictionary(dict, 0, GGTextForm::Bare);
    const size_t length = static_cast<size_t>(text->length());
    if (std::fwrite(text->text(), 1, length, stdout) != length || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "ggdata: cannot write standard output\n");
        return kExitFailure;
    }
    return kExitOk;
}

int runBinary(const Arguments& args)
{
    GGDictionary* dict = readDictionary(args.file, args.scrambleMode);
    if (!dict)
        return kExitFailure;
    if (!writeDictionaryFile(args.output, dict, 0, GGValueForm::Binary)) {
        std::fprintf(stderr, "ggdata: cannot write %s\n", args.output);
        return kExitFailure;
    }
    return kExitOk;
}

int runCheck(const Arguments& args)
{
    GGObject* value = readValue(args.file, args.scrambleMode);
    if (!value)
        return kExitFailure;
    if (GGString* message = lastParseError()) {
        std::fprintf(stderr, "ggdata: %s: %s\n", args.file, message->text());
        return kExitFailure;
    }
    return kExitOk;
}

// Here the scramble mode is the one of the store written; FILE is read as a
// plain value file.
int runStore(const Arguments& args)
{
    GGDictionary* dict = readDictionary(args.file, kScrambleNone);
    if (!dict)
        return kExitFailure;
    if (!writePrefsFile(args.output, dict, args.scrambleMode)) {
        std::fprintf(stderr, "ggdata: cannot write %s\n", args.output);
        return kExitFailure;
    }
    return kExitOk;
}

constexpr Command kCommands[] = {
    {"text", "text [--scramble M] FILE",
     "Prints the tree of FILE (text or binary form) in the bare text form. With --scramble, FILE is a "
     "scrambled store of mode M (1 private preferences, 2 install identity).",
     false, runText},
    {"binary", "binary [--scramble M] FILE -o OUT",
     "Writes the tree of FILE (text or binary form) to OUT in the binary form. With --scramble, FILE is a "
     "scrambled store of mode M.",
     true, runBinary},
    {"check", "check [--scramble M] FILE",
     "Parses FILE (text or binary form); exits 0 when no error was recorded, else prints the first error and "
     "exits 1. With --scramble, FILE is a scrambled store of mode M.",
     false, runCheck},
    {"store", "store [--scramble M] FILE -o OUT",
     "Writes the tree of FILE (text or binary form) to OUT as a preference store of mode M saves it: "
     "0 (the default) plain text, 1 the private preferences, 2 the install identity.",
     true, runStore},
};

// Every command takes --scramble; the ones that write a file take -o too.
constexpr ToolOption kOptions[] = {{"--scramble", "--scramble needs a mode"}, {"-o", "-o needs a file name"}};

int runCommand(const Command& command, int argc, char** argv)
{
    Arguments args;
    const std::span<const ToolOption> options = std::span(kOptions).first(command.takesOutput ? 2 : 1);
    const auto takeOption = [&](const ToolOption& option, const char* value) -> std::optional<int> {
        if (option.name == "-o") {
            if (args.output)
                return usageError(kTool, command.usage, "more than one -o");
            args.output = value;
            return std::nullopt;
        }
        const std::string_view mode = value;
        if (mode != "0" && mode != "1" && mode != "2")
            return usageError(kTool, command.usage, "--scramble takes 0, 1 or 2, not ", value);
        args.scrambleMode = mode[0] - '0';
        return std::nullopt;
    };
    const auto takeOperand = [&](const char* operand) -> std::optional<int> {
        if (args.file)
            return usageError(kTool, command.usage, "unexpected argument ", operand);
        args.file = operand;
        return std::nullopt;
    };
    if (const std::optional<int> stop =
            walkCommandArguments(kTool, command, options, argc, argv, takeOption, takeOperand))
        return *stop;
    if (!args.file)
        return usageError(kTool, command.usage, "missing FILE");
    if (command.takesOutput && !args.output)
        return usageError(kTool, command.usage, "missing -o OUT");
    return command.run(args);
}

} // namespace

int main(int argc, char** argv)
{
    return runTool(kTool, std::span<const Command>(kCommands), argc, argv, runCommand, ToolReports::Logged);
}
