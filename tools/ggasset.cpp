// ggasset: content inspection for artists and developers. `sheet` loads a
// sprite sheet exactly as the engine does (its PNG through a texture on the
// GPU-less backend, then its JSON) and prints the layout it was read with
// and every frame's rectangles, so an export can be checked against what
// was meant. `anim` loads a costume file as an entity's costume and prints
// its animations and layers. `font` and `text` load a font the same way and
// print its metrics, or the lines a text lays out to, so a writer can check
// that a translated line fits. `path`, `clamp` and `walkboxes` read a room
// file's walkboxes as the engine does and show where an actor may walk. A
// thin main over the engine's libraries.
#include "ToolCommands.h"

#include "core/GGArray.h"
#include "core/GGData.h"
#include "core/GGDictionary.h"
#include "core/GGFileIO.h"
#include "core/GGGeometryObjects.h"
#include "core/GGJson.h"
#include "core/GGString.h"
#include "game/dialog/DialogReport.h"
#include "render/GGAnimationLoader.h"
#include "render/GGBitmapFont.h"
#include "render/GGFontCache.h"
#include "render/GGGraphicsContext.h"
#include "render/GGSpriteSheet.h"
#include "render/GGTextLayout.h"
#include "render/GGTextureManager.h"
#include "sound/GGBankBuilder.h"
#include "world/RoomReport.h"
#include "world/WalkBoxes.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The program name passed to every usage error and argument walk.
constexpr const char* kTool = "ggasset";

// runCommand fills this: directory from --dir, name from the first operand, and values from the
// operands after it, up to the command's valueCount.
struct Arguments {
    const char* directory = nullptr;
    const char* name = nullptr;
    // Operands after NAME, for commands that take more.
    std::vector<const char*> values;
};

// run is used only when runWithArguments is null; the table sets exactly one of the two for each
// command.
struct Command {
    std::string_view name;
    const char* usage;
    const char* help;
    int (*run)(const Arguments& args);
    // 4 for path and 2 for clamp. For the other commands any operand after NAME is an error.
    size_t valueCount = 0;
    // Set by commands that read more than one operand; they take their
    // arguments whole.
    int (*runWithArguments)(const Command& command, int argc, char** argv) = nullptr;
};

// Content names resolve against the working folder first, so DIR becomes
// it: a file of the same name elsewhere cannot win.
bool enterDirectory(const char* directory)
{
    // Without --dir the working folder stays as it is.
    if (!directory)
        return true;
    std::error_code error;
    // This is the error_code overload, so a missing or inaccessible folder is reported here rather
    // than thrown. The change holds for the rest of the process.
    std::filesystem::current_path(directory, error);
    if (error) {
        std::fprintf(stderr, "ggasset: cannot enter %s: %s\n", directory, error.message().c_str());
        return false;
    }
    return true;
}

int flushOutput()
{
    // Buffered output can fail only at flush, so checking here turns a failed write to standard
    // output into exit 1, even after every printf succeeded.
    if (std::fflush(stdout) != 0) {
        std::fprintf(stderr, "ggasset: cannot write standard output\n");
        return kExitFailure;
    }
    return kExitOk;
}

// Runs the work inside DIR on the GPU-less backend, in a pool; what it
// loaded (images, sheets, fonts) goes before the textures and the backend,
// the order in which the engine tears down.
template <class Work> int onNullBackend(const char* directory, Work work)
{
    if (!enterDirectory(directory))
        return kExitFailure;
    // The status starts as failure, so it stays failure unless the work returns.
    createGraphicsContext(GGBackendKind::Null);
    int status = kExitFailure;
    {
        // The caches are cleared inside the pool and before the texture manager goes. What they
        // hold must be released before the textures it uses.
        const GGPoolScope pool;
        status = work();
        clearFontCache();
        clearSpriteSheetCache();
    }
    destroyTextureManager();
    destroyGraphicsContext();
    return status;
}

