// gencontent: draws and synthesises the sample game's art, font and sounds
// into a folder (SpriteSheets/, Fonts/, Sounds/), as the content build runs
// it. A thin main over the library in tools/gencontent/.
#include "Content.h"

#include <cstdio>
#include <string_view>
#include <vector>

namespace {

constexpr const char* kUsage = "usage: gencontent OUT_DIR\n";
constexpr const char* kHelp =
    "\nDraws the sample game's pictures and synthesises its sounds into OUT_DIR:\n"
    "  SpriteSheets/  room, actor and interface sprite sheets (NAME.png + NAME.json) and the\n"
    "                 actors' costume files (PellCostume.json, MaroCostume.json)\n"
    "  Fonts/         the bitmap font Pixel.fnt + Pixel.png\n"
    "  Sounds/        WAV effects, ambience and music, and bank.json for `ggasset bank build`\n"
    "Folders are made when missing; files are replaced. Prints one line per file written:\n"
    "PATH BYTES. The same program writes the same bytes on every run.\n";

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string_view> args(argv + 1, argv + argc);
    for (const std::string_view arg : args)
        if (arg == "--help" || arg == "-h") {
            std::printf("%s%s", kUsage, kHelp);
            return 0;
        }
    if (args.size() != 1 || args[0].empty() || args[0][0] == '-') {
        std::fprintf(stderr, "gencontent: %s\n%s", args.empty() ? "missing OUT_DIR" : "expected one OUT_DIR",
                     kUsage);
        return 2;
    }
    std::vector<gencontent::WrittenFile> written;
    const bool ok = gencontent::generateContent(argv[1], written);
    for (const gencontent::WrittenFile& file : written)
        std::printf("%s %ju\n", file.path.c_str(), file.bytes);
    return ok ? 0 : 1;
}
