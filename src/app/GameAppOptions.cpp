// Parsing of the runtime's options, each with the value it needs checked
// before anything starts.
#include "app/GameAppOptions.h"

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string_view>

const char* const kVelmoraUsage =
    "usage: velmora [-w|--windowed] [--rmprefs] [--game-dir DIR] [--headless] [--frames N] [--fixed-dt SEC] "
    "[--screenshot FILE] [--version] [--help]";

const char* const kVelmoraHelp =
    "Runs the Velmora game.\n"
    "\n"
    "  -w, --windowed     open a window instead of filling the screen\n"
    "  --rmprefs          save the user preferences (Prefs.json) and stop with status 1\n"
    "  --game-dir DIR     read the game's content as loose files from DIR instead of the packed archives\n"
    "  --headless         no visible window and no message boxes: SDL's offscreen video driver with OpenGL\n"
    "                     through EGL; messages go to standard error (see docs/headless.md)\n"
    "  --frames N         stop normally after N frames\n"
    "  --fixed-dt SEC     give every frame this time step and never sleep, for repeatable runs\n"
    "  --screenshot FILE  write the last frame's window as a PNG (needs --frames)\n"
    "  --version          print the version\n"
    "  --help             print this help\n"
    "\n"
    "Preferences, the log (Log.txt) and saved state live in the per-user folder\n"
    "$XDG_DATA_HOME/Hollow Lantern/Velmora/ (by default ~/.local/share/...).\n"
    "\n"
    "With the debug console on (\"debugConsole\" in Prefs.json, debug builds), the backquote key (`)\n"
    "opens the console for typing and closes it again (see docs/fonts.md).\n"
    "\n"
    "The game scene that runs the scripts is not built yet: after start-up the window shows the game\n"
    "screen in its letterbox, filled with the background colour (\"debugBackgroundColor\", default black).\n"
    "\n"
    "Exit status: 0 after a normal quit; 1 when start-up fails, after --rmprefs, or after a fatal error;\n"
    "2 for a bad command line.\n";

namespace {

std::optional<int32_t> frameCount(const char* text)
{
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < 1 || value > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(value);
}

std::optional<float> seconds(const char* text)
{
    char* end = nullptr;
    errno = 0;
    const float value = std::strtof(text, &end);
    if (errno != 0 || end == text || *end != '\0' || !(value > 0))
        return std::nullopt;
    return value;
}

GGRunOptions usageError(GGRunOptions options, std::string problem)
{
    options.action = GGOptionsAction::UsageError;
    options.problem = std::move(problem);
    return options;
}

} // namespace

GGRunOptions parseRunOptions(int argc, char** argv)
{
    GGRunOptions options;
    if (argc > 0)
        options.gameArguments.push_back(argv[0]);
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (argument == "--help") {
            options.action = GGOptionsAction::Help;
            return options;
        }
        if (argument == "--version") {
            options.action = GGOptionsAction::Version;
            return options;
        }
        if (argument == "--headless") {
            options.mode.headless = true;
        } else if (argument == "--game-dir") {
            if (!value || !value[0])
                return usageError(std::move(options), "--game-dir needs a folder");
            options.gameDirectory = value;
            ++i;
        } else if (argument == "--frames") {
            const std::optional<int32_t> count = value ? frameCount(value) : std::nullopt;
            if (!count)
                return usageError(std::move(options), "--frames needs a whole number of at least 1");
            options.mode.frameLimit = count;
            ++i;
        } else if (argument == "--fixed-dt") {
            const std::optional<float> dt = value ? seconds(value) : std::nullopt;
            if (!dt)
                return usageError(std::move(options), "--fixed-dt needs a number of seconds above 0");
            options.mode.fixedDt = dt;
            ++i;
        } else if (argument == "--screenshot") {
            if (!value || !value[0])
                return usageError(std::move(options), "--screenshot needs a file name");
            options.mode.screenshotPath = value;
            ++i;
        } else {
            options.gameArguments.push_back(argv[i]);
        }
    }
    // Without a known last frame there is no frame to take.
    if (!options.mode.screenshotPath.empty() && !options.mode.frameLimit)
        return usageError(std::move(options), "--screenshot needs --frames");
    return options;
}
