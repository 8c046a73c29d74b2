// ggasset: content inspection for artists and developers. `sheet` loads a
// sprite sheet exactly as the engine does (its PNG through a texture on the
// GPU-less backend, then its JSON) and prints the layout it was read with
// and every frame's rectangles, so an export can be checked against what
// was meant. A thin main over velmora_render.
#include "ToolCommands.h"

#include "core/GGDictionary.h"
#include "core/GGString.h"
#include "render/GGAnimationLoader.h"
#include "render/GGGraphicsContext.h"
#include "render/GGSpriteSheet.h"
#include "render/GGTextureManager.h"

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

// anim: one line per animation in file order, then its layers indented.
// Costume files are read as entity costumes are (quiet frame lookups, the
// costume rate), so a file that loads here loads in the game.
void printAnimName(const GGString* name)
{
    const std::string_view text = name ? name->view() : std::string_view("null");
    std::fwrite(text.data(), 1, text.size(), stdout);
}

int printAnimations(const char* fileName)
{
    const GGAnimatedSprite* sprite = loadCostumeFile(fileName, nullptr, kCostumeFps);
    if (!sprite)
        return kExitFailure;
    for (const GGRef<GGAnimation>& animation : sprite->animationOrder()) {
        const std::vector<GGRef<GGAnimationLayer>>& layers = animation->layers();
        const int32_t frames = layers.empty() ? 0 : layers[0]->frameCount;
        const float fps = layers.empty() ? (animation->fps > 0 ? animation->fps : sprite->defaultFps())
                                         : sprite->layerFps(*animation, *layers[0]);
        printAnimName(animation->name());
        std::printf(" layers=%zu frames=%d fps=%g loop=%d\n", layers.size(), frames, static_cast<double>(fps),
                    animation->loop ? 1 : 0);
        for (const GGRef<GGAnimationLayer>& layer : layers) {
            std::fputs("  ", stdout);
            printAnimName(layer->name());
            std::printf(" frames=%d hidden=%d flags=%d\n", layer->frameCount, layer->hidden ? 1 : 0,
                        layer->flags);
        }
    }
    if (std::fflush(stdout) != 0) {
        std::fprintf(stderr, "ggasset: cannot write standard output\n");
        return kExitFailure;
    }
    return kExitOk;
}

int runAnim(const Arguments& args)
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
        // The sprite's frame images go before the sheets, textures and backend.
        const GGPoolScope pool;
        status = printAnimations(args.name);
        clearSpriteSheetCache();
    }
    destroyTextureManager();
    destroyGraphicsContext();
    return status;
}

constexpr Command kCommands[] = {
    {"sheet", "sheet [--dir DIR] NAME",
     "Loads the sprite sheet NAME (NAME.png and NAME.json in DIR, default the current folder) as the engine "
     "does and prints \"layout N\", then one line per frame in key order: FRAME x0 y0 x1 y1 ox oy sw sh "
     "(texture rect in pixels, y down; offset of the trimmed pixels from the source's left and bottom edges; "
     "untrimmed source size). A sheet the engine refuses prints its message and exits 1.",
     runSheet},
    {"anim", "anim [--dir DIR] FILE",
     "Loads the animation file FILE (in DIR, default the current folder) as the engine loads a costume "
     "(sheet "
     "from the file, 15 fps by default) and prints one line per animation in file order: NAME layers=L "
     "frames=F fps=X loop=0|1 (F and X for its first layer), then one line per layer indented by two spaces: "
     "LAYER frames=F hidden=0|1 flags=N. A file the engine refuses prints its message and exits 1.",
     runAnim},
};

constexpr ToolOption kOptions[] = {{"--dir", "--dir needs a folder"}};

int runCommand(const Command& command, int argc, char** argv)
{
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
