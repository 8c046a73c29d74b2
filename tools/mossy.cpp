// mossy: the script tool. Prints a source file as the preprocessor leaves it
// and the tokens the compiler reads from it, checks that a script compiles,
// writes the compiled bundle and lists the instructions of a script or a
// bundle. A thin main over velmora_script: what it prints is what the engine
// itself makes of the file.
#include "ToolCommands.h"

#include "core/GGData.h"
#include "core/GGFileIO.h"
#include "core/GGLog.h"
#include "core/GGPaths.h"
#include "core/GGPreprocessor.h"
#include "core/GGRef.h"
#include "core/GGString.h"
#include "script/MossyBundle.h"
#include "script/MossyCompiler.h"
#include "script/MossyLexer.h"
#include "script/MossyListing.h"
#include "script/MossyTokens.h"
#include "script/MossyVM.h"
#include "script/host/ScriptHost.h"
#include "script/lib/MossyStandardLibrary.h"
#include "script/lib/MossyThreadLibrary.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr const char* kTool = "mossy";
// Source files start at line 1, as the engine compiles them.
constexpr int kFirstLine = 1;
constexpr int kExitCompileError = 2;

struct Arguments {
    std::vector<const char*> operands;
    const char* output = nullptr;
    // The "mossyOptimize" letters; all passes without them.
    std::optional<std::string_view> optimize;
    // The "debugMossyRefCounting" bits a run uses.
    int refCount = 0;
    // A run's simulated frames.
    double dt = 1.0 / 60.0;
    long frames = -1;
    const char* dataDir = nullptr;
    std::vector<const char*> includes;
};

struct Command {
    std::string_view name;
    const char* usage;
    const char* help;
    size_t operandCount;
    int (*run)(const Arguments& args);
    std::span<const ToolOption> options;
};

constexpr ToolOption kOutputOption{"-o", "missing OUT after -o"};
constexpr ToolOption kOptimizeOption{"--optimize", "missing FLAGS after --optimize"};
constexpr ToolOption kIncludeOption{"-I", "missing DIR after -I"};
constexpr ToolOption kCheckOptions[] = {kIncludeOption};
constexpr ToolOption kCompileOptions[] = {kOutputOption, kOptimizeOption, kIncludeOption};
constexpr ToolOption kDumpOptions[] = {kOptimizeOption};
constexpr ToolOption kRefCountOption{"--refcount", "missing BITS after --refcount"};
constexpr ToolOption kDtOption{"--dt", "missing SEC after --dt"};
constexpr ToolOption kFramesOption{"--frames", "missing N after --frames"};
constexpr ToolOption kDataDirOption{"--data-dir", "missing DIR after --data-dir"};
constexpr ToolOption kRunOptions[] = {kOptimizeOption, kRefCountOption, kDtOption,
                                      kFramesOption,   kDataDirOption,  kIncludeOption};
constexpr int kExitRuntimeError = 1;

// Compile errors read as the game prints them: file(line) message.
int compileError(const char* file, int line, const std::string& message)
{
    std::fprintf(stderr, "%s(%d) %s\n", file, line, message.c_str());
    return kExitCompileError;
}

// The whole file; a file that cannot be read has been reported.
std::optional<std::string> readSource(const char* path)
{
    const GGData* data = loadDataFromFile(path, 0, 0, -1);
    if (!data)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(data->bytes()), static_cast<size_t>(data->length()));
}

// The file as the compiler gets it: read, then preprocessed under the name
// as given. status says how it failed; the failure has been reported.
struct Source {
    std::string text;
    int status = kExitOk;
};

Source loadPreprocessed(const char* path)
{
    const std::optional<std::string> raw = readSource(path);
    if (!raw)
        return {.text = {}, .status = kExitFailure};
    // The output lives in a scratch buffer that later calls reuse: copied at once.
    const char* output = preprocess(raw->c_str(), nullptr, 0, path);
    if (!output)
        return {.text = {}, .status = kExitCompileError};
    return {.text = output, .status = kExitOk};
}

int finishOutput()
{
    if (std::fflush(stdout) == 0)
        return kExitOk;
    printToolReport("cannot write standard output");
    return kExitFailure;
}

int runPreprocess(const Arguments& args)
{
    const Source source = loadPreprocessed(args.operands[0]);
    if (source.status != kExitOk)
        return source.status;
    std::fwrite(source.text.data(), 1, source.text.size(), stdout);
    return finishOutput();
}

// The character itself in quotes, as the grammar names it, with bytes that
// would break the line written as escapes.
std::string characterName(int32_t code)
{
    const unsigned char byte = static_cast<unsigned char>(code);
    if (byte > ' ' && byte < 127)
        return std::string{'\'', static_cast<char>(byte), '\''};
    char text[16];
    std::snprintf(text, sizeof text, "'\\x%02x'", byte);
    return text;
}

