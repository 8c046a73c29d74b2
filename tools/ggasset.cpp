// ggasset: content inspection for artists and developers. `sheet` loads a
// sprite sheet exactly as the engine does (its PNG through a texture on the
// GPU-less backend, then its JSON) and prints the layout it was read with
// and every frame's rectangles, so an export can be checked against what
// was meant. A thin main over velmora_render.
#include "ToolCommands.h"

#include "core/GGArray.h"
#include "core/GGData.h"
#include "core/GGDictionary.h"
#include "core/GGFileIO.h"
#include "core/GGGeometryObjects.h"
#include "core/GGJson.h"
#include "core/GGString.h"
#include "render/GGGraphicsContext.h"
#include "render/GGSpriteSheet.h"
#include "render/GGTextureManager.h"
#include "world/WalkBoxes.h"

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

constexpr const char* kTool = "ggasset";

struct Arguments {
    const char* directory = nullptr;
    const char* name = nullptr;
    // Operands after NAME, for commands that take more.
    std::vector<const char*> values;
};

struct Command {
    std::string_view name;
    const char* usage;
    const char* help;
    int (*run)(const Arguments& args);
    size_t valueCount = 0;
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

// Walkbox commands: the room file's "walkboxes" entry loaded as the engine
// loads it, its graphs built as at the room's enter, then one request.

constexpr const char* kPathUsage = "path [--dir DIR] ROOM.derov X1 Y1 X2 Y2";
constexpr const char* kClampUsage = "clamp [--dir DIR] ROOM.derov X Y";

// Only "walkboxes" is read; the room's name is the file's name without its
// extension, as the engine names rooms.
std::optional<GGRef<WalkBoxes>> loadRoomWalkboxes(const Arguments& args)
{
    const std::filesystem::path file =
        args.directory ? std::filesystem::path(args.directory) / args.name : std::filesystem::path(args.name);
    const GGData* data = loadDataFromFile(file.c_str(), 0, 0, -1);
    GGDictionary* room = data ? asDictionary(parseData(data, nullptr)) : nullptr;
    if (!room) {
        std::fprintf(stderr, "ggasset: cannot read room file %s\n", file.c_str());
        return std::nullopt;
    }
    GGRef<WalkBoxes> walkboxes = GGRef<WalkBoxes>::adopt(WalkBoxes::make());
    const std::string roomName = file.stem().string();
    (void)walkboxes->loadWalkboxes(stringWithText(roomName.c_str()), room->getArray("walkboxes", nullptr),
                                   GGWalkboxSetting::Enabled);
    walkboxes->buildWalkGraphs();
    return walkboxes;
}

std::optional<std::vector<GGPoint>> readPoints(const char* usage, const std::vector<const char*>& values,
                                               size_t count, int* status)
{
    if (values.size() != count) {
        *status = usageError(kTool, usage, "missing coordinates");
        return std::nullopt;
    }
    std::vector<GGPoint> points(count / 2);
    for (size_t i = 0; i < count; ++i) {
        char* end = nullptr;
        const float value = std::strtof(values[i], &end);
        if (end == values[i] || *end != '\0' || !std::isfinite(value)) {
            *status = usageError(kTool, usage, "not a number: ", values[i]);
            return std::nullopt;
        }
        (i % 2 == 0 ? points[i / 2].x : points[i / 2].y) = value;
    }
    return points;
}

int flushOutput()
{
    if (std::fflush(stdout) != 0) {
        std::fprintf(stderr, "ggasset: cannot write standard output\n");
        return kExitFailure;
    }
    return kExitOk;
}

int runPath(const Arguments& args)
{
    int status = kExitOk;
    const std::optional<std::vector<GGPoint>> points = readPoints(kPathUsage, args.values, 4, &status);
    if (!points)
        return status;
    const std::optional<GGRef<WalkBoxes>> walkboxes = loadRoomWalkboxes(args);
    if (!walkboxes)
        return kExitFailure;
    const GGLineObject* path = (*walkboxes)->findPath(1, (*points)[0], (*points)[1]);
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
                while (target < nodes.size() && nodes[target].get() != link.target)
                    ++target;
                std::printf(" %zu:%g", target + 1, link.cost);
            }
            std::printf("\n");
        }
    }
    return flushOutput();
}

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
    return command.run(args);
}

} // namespace

int main(int argc, char** argv)
{
    return runTool(kTool, std::span<const Command>(kCommands), argc, argv, runCommand,
                   ToolReports::PrintedLines);
}