// "layout N", then per frame in key order: name, texture rect, offset and
// source size.
int printSheet(const char* name)
{
    // With GGSheetMessages::Logged the engine prints its own message when it refuses the sheet, so
    // here only the exit status is set.
    const GGSpriteSheet* sheet = spriteSheetNamed(stringWithText(name), GGSheetMessages::Logged);
    if (!sheet)
        return kExitFailure;
    std::printf("layout %d\n", sheet->layout());
    for (const GGDictionary::Entry& entry : *sheet->frames()) {
        const GGSheetFrameGeometry& frame =
            static_cast<const GGSpriteSheetFrame*>(entry.value.get())->geometry();
        const GGRect& rect = frame.textureRect;
        // The key is printed by its length. The fields follow the sheet help text: texture rect,
        // offset, then untrimmed source size.
        std::printf("%.*s %g %g %g %g %g %g %g %g\n", static_cast<int>(entry.key->length()),
                    entry.key->text(), rect.x0, rect.y0, rect.x1, rect.y1, frame.offset.x, frame.offset.y,
                    frame.sourceSize.x, frame.sourceSize.y);
    }
    return flushOutput();
}

int runSheet(const Arguments& args)
{
    // The lambda runs after onNullBackend has entered DIR, so NAME is resolved inside DIR.
    return onNullBackend(args.directory, [&] { return printSheet(args.name); });
}

// Fonts: `font` and `text` share the argument walk (an optional --dir, the
// font name, an optional pixel size that makes it a TrueType file) and the
// loading, which runs on the GPU-less backend like `sheet`.
struct FontArguments {
    const char* directory = nullptr;
    std::vector<const char*> operands;
    const char* wrap = nullptr;
    const char* align = nullptr;
};

// takeOption in walkFontArguments picks the field to fill by these exact option names.
constexpr ToolOption kFontOptions[] = {{"--dir", "--dir needs a folder"},
                                       {"--wrap", "--wrap needs a width"},
                                       {"--align", "--align needs left, center or right"}};

std::optional<int32_t> parseWholeNumber(std::string_view text, int32_t least, int32_t most)
{
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be consumed, so "12px", an empty string and out-of-range values such as
    // "4097" for 1 to 4096 give nullopt. from_chars also refuses a leading "+" or spaces.
    if (error != std::errc() || end != text.data() + text.size() || value < least || value > most)
        return std::nullopt;
    return value;
}

// NAME alone is a bitmap font, NAME SIZE a TrueType file; null after the
// engine's message.
GGBitmapFont* loadFont(const char* name, std::optional<int32_t> size)
{
    GGString* fontName = stringWithText(name);
    // With a size, the font is read as a TrueType file rasterised at that size; without one, as a
    // bitmap font.
    return size ? trueTypeFontNamed(fontName, *size, 0) : bitmapFontNamed(fontName);
}

int printFont(const GGBitmapFont& font)
{
    std::printf("kind %s\nsize %d\nlineHeight %d\nbase %d\nglyphs %zu\nkernings %zu\n",
                font.isTrueType() ? "truetype" : "bitmap", font.size(), font.lineHeight(), font.base(),
                font.glyphCount(), font.kerningCount());
    if (font.isTrueType()) {
        const GGGraphicsTexture* atlas = font.texture();
        // An atlas that is absent prints as 0x0.
        std::printf("atlas %dx%d\n", atlas ? atlas->imageWidth() : 0, atlas ? atlas->imageHeight() : 0);
    }
    return flushOutput();
}

int printText(GGBitmapFont& font, std::string_view text, uint32_t flags)
{
    // If preparing the text fails, the command exits 1 without laying anything out.
    if (!font.prepareText(text))
        return kExitFailure;
    const GGTextLayout layout =
        layoutText(font, text, {.flags = flags, .tabStops = {}, .color = {1, 1, 1, 1}});
    for (const GGTextLine& line : layout.lines) {
        // textBegin and textEnd are byte offsets into TEXT, so each printed line is the slice of
        // the input the layout put on it.
        const std::string_view shown = text.substr(line.textBegin, line.textEnd - line.textBegin);
        std::printf("%d\t%.*s\n", line.width, static_cast<int>(shown.size()), shown.data());
    }
    std::printf("size %dx%d\n", layout.widestLine, layout.height);
    return flushOutput();
}

// Loads the font on the null backend and runs the work on it.
template <class Work>
int withFont(const FontArguments& args, const char* name, std::optional<int32_t> size, Work work)
{
    // The font is loaded inside onNullBackend, so NAME resolves in DIR and the font is dropped by
    // clearFontCache once the work returns.
    return onNullBackend(args.directory, [&] {
        GGBitmapFont* font = loadFont(name, size);
        return font ? work(*font) : kExitFailure;
    });
}

