// ggasset: content inspection for artists and developers. `sheet` loads a
// sprite sheet exactly as the engine does (its PNG through a texture on the
// GPU-less backend, then its JSON) and prints the layout it was read with
// and every frame's rectangles, so an export can be checked against what
// was meant. A thin main over velmora_render.
#include "ToolCommands.h"

#include "core/GGDictionary.h"
#include "core/GGFileIO.h"
#include "core/GGString.h"
#include "render/GGGraphicsContext.h"
#include "render/GGSpriteSheet.h"
#include "render/GGTextureManager.h"
#include "sound/GGBankBuilder.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace {

constexpr const char* kTool = "ggasset";

struct Arguments {
    const char* directory = nullptr;
    const char* name = nullptr;
};

struct Command {
    std::string_view name;
    const char* usage;
    const char* help;
    int (*run)(const Arguments& args);
};

// "layout N", then per frame in key order: name, texture rect, offset and
// source size.
int printSheet(const char* name)
{
    const GGSpriteSheet* sheet = spriteSheetNamed(stringWithText(name), GGSheetMessages::Logged);
    if (!sheet)
        return kExitFailure;
    std::printf("layout %d\n", sheet->layout());
    for (const GGDictionary::Entry& entry : *sheet->frames()) {
        const GGSheetFrameGeometry& frame =
            static_cast<const GGSpriteSheetFrame*>(entry.value.get())->geometry();
        const GGRect& rect = frame.textureRect;
        std::printf("%.*s %g %g %g %g %g %g %g %g\n", static_cast<int>(entry.key->length()),
                    entry.key->text(), rect.x0, rect.y0, rect.x1, rect.y1, frame.offset.x, frame.offset.y,
                    frame.sourceSize.x, frame.sourceSize.y);
    }
    if (std::fflush(stdout) != 0) {
        std::fprintf(stderr, "ggasset: cannot write standard output\n");
        return kExitFailure;
    }
    return kExitOk;
}

// Content names resolve against the working folder first, so DIR becomes
// it: a sheet of the same name elsewhere cannot win.
int runSheet(const Arguments& args)
{
    if (args.directory) {
        std::error_code error;
        std::filesystem::current_path(args.directory, error);
        if (error) {
            std::fprintf(stderr, "ggasset: cannot enter %s: %s\n", args.directory, error.message().c_str());
            return kExitFailure;
        }
    }
    createGraphicsContext(GGBackendKind::Null);
    int status = kExitOk;
    {
        // The sheet's images go before the textures and the backend.
        const GGPoolScope pool;
        status = printSheet(args.name);
        clearSpriteSheetCache();
    }
    destroyTextureManager();
    destroyGraphicsContext();
    return status;
}

// bank: `bank build DIR -o NAME` writes NAME.bank and NAME.strings.bank
// from DIR/bank.json and its sound files; `bank list FILE` prints a bank
// (with the strings bank beside it). The work is in velmora_sound.
std::optional<std::vector<uint8_t>> readWholeFile(const std::string& path)
{
    std::optional<GGOpenedFile> file = openForReading(path.c_str());
    if (!file)
        return std::nullopt;
    std::vector<uint8_t> bytes(static_cast<size_t>(file->size));
    if (readFileAt(file->handle, 0, bytes) != file->size)
        return std::nullopt;
    return bytes;
}

int runBankBuild(const char* directory, const char* name)
{
    const GGBankBuild build = buildSoundBanks(directory);
    if (!build.error.empty()) {
        std::fprintf(stderr, "ggasset: %s\n", build.error.c_str());
        return kExitFailure;
    }
    const std::string banks[] = {std::string(name) + ".bank", std::string(name) + ".strings.bank"};
    if (!writeFile(banks[0].c_str(), build.sounds, 0) || !writeFile(banks[1].c_str(), build.strings, 0)) {
        std::fprintf(stderr, "ggasset: cannot write %s\n", name);
        return kExitFailure;
    }
    std::printf("%s: %zu events, %zu samples, %zu bytes\n", banks[0].c_str(), build.eventCount,
                build.sampleCount, build.sounds.size());
    std::printf("%s: %zu buses, %zu vcas, %zu paths\n", banks[1].c_str(), build.busCount, build.vcaCount,
                build.pathCount);
    return kExitOk;
}