// A string literal in double quotes, one line whatever it holds.
std::string quoted(std::string_view text)
{
    std::string out = "\"";
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (byte < ' ' || byte == 127) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + '"';
}

// "line code name", then the value of literals and identifiers.
void printToken(int line, int32_t code, const Mossy::TokenValue& value)
{
    using namespace Mossy;
    const std::string name = code == TK_EOL ? "TK_EOL" : code < 256 ? characterName(code) : nameOfToken(code);
    std::printf("%d %d %s", line, code, name.c_str());
    switch (code) {
    case TK_INTEGER: std::printf(" %d", value.integer); break;
    case TK_FLOAT:
        // Nine digits give back the exact 32-bit float.
        std::printf(" %.9g", static_cast<double>(value.number));
        break;
    case TK_IDENTIFIER: std::printf(" %s", value.string->text()); break;
    case TK_STRING_LITERAL: std::printf(" %s", quoted(value.string->view()).c_str()); break;
    default: break;
    }
    std::putchar('\n');
}

int runTokens(const Arguments& args)
{
    const char* path = args.operands[0];
    const Source source = loadPreprocessed(path);
    if (source.status != kExitOk)
        return source.status;
    Mossy::RecordingLexerHost host;
    Mossy::Lexer lexer(host);
    const GGRef<GGString> fileName = GGRef<GGString>::adopt(GGString::make(path));
    lexer.reset(source.text, fileName.get(), kFirstLine);
    for (int32_t code = lexer.nextToken(); code != 0; code = lexer.nextToken())
        printToken(lexer.tokenLine(), code, lexer.value());
    if (const int status = finishOutput(); status != kExitOk)
        return status;
    if (host.failed())
        return compileError(path, host.errorLine(), host.errorMessage());
    return kExitOk;
}

// Compile errors print as the game prints them. Imports are files beside the
// working folder or in the folders -I added, preprocessed like the main one;
// a file that is not there becomes the compiler's own error. Folders only
// matter to a running game, so compiling ignores addfolder.
class ToolCompilerHost final : public Mossy::CompilerHost {
  public:
    void compileError(const std::string& file, int line, const std::string& message) override
    {
        ::compileError(file.c_str(), line, message);
    }

    std::optional<std::string> loadFile(const std::string& name) override
    {
        const std::optional<std::string> path = findFilePath(name);
        if (!path)
            return std::nullopt;
        Source source = loadPreprocessed(path->c_str());
        if (source.status != kExitOk)
            return std::nullopt;
        return std::move(source.text);
    }
};

// Compiles the script at path with its imports; status is 2 with the
// error printed when the compile fails.
struct Compiled {
    std::unique_ptr<Mossy::Compiler> compiler;
    int status = kExitOk;
};

Compiled compileScript(const char* path, const Arguments& args)
{
    Compiled result;
    // Imports are found beside the file that names them (a game's Scripts
    // folder), then in the -I folders.
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    addSearchPath(folder.empty() ? "." : folder.c_str());
    for (const char* include : args.includes)
        addSearchPath(include);
    const Source source = loadPreprocessed(path);
    if (source.status != kExitOk) {
        result.status = source.status;
        return result;
    }
    // The host holds nothing, so one serves every compile.
    static ToolCompilerHost host;
    result.compiler = std::make_unique<Mossy::Compiler>(&host);
    result.compiler->setOptimizationFlags(args.optimize ? Mossy::optimizationFlags(*args.optimize)
                                                        : Mossy::kAllOptimizations);
    if (!result.compiler->compile(source.text, path, kFirstLine))
        result.status = kExitCompileError;
    return result;
}

int runCheck(const Arguments& args) { return compileScript(args.operands[0], args).status; }

int runCompile(const Arguments& args)
{
    if (!args.output)
        return usageError(kTool, "compile FILE -o OUT [--optimize FLAGS] [-I DIR]...", "missing -o OUT");
    const Compiled compiled = compileScript(args.operands[0], args);
    if (compiled.status != kExitOk)
        return compiled.status;
    if (!writeFile(args.output, compiled.compiler->bundle(), 0))
        return kExitFailure;
    return kExitOk;
}

void printLines(const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
        std::printf("%s\n", line.c_str());
}