std::optional<int> walkFontArguments(const Command& command, int argc, char** argv, FontArguments& args)
{
    const auto takeOption = [&](const ToolOption& option, const char* value) -> std::optional<int> {
        // Each option has its own slot, and a slot already set means the option was given twice,
        // which is a usage error.
        const char*& slot = option.name == "--dir"    ? args.directory
                            : option.name == "--wrap" ? args.wrap
                                                      : args.align;
        if (slot)
            return usageError(kTool, command.usage, "more than one ", std::string(option.name).c_str());
        slot = value;
        return std::nullopt;
    };
    const auto takeOperand = [&](const char* operand) -> std::optional<int> {
        // Operands are collected without a limit; runFont and runText check the counts themselves.
        args.operands.push_back(operand);
        return std::nullopt;
    };
    return walkCommandArguments(kTool, command, std::span(kFontOptions), argc, argv, takeOption, takeOperand);
}

// The 1 to 4096 range here must match the wording of both SIZE usage errors.
std::optional<int32_t> fontSize(const char* text) { return parseWholeNumber(text, 1, 4096); }

int runFont(const Command& command, int argc, char** argv)
{
    FontArguments args;
    if (const std::optional<int> stop = walkFontArguments(command, argc, argv, args))
        return *stop;
    // The two text-only options are accepted by the shared walk, so font rejects them here.
    if (args.wrap || args.align)
        return usageError(kTool, command.usage, "--wrap and --align belong to text");
    if (args.operands.empty())
        return usageError(kTool, command.usage, "missing NAME");
    if (args.operands.size() > 2)
        return usageError(kTool, command.usage, "unexpected argument ", args.operands[2]);
    std::optional<int32_t> size;
    // SIZE is parsed only when there are exactly two operands. "font Sans.ttf 16" loads a TrueType
    // font at 16 pixels; "font Sans" loads a bitmap font.
    if (args.operands.size() == 2 && !(size = fontSize(args.operands[1])))
        return usageError(kTool, command.usage,
                          "SIZE must be a whole number from 1 to 4096: ", args.operands[1]);
    return withFont(args, args.operands[0], size, [](const GGBitmapFont& font) { return printFont(font); });
}

int runText(const Command& command, int argc, char** argv)
{
    FontArguments args;
    if (const std::optional<int> stop = walkFontArguments(command, argc, argv, args))
        return *stop;
    // TEXT is always the last operand, and SIZE is read only when there are three. So "text f 12"
    // lays out the text "12" with the bitmap font f.
    if (args.operands.size() < 2)
        return usageError(kTool, command.usage, args.operands.empty() ? "missing FONT" : "missing TEXT");
    if (args.operands.size() > 3)
        return usageError(kTool, command.usage, "unexpected argument ", args.operands[3]);
    std::optional<int32_t> size;
    if (args.operands.size() == 3 && !(size = fontSize(args.operands[1])))
        return usageError(kTool, command.usage,
                          "SIZE must be a whole number from 1 to 4096: ", args.operands[1]);
    uint32_t flags = 0;
    if (args.wrap) {
        const std::optional<int32_t> wrap =
            parseWholeNumber(args.wrap, 0, static_cast<int32_t>(kTextWrapMask));
        if (!wrap)
            return usageError(kTool, command.usage,
                              "--wrap must be a whole number from 0 to 1048575: ", args.wrap);
        flags |= static_cast<uint32_t>(*wrap);
    }
    if (args.align) {
        const std::string_view align = args.align;
        // Only the spelling "center" is accepted. "left" adds no flag.
        if (align == "center")
            flags |= kTextCentred;
        else if (align == "right")
            flags |= kTextRightAligned;
        else if (align != "left")
            return usageError(kTool, command.usage, "--align must be left, center or right: ", args.align);
    }
    const std::string_view text = args.operands.back();
    // text and flags are captured by value for use inside the backend scope.
    return withFont(args, args.operands[0], size,
                    [text, flags](GGBitmapFont& font) { return printText(font, text, flags); });
}

// anim: one line per animation in file order, then its layers indented.
// Costume files are read as entity costumes are (quiet frame lookups, the
// costume rate), so a file that loads here loads in the game.
void printAnimName(const GGString* name)
{
    // An animation or layer with no name prints as "null".
    const std::string_view text = name ? name->view() : std::string_view("null");
    std::fwrite(text.data(), 1, text.size(), stdout);
}