int runBankList(const std::string& path)
{
    const std::optional<std::vector<uint8_t>> bank = readWholeFile(path);
    if (!bank) {
        std::fprintf(stderr, "ggasset: cannot read %s\n", path.c_str());
        return kExitFailure;
    }
    std::vector<uint8_t> strings;
    constexpr std::string_view kStrings = ".strings.bank";
    if (path.ends_with(".bank") && !path.ends_with(kStrings)) {
        const std::string beside = path.substr(0, path.size() - 5) + std::string(kStrings);
        if (fileExists(beside.c_str()))
            strings = readWholeFile(beside).value_or(std::vector<uint8_t>());
    }
    std::string error;
    const std::string listing = listSoundBank(*bank, strings, error);
    if (!error.empty()) {
        std::fprintf(stderr, "ggasset: %s: %s\n", path.c_str(), error.c_str());
        return kExitFailure;
    }
    std::fwrite(listing.data(), 1, listing.size(), stdout);
    if (std::fflush(stdout) != 0) {
        std::fprintf(stderr, "ggasset: cannot write standard output\n");
        return kExitFailure;
    }
    return kExitOk;
}

int runBank(const Command& command, int argc, char** argv)
{
    if (argc == 0)
        return usageError(kTool, command.usage, "missing build or list");
    const std::string_view action = argv[0];
    if (isHelpOption(action))
        return printCommandHelp(kTool, command.usage, command.help);
    if (action != "build" && action != "list")
        return usageError(kTool, command.usage, "unknown bank command ", argv[0]);
    const char* output = nullptr;
    const char* operand = nullptr;
    constexpr ToolOption kBankOptions[] = {{"-o", "-o needs a NAME"}};
    const auto takeOption = [&](const ToolOption&, const char* value) -> std::optional<int> {
        if (action == "list" || output)
            return usageError(kTool, command.usage,
                              action == "list" ? "list takes no -o" : "more than one -o");
        output = value;
        return std::nullopt;
    };
    const auto takeOperand = [&](const char* value) -> std::optional<int> {
        if (operand)
            return usageError(kTool, command.usage, "unexpected argument ", value);
        operand = value;
        return std::nullopt;
    };
    if (const std::optional<int> stop = walkCommandArguments(kTool, command, std::span(kBankOptions),
                                                             argc - 1, argv + 1, takeOption, takeOperand))
        return *stop;
    if (!operand)
        return usageError(kTool, command.usage, action == "build" ? "missing DIR" : "missing FILE");
    if (action == "list")
        return runBankList(operand);
    if (!output)
        return usageError(kTool, command.usage, "missing -o NAME");
    return runBankBuild(operand, output);
}

constexpr Command kCommands[] = {
    {"sheet", "sheet [--dir DIR] NAME",
     "Loads the sprite sheet NAME (NAME.png and NAME.json in DIR, default the current folder) as the engine "
     "does and prints \"layout N\", then one line per frame in key order: FRAME x0 y0 x1 y1 ox oy sw sh "
     "(texture rect in pixels, y down; offset of the trimmed pixels from the source's left and bottom edges; "
     "untrimmed source size). A sheet the engine refuses prints its message and exits 1.",
     runSheet},
    {"bank", "bank build DIR -o NAME | bank list FILE",
     "build: reads DIR/bank.json and the .ogg and .wav files it names and writes NAME.bank (events and "
     "samples) "
     "and NAME.strings.bank (buses, VCAs, paths), printing one summary line per file. list: prints each "
     "event "
     "(with its parameters), then each bus and VCA, one per line sorted by path; an events bank is listed "
     "with "
     "the strings bank beside it. The format is in docs/sound-banks.md. A refused description or bank prints "
     "its "
     "message and exits 1.",
     nullptr},
};

constexpr ToolOption kOptions[] = {{"--dir", "--dir needs a folder"}};

int runCommand(const Command& command, int argc, char** argv)
{
    if (command.name == "bank")
        return runBank(command, argc, argv);
    Arguments args;
    const auto takeOption = [&](const ToolOption&, const char* value) -> std::optional<int> {
        if (args.directory)
            return usageError(kTool, command.usage, "more than one --dir");
        args.directory = value;
        return std::nullopt;
    };
    const auto takeOperand = [&](const char* operand) -> std::optional<int> {
        if (args.name)
            return usageError(kTool, command.usage, "unexpected argument ", operand);
        args.name = operand;
        return std::nullopt;
    };
    if (const std::optional<int> stop =
            walkCommandArguments(kTool, command, std::span(kOptions), argc, argv, takeOption, takeOperand))
        return *stop;
    if (!args.name)
        return usageError(kTool, command.usage, "missing NAME");
    return command.run(args);
}

} // namespace

int main(int argc, char** argv)
{
    return runTool(kTool, std::span<const Command>(kCommands), argc, argv, runCommand,
                   ToolReports::PrintedLines);
}