// A bundle lists what its records hold; a source file is compiled first.
int runDump(const Arguments& args)
{
    const char* path = args.operands[0];
    const std::optional<std::string> raw = readSource(path);
    if (!raw)
        return kExitFailure;
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(raw->data()), raw->size());
    if (Mossy::isBundle(bytes)) {
        for (size_t offset = 0;;) {
            const Mossy::LoadedRecord record = Mossy::loadFunctionRecord(bytes, offset);
            if (record.status < 0) {
                const std::string problem = std::string(path) + ": cannot load the record at offset " +
                                            std::to_string(offset) + " (" + std::to_string(record.status) +
                                            ")";
                printToolReport(problem.c_str());
                finishOutput();
                return kExitFailure;
            }
            printLines(Mossy::listingLines(record.function));
            if (record.status == Mossy::kLastRecord)
                return finishOutput();
            offset = record.next;
        }
    }
    const Compiled compiled = compileScript(path, args);
    if (compiled.status != kExitOk)
        return compiled.status;
    for (const Mossy::Function* function : compiled.compiler->functions())
        printLines(Mossy::listingLines(*function));
    return finishOutput();
}

void printToStdout(const char* text) { std::fputs(text, stdout); }

void printRuntimeError(Mossy::Thread* thread, const char* message, const char* file, int line)
{
    std::fflush(stdout);
    std::fputs(Mossy::runtimeErrorReport(*thread, message, file, line).c_str(), stderr);
}

void printCompileError(const char* message, const char* file, int line)
{
    std::fflush(stdout);
    std::fprintf(stderr, "%s(%d) %s\n", file, line, message);
}

// The main script's bundle: the file itself when it is one, else compiled.
int bundleFor(const char* path, const Arguments& args, std::vector<uint8_t>& bundle)
{
    const std::optional<std::string> raw = readSource(path);
    if (!raw)
        return kExitFailure;
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(raw->data()), raw->size());
    if (Mossy::isBundle(bytes)) {
        bundle.assign(bytes.begin(), bytes.end());
        return kExitOk;
    }
    const Compiled compiled = compileScript(path, args);
    if (compiled.status == kExitOk)
        bundle = compiled.compiler->bundle();
    return compiled.status;
}

// The simulated clock `gametime` reads during a run (a file-level variable
// because the host's clock hook is a plain function).
double g_runTime = 0;

// Runs FILE as the game boots its scripts, then the scheduler once per
// simulated frame until no thread is left or the frame limit is reached.
int runScript(const Arguments& args)
{
    if (args.dataDir)
        setDataDirectoryPath(args.dataDir);
    else
        setDataDirectory("Hollow Lantern", "Velmora");
    for (const char* folder : args.includes)
        addSearchPath(folder);
    std::vector<uint8_t> bundle;
    if (const int status = bundleFor(args.operands[0], args, bundle); status != kExitOk)
        return status;
    Mossy::ScriptHost host(args.refCount);
    Mossy::MossyVM& vm = host.vm();
    vm.handlers().print = printToStdout;
    vm.handlers().runtimeError = printRuntimeError;
    vm.handlers().compileError = printCompileError;
    Mossy::registerThreadLibrary(vm);
    Mossy::registerStandardLibrary(vm);
    host.installConsoleHooks();
    g_runTime = 0;
    host.hooks().gameTime = [] { return g_runTime; };
    logMessage("Code size: %s", Mossy::groupThousands(bundle.size()).c_str());
    Mossy::Prototype* root = vm.loadBundle(bundle);
    if (!root) {
        printToolReport((std::string(args.operands[0]) + ": cannot load the compiled script").c_str());
        return kExitFailure;
    }
    if (vm.errorCode() == 0) {
        if (std::unique_ptr<Mossy::Thread> thread = vm.run(root, false, false))
            host.scheduler().add(std::move(thread), {.global = true, .pauseable = true});
    }
    for (long frame = 0; vm.errorCode() == 0 && !host.scheduler().records().empty() && frame != args.frames;
         ++frame) {
        g_runTime += args.dt;
        host.updateThreads(static_cast<float>(args.dt));
    }
    const int status = finishOutput();
    return vm.errorCode() ? kExitRuntimeError : status;
}