int printAnimations(const char* fileName)
{
    // kCostumeFps is the rate entity costumes use, so frame rates print as they would play in the
    // game.
    const GGAnimatedSprite* sprite = loadCostumeFile(fileName, nullptr, kCostumeFps);
    if (!sprite)
        return kExitFailure;
    for (const GGRef<GGAnimation>& animation : sprite->animationOrder()) {
        const std::vector<GGRef<GGAnimationLayer>>& layers = animation->layers();
        // An animation with no layers reports 0 frames, and its own fps if positive, else the
        // sprite's default. Otherwise frames and fps come from the first layer.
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
    return flushOutput();
}

int runAnim(const Arguments& args)
{
    return onNullBackend(args.directory, [&] { return printAnimations(args.name); });
}

// Walkbox commands: the room file's "walkboxes" entry loaded as the engine
// loads it, its graphs built as at the room's enter, then one request.

constexpr const char* kPathUsage = "path [--dir DIR] ROOM.derov X1 Y1 X2 Y2";
// Both usages are constants because readPoints reports its errors without the Command, and the
// kCommands entries share the same text.
constexpr const char* kClampUsage = "clamp [--dir DIR] ROOM.derov X Y";

// Only "walkboxes" is read; the room's name is the file's name without its
// extension, as the engine names rooms.
std::optional<GGRef<WalkBoxes>> loadRoomWalkboxes(const Arguments& args)
{
    // Nothing here enters DIR; the file path is built from it, so path, clamp and walkboxes need
    // no backend.
    const std::filesystem::path file =
        args.directory ? std::filesystem::path(args.directory) / args.name : std::filesystem::path(args.name);
    const GGData* data = loadDataFromFile(file.c_str(), 0, 0, -1);
    // A file that cannot be read, or whose top level is not a dictionary, ends here with a message
    // and no walkboxes.
    GGDictionary* room = data ? asDictionary(parseData(data, nullptr)) : nullptr;
    if (!room) {
        std::fprintf(stderr, "ggasset: cannot read room file %s\n", file.c_str());
        return std::nullopt;
    }
    GGRef<WalkBoxes> walkboxes = GGRef<WalkBoxes>::adopt(WalkBoxes::make());
    // The stem is the room name: "rooms/Beach.derov" gives "Beach".
    const std::string roomName = file.stem().string();
    (void)walkboxes->loadWalkboxes(stringWithText(roomName.c_str()), room->getArray("walkboxes", nullptr),
                                   GGWalkboxSetting::Enabled);
    // The walk graphs must be built before findPath, clampToWalkboxes or areas() are used, as the
    // engine does on entering the room.
    walkboxes->buildWalkGraphs();
    return walkboxes;
}

std::optional<std::vector<GGPoint>> readPoints(const char* usage, const std::vector<const char*>& values,
                                               size_t count, int* status)
{
    // runCommand already stops extra operands, so a mismatch here means too few.
    if (values.size() != count) {
        *status = usageError(kTool, usage, "missing coordinates");
        return std::nullopt;
    }
    // Values pair up in order: "10 20 30 40" becomes (10,20) and (30,40).
    std::vector<GGPoint> points(count / 2);
    for (size_t i = 0; i < count; ++i) {
        char* end = nullptr;
        const float value = std::strtof(values[i], &end);
        // The whole operand must parse as a finite float: "12px", "" and "inf" are refused. strtof
        // still allows leading spaces and hex forms.
        if (end == values[i] || *end != '\0' || !std::isfinite(value)) {
            *status = usageError(kTool, usage, "not a number: ", values[i]);
            return std::nullopt;
        }
        (i % 2 == 0 ? points[i / 2].x : points[i / 2].y) = value;
    }
    return points;
}

int runPath(const Arguments& args)
{
    // status changes only when readPoints fails, and then holds the usage error's code.
    int status = kExitOk;
    const std::optional<std::vector<GGPoint>> points = readPoints(kPathUsage, args.values, 4, &status);
    if (!points)
        return status;
    const std::optional<GGRef<WalkBoxes>> walkboxes = loadRoomWalkboxes(args);
    if (!walkboxes)
        return kExitFailure;
    const GGLineObject* path = (*walkboxes)->findPath(1, (*points)[0], (*points)[1]);
    // "no path" is a valid answer, so the command still exits through flushOutput.
    if (!path)
        std::printf("no path\n");
    else
        for (const GGPoint& point : path->points())
            std::printf("%g %g\n", point.x, point.y);
    return flushOutput();
}

int runClamp(const Arguments& args)
{
    int status = kExitOk;
    const std::optional<std::vector<GGPoint>> points = readPoints(kClampUsage, args.values, 2, &status);
    if (!points)
        return status;
    const std::optional<GGRef<WalkBoxes>> walkboxes = loadRoomWalkboxes(args);
    if (!walkboxes)
        return kExitFailure;
    const GGPoint clamped = (*walkboxes)->clampToWalkboxes(1, (*points)[0]);
    std::printf("%g %g\n", clamped.x, clamped.y);
    return flushOutput();
}

void printCorners(const GGPolygonObject& polygon)
{
    // Callers print the line's prefix; each corner follows as " (x,y)" and the line ends here.
    for (const GGPoint& corner : polygon.corners())
        std::printf(" (%g,%g)", corner.x, corner.y);
    std::printf("\n");
}

int runWalkboxes(const Arguments& args)
{
    const std::optional<GGRef<WalkBoxes>> walkboxes = loadRoomWalkboxes(args);
    if (!walkboxes)
        return kExitFailure;
    int index = 0;
    // Walkboxes, areas, holes and nodes are numbered from 1 in the order the engine returns them.
    for (const GGRef<WalkBox>& walkbox : (*walkboxes)->walkboxes()) {
        const std::string_view name = walkbox->name() ? walkbox->name()->view() : "-";
        std::printf("walkbox %d %.*s facing %d:", ++index, static_cast<int>(name.size()), name.data(),
                    walkbox->facing());
        printCorners(*walkbox->polygon());
    }
    int areaIndex = 0;
    for (const GGRef<JoinedWalkPolygon>& area : (*walkboxes)->areas()) {
        ++areaIndex;
        std::printf("area %d outline:", areaIndex);
        printCorners(*area->outline());
        int holeIndex = 0;
        for (const JoinedWalkPolygon::Hole& hole : area->holes()) {
            std::printf("area %d hole %d %s:", areaIndex, ++holeIndex,
                        hole.kind == GGHoleKind::Gap ? "gap" : "nested");
            printCorners(*hole.polygon);
        }
        const std::vector<GGRef<PathNode>>& nodes = area->nodes();
        for (size_t i = 0; i < nodes.size(); ++i) {
            const PathNode& node = *nodes[i];
            std::printf("area %d node %zu at (%g,%g) corner (%g,%g) links", areaIndex, i + 1, node.position.x,
                        node.position.y, node.corner.x, node.corner.y);
            for (const PathLink& link : node.links) {
                size_t target = 0;
                // Links hold node pointers, so the target's number is found by a linear search of
                // the area's nodes. A target not in this area would print as one past the last
                // number.
                while (target < nodes.size() && nodes[target].get() != link.target)
                    ++target;
                std::printf(" %zu:%g", target + 1, link.cost);
            }
            std::printf("\n");
        }
    }
    return flushOutput();
}

// bank: `bank build DIR -o NAME` writes NAME.bank and NAME.strings.bank
// from DIR/bank.json and its sound files; `bank list FILE` prints a bank
// (with the strings bank beside it). The work is in velmora_sound.
std::optional<std::vector<uint8_t>> readWholeFile(const std::string& path)
{
    std::optional<GGOpenedFile> file = openForReading(path.c_str());
    if (!file)
        return std::nullopt;
    // A read that returns fewer bytes than the reported size gives nullopt, so a partly read bank
    // is never listed.
    std::vector<uint8_t> bytes(static_cast<size_t>(file->size));
    if (readFileAt(file->handle, 0, bytes) != file->size)
        return std::nullopt;
    return bytes;
}

int runBankBuild(const char* directory, const char* name)
{
    const GGBankBuild build = buildSoundBanks(directory);
    // On error nothing is written.
    if (!build.error.empty()) {
        std::fprintf(stderr, "ggasset: %s\n", build.error.c_str());
        return kExitFailure;
    }
    // The output names are relative to the working folder, not DIR: "-o sounds" writes sounds.bank
    // and sounds.strings.bank.
    const std::string banks[] = {std::string(name) + ".bank", std::string(name) + ".strings.bank"};
    // A failed first write skips the second; if only the second fails, the first file stays on
    // disk.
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
    // The strings bank beside "music.bank" is "music.strings.bank", with size() - 5 dropping
    // ".bank". A strings bank given directly gets no companion. A companion that is missing or
    // unreadable leaves strings empty and the listing goes on.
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
    return flushOutput();
}

int runBank(const Command& command, int argc, char** argv)
{
    if (argc == 0)
        return usageError(kTool, command.usage, "missing build or list");
    const std::string_view action = argv[0];
    // Help is honoured before the action is checked, so "bank --help" works.
    if (isHelpOption(action))
        return printCommandHelp(kTool, command.usage, command.help);
    if (action != "build" && action != "list")
        return usageError(kTool, command.usage, "unknown bank command ", argv[0]);
    const char* output = nullptr;
    const char* operand = nullptr;
    constexpr ToolOption kBankOptions[] = {{"-o", "-o needs a NAME"}};
    const auto takeOption = [&](const ToolOption&, const char* value) -> std::optional<int> {
        // -o is refused for list and allowed once for build.
        if (action == "list" || output)
            return usageError(kTool, command.usage,
                              action == "list" ? "list takes no -o" : "more than one -o");
        output = value;
        return std::nullopt;
    };
    const auto takeOperand = [&](const char* value) -> std::optional<int> {
        // Both actions take exactly one operand, DIR or FILE.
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
    // -o is checked only after the operand, so "bank build" alone reports the missing DIR first.
    if (!output)
        return usageError(kTool, command.usage, "missing -o NAME");
    return runBankBuild(operand, output);
}

// Room: the room file defined as the engine defines it, on the GPU-less
// backend so the images are decoded for their sizes.
int runRoom(const Arguments& args)
{
    // printRoomReport returns 0 on success; its output is not flushed through flushOutput here.
    return onNullBackend(args.directory,
                         [&] { return printRoomReport(args.name, stdout) == 0 ? kExitOk : kExitFailure; });
}

// Dialog: a dialog script parsed as the engine parses it, with the jumps
// that lead nowhere and the nodes nothing leads to.
int runDialog(const Arguments& args)
{
    // Dialog scripts need no graphics, so only the folder is entered.
    if (!enterDirectory(args.directory))
        return kExitFailure;
    // Output is flushed and checked only when the report succeeded.
    return printDialogReport(args.name, stdout) == 0 ? flushOutput() : kExitFailure;
}

// Commands that set runWithArguments leave run null, so runCommand must check runWithArguments
// first.
constexpr Command kCommands[] = {
    {"sheet", "sheet [--dir DIR] NAME",
     "Loads the sprite sheet NAME (NAME.png and NAME.json in DIR, default the current folder) as the engine "
     "does and prints \"layout N\", then one line per frame in key order: FRAME x0 y0 x1 y1 ox oy sw sh "
     "(texture rect in pixels, y down; offset of the trimmed pixels from the source's left and bottom edges; "
     "untrimmed source size). A sheet the engine refuses prints its message and exits 1.",
     runSheet},
    {"path", kPathUsage,
     "Loads the walkboxes of the room file ROOM.derov (in DIR, default the current folder) as the engine "
     "does and "
     "prints the path an actor takes from (X1, Y1) to (X2, Y2), one point a line as \"X Y\", or \"no path\". "
     "The "
     "engine's warnings go to standard error. Exits 1 when the room file cannot be read.",
     runPath, 4},
    {"clamp", kClampUsage,
     "Loads the walkboxes of ROOM.derov and prints \"X Y\", the nearest point of a visible walkbox that the "
     "engine "
     "places an actor at when it is put at (X, Y).",
     runClamp, 2},
    {"walkboxes", "walkboxes [--dir DIR] ROOM.derov",
     "Loads the walkboxes of ROOM.derov and prints each as loaded (\"walkbox N NAME facing MASK: (x,y)...\", "
     "NAME "
     "- when it has none), then each merged area: \"area N outline: (x,y)...\", its holes (\"area N hole M "
     "gap|nested: ...\"; nested holes are islands in a gap and what lies in them, never walkable), and its "
     "graph "
     "nodes on walk corners with their links (\"area N node K at (x,y) corner (x,y) links K2:COST ...\").",
     runWalkboxes},
    {"anim", "anim [--dir DIR] FILE",
     "Loads the animation file FILE (in DIR, default the current folder) as the engine loads a costume "
     "(sheet "
     "from the file, 15 fps by default) and prints one line per animation in file order: NAME layers=L "
     "frames=F fps=X loop=0|1 (F and X for its first layer), then one line per layer indented by two spaces: "
     "LAYER frames=F hidden=0|1 flags=N. A file the engine refuses prints its message and exits 1.",
     runAnim},
    {"font", "font [--dir DIR] NAME [SIZE]",
     "Loads a font as the engine does and prints, one a line: kind bitmap|truetype, size S, lineHeight H, "
     "base B, "
     "glyphs N, kernings K and, for TrueType, atlas WxH. NAME alone is a bitmap font (NAME.fnt and NAME.png "
     "in "
     "DIR, default the current folder); with SIZE, NAME is a TrueType file rasterised at SIZE pixels for the "
     "code points 32 to 255. A font the engine refuses prints its message on stderr and exits 1.",
     nullptr, 0, runFont},
    {"text", "text [--dir DIR] FONT [SIZE] [--wrap W] [--align left|center|right] TEXT",
     "Lays TEXT out with the font (as for font) and prints each line as LINE_WIDTH<TAB>TEXT_OF_LINE, then "
     "size WxH (widest line, lines x line height; pixels). --wrap breaks lines at the last space before W "
     "pixels; markup such as #{ff0000} and #{} is read as the engine reads it.",
     nullptr, 0, runText},
    {"room", "room [--dir DIR] NAME",
     "Defines the room NAME from NAME.derov (in DIR, default the current folder) as the engine does, builds "
     "its layers and objects as on entering, and prints one line each: room NAME id N, size W H, scale S, "
     "bounds X0 Y0 X1 Y1, camera MINX MINY MAXX MAXY, layer INDEX IMAGE W H parallax PX PY, object NAME type "
     "T pos X Y zsort Z layer L hotspot X0 Y0 X1 Y1 use X Y dir D, zone N rect X0 Y0 X1 Y1 bottom SCALE top "
     "SCALE, ambient R G B A, light ID pos X Y radius INNER OUTER rate R, walkboxes N. Every message the "
     "engine logs goes to standard error; exits 1 when the room cannot be defined or its background is "
     "missing.",
     runRoom},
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
     nullptr, 0, runBank},
    {"dialog", "dialog [--dir DIR] FILE",
     "Parses the dialog script FILE (in DIR, default the current folder) through the preprocessor as the "
     "engine "
     "does and prints one line per command: LINE TYPE NAME ARGUMENT, texts quoted with C escapes or - for "
     "none, "
     "then \" if\" and each quoted condition (once kinds as their keys). Then \"missing LINE NAME\" for "
     "every "
     "jump, choice or override to a node the file lacks, and \"unreached NAME\" for every node nothing jumps "
     "to "
     "(start and init aside). A file that does not parse prints the engine's message and exits 1.",
     runDialog},
};

// --dir is the only option, so takeOption does not look at which option it got.
constexpr ToolOption kOptions[] = {{"--dir", "--dir needs a folder"}};

int runCommand(const Command& command, int argc, char** argv)
{
    // These commands walk their own arguments, with their own options and operand counts.
    if (command.runWithArguments)
        return command.runWithArguments(command, argc, argv);
    Arguments args;
    const auto takeOption = [&](const ToolOption&, const char* value) -> std::optional<int> {
        if (args.directory)
            return usageError(kTool, command.usage, "more than one --dir");
        args.directory = value;
        return std::nullopt;
    };
    const auto takeOperand = [&](const char* operand) -> std::optional<int> {
        // The first operand is NAME, the next valueCount go to values, and any more is an error:
        // "path r.derov 1 2 3 4 5" refuses "5".
        if (!args.name)
            args.name = operand;
        else if (args.values.size() < command.valueCount)
            args.values.push_back(operand);
        else
            return usageError(kTool, command.usage, "unexpected argument ", operand);
        return std::nullopt;
    };
    if (const std::optional<int> stop =
            walkCommandArguments(kTool, command, std::span(kOptions), argc, argv, takeOption, takeOperand))
        return *stop;
    if (!args.name)
        return usageError(kTool, command.usage, "missing NAME");
    // run is non-null for every command that reaches this line, since only the runWithArguments
    // commands leave it null.
    return command.run(args);
}

} // namespace

int main(int argc, char** argv)
{
    // Everything specific to a command lives in kCommands and runCommand, both handed to runTool
    // here.
    return runTool(kTool, std::span<const Command>(kCommands), argc, argv, runCommand,
                   ToolReports::PrintedLines);
}