constexpr Command kCommands[] = {
    {"pp",
     "pp FILE",
     "Prints the script FILE as the preprocessor leaves it for the compiler (FILE names it in messages). A "
     "preprocessor error ends with exit status 2.",
     1,
     runPreprocess,
     {}},
    {"tokens",
     "tokens FILE",
     "Prints the tokens the compiler reads from the preprocessed script FILE, one a line: line, code, name, "
     "and the value "
     "of numbers, identifiers and strings (strings quoted, with C escapes). A lexer error is printed as "
     "FILE(LINE) MESSAGE and ends the listing with exit status 2.",
     1,
     runTokens,
     {}},
    {"check", "check FILE [-I DIR]...",
     "Preprocesses and compiles the script FILE and the files it imports without running anything. Imports "
     "are "
     "found beside FILE, then in each -I DIR. The first compile error is printed as FILE(LINE) MESSAGE and "
     "ends "
     "with exit status 2 (an import that cannot be opened at the line of its import); a clean script prints "
     "nothing.",
     1, runCheck, kCheckOptions},
    {"compile", "compile FILE -o OUT [--optimize FLAGS] [-I DIR]...",
     "Compiles the script FILE and its imports (found beside FILE, then in each -I DIR) into the bundle OUT. "
     "FLAGS are optimizer letters applied in "
     "order "
     "(0 none, 1 or * all, j jump threading, s local stores, i local increments, n negated jumps, c constant "
     "keys); "
     "without --optimize all passes run. A compile error is printed as FILE(LINE) MESSAGE with exit status "
     "2.",
     1, runCompile, kCompileOptions},
    {"dump", "dump FILE [--optimize FLAGS]",
     "Prints the instruction listing of every function of FILE: a bundle (recognised by its first record "
     "tag) as "
     "loaded, or a script as compiled with the optimizer FLAGS. A malformed bundle record ends the listing "
     "with exit "
     "status 1.",
     1, runDump, kDumpOptions},
    {"run",
     "run FILE [--dt SEC] [--frames N] [--data-dir DIR] [-I DIR]... [--refcount BITS] [--optimize FLAGS]",
     "Compiles the script FILE (or loads it when it is a bundle), registers the core, thread and standard "
     "natives "
     "(no game natives), runs the root function on a thread as the game's boot does, then runs the thread "
     "scheduler "
     "once per frame until no thread is left or N frames have run. Each frame first advances the game time "
     "(what "
     "gametime reads) by SEC (default 1/60 s), without sleeping. Script print output goes to standard output "
     "and "
     "nothing else does; engine messages such as the code size go to standard error. -I adds a folder "
     "searched for "
     "imports and files; DIR holds the preference files (default: the game's per-user folder). A compile "
     "error is "
     "printed as FILE(LINE) MESSAGE with exit status 2; a runtime error prints FILE(LINE) MESSAGE, \"Stack "
     "dump...\" and one line per frame to standard error with exit status 1; sysexit(n) exits with n. BITS "
     "is the "
     "reference-counting switch (1 counting, 2 trace, 4 keep dead objects, 8 keep strings; default 0 as in "
     "the "
     "game).",
     1, runScript, kRunOptions},
};

int runCommand(const Command& command, int argc, char** argv)
{
    Arguments args;
    const auto takeOption = [&](const ToolOption& option, const char* value) -> std::optional<int> {
        if (option.name == kOutputOption.name) {
            args.output = value;
        } else if (option.name == kRefCountOption.name) {
            char* end = nullptr;
            const long bits = std::strtol(value, &end, 0);
            if (!*value || *end || bits < 0 || bits > 15)
                return usageError(kTool, command.usage, "--refcount takes a number from 0 to 15, not ",
                                  value);
            args.refCount = static_cast<int>(bits);
        } else if (option.name == kDtOption.name) {
            char* end = nullptr;
            const double dt = std::strtod(value, &end);
            if (!*value || *end || !(dt > 0) || dt > 10)
                return usageError(kTool, command.usage, "--dt takes seconds above 0 up to 10, not ", value);
            args.dt = dt;
        } else if (option.name == kFramesOption.name) {
            char* end = nullptr;
            const long frames = std::strtol(value, &end, 10);
            if (!*value || *end || frames < 0)
                return usageError(kTool, command.usage, "--frames takes a count, not ", value);
            args.frames = frames;
        } else if (option.name == kDataDirOption.name) {
            args.dataDir = value;
        } else if (option.name == kIncludeOption.name) {
            args.includes.push_back(value);
        } else
            args.optimize = value;
        return std::nullopt;
    };
    const auto takeOperand = [&](const char* operand) -> std::optional<int> {
        if (args.operands.size() == command.operandCount)
            return usageError(kTool, command.usage, "unexpected argument ", operand);
        args.operands.push_back(operand);
        return std::nullopt;
    };
    if (const std::optional<int> stop =
            walkCommandArguments(kTool, command, command.options, argc, argv, takeOption, takeOperand))
        return *stop;
    if (args.operands.size() < command.operandCount)
        return usageError(kTool, command.usage, "missing arguments");
    return command.run(args);
}

} // namespace

int main(int argc, char** argv)
{
    return runTool(kTool, std::span<const Command>(kCommands), argc, argv, runCommand,
                   ToolReports::PrintedLines);
}
