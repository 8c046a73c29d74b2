// Parsing of the runtime's options, each with the value it needs checked
// before anything starts.
#include "app/GameAppOptions.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

const char* const kVelmoraUsage =
    "usage: velmora [-w|--windowed] [--rmprefs] [--game-dir DIR] [--headless] [--frames N] [--fixed-dt SEC] "
    "[--screenshot FILE] [--screenshot-at FRAME:FILE]... [--input FILE] [--random-input SECONDS] [--seed N] "
    "[--print-stdout] [--keep-going] [--expect-quit] [--load SLOT] [--check-saves DIR] "
    "[--version] "
    "[--natives] [--help]";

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
    "  --screenshot FILE  write the last frame's window as a PNG (the last frame of --frames or of the\n"
    "                     input; a run that ends by a quit shows the game as it quit)\n"
    "  --screenshot-at FRAME:FILE\n"
    "                     write the window as a PNG after frame FRAME is drawn; repeatable\n"
    "  --input FILE       replay the input events of FILE (a value file, text or JSON, with an \"events\"\n"
    "                     array); a malformed file stops the run before it starts (status 2)\n"
    "  --random-input SECONDS\n"
    "                     play SECONDS of game time (frames of --fixed-dt, else of 1/60 s) of random\n"
    "                     pointer, wheel and key input made from the seed, through the same dispatch as\n"
    "                     --input, mostly clicks on hotspots and buttons; a game that quits is started\n"
    "                     again; a report line every 3750 frames (soak runs)\n"
    "  --seed N           seed the random generator with N, also for randomseed()\n"
    "  --print-stdout     also write the scripts' print output, bare, to standard output\n"
    "  --keep-going       in a headless run, play on with the game halted after an error instead of\n"
    "                     ending the run with status 3\n"
    "  --expect-quit      the game must quit by itself: a run that ends because the input ran out or\n"
    "                     --frames was reached first ends with status 4\n"
    "  --load SLOT        restore the saved game of SLOT (0 to 99) right after the boot scripts\n"
    "  --check-saves DIR  restore every save file (*.sav) of DIR against this game, one after the other,\n"
    "                     and print FILE<TAB>ok or FILE<TAB>broken: REASON for each; status 1 when any is\n"
    "                     broken (see docs/saves.md)\n"
    "  --version          print the version\n"
    "  --natives          list every native function the game registers, in registration order, one a\n"
    "                     line: NAME<TAB>MIN<TAB>MAX<TAB>USAGE (USAGE \"-\" when it has none); no window\n"
    "                     opens and no script runs (docs/script-api.md is made from it)\n"
    "  --help             print this help\n"
    "\n"
    "Preferences, the log (Log.txt) and saved state live in the per-user folder\n"
    "$XDG_DATA_HOME/Hollow Lantern/Velmora/ (by default ~/.local/share/...).\n"
    "\n"
    "With the debug console on (\"debugConsole\" in Prefs.json, debug builds), the backquote key (`)\n"
    "opens the console for typing and closes it again (see docs/fonts.md).\n"
    "\n"
    "The game boots Scripts/Boot.mossy (loose files) or Velmora.moss (archives) and starts its _main; the\n"
    "room is drawn over the background colour (\"debugBackgroundColor\", default black). With --fixed-dt,\n"
    "--seed and --input a run repeats exactly: same log lines, same pixels (see docs/headless.md).\n"
    "\n"
    "Exit status: 0 after a normal quit or end; 1 when start-up fails, after --rmprefs, or after a fatal\n"
    "error; 2 for a bad command line; 3 when an error halted the game in a headless run; 4 with\n"
    "--expect-quit when the run ended before the game quit.\n";

namespace {

// Accepts one base-10 whole number from 1 to the int32 maximum with nothing after it: "12" gives
// 12, while "0", "-5", "12x", "" and "99999999999" give nothing.
std::optional<int32_t> frameCount(const char* text)
{
    char* end = nullptr;
    // errno is cleared first because strtol reports overflow only by setting it.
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
    // !(value > 0) rejects zero, negatives and NaN together, since any comparison with NaN is
    // false.
    if (errno != 0 || end == text || *end != '\0' || !(value > 0))
        return std::nullopt;
    return value;
}

// The frames that play LENGTH seconds of game time: of the fixed step, or
// of a 60 Hz display's when the step follows the clock. At least one.
int32_t framesLasting(float length, std::optional<float> fixedDt)
{
    // Example: 10 seconds at the default 1/60 step rounds to 600 frames, and 10 seconds at a fixed
    // step of 0.5 gives 20; 0.001 seconds rounds to 0 and is clamped up to 1.
    const double frames = std::round(static_cast<double>(length) / fixedDt.value_or(1.0f / 60));
    return static_cast<int32_t>(
        std::clamp(frames, 1.0, static_cast<double>(std::numeric_limits<int32_t>::max())));
}

std::optional<uint32_t> seedNumber(const char* text)
{
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 10);
    // strtoull turns a leading minus into a wrapped large value, so a "-" first is refused
    // outright, as is anything above 32 bits: "4294967295" passes and "4294967296" fails.
    if (errno != 0 || end == text || *end != '\0' || text[0] == '-' || value > 0xFFFFFFFFull)
        return std::nullopt;
    return static_cast<uint32_t>(value);
}

std::optional<GGScreenshotRequest> screenshotRequest(const char* text)
{
    const char* colon = std::strchr(text, ':');
    // The colon must have a file name after it: "30:shot.png" gives frame 30 and "shot.png", while
    // "30:" or "shot.png" fail; only the first colon splits, so the file name may hold colons of
    // its own.
    if (!colon || !colon[1])
        return std::nullopt;
    const std::string frame(text, colon);
    const std::optional<int32_t> number = frameCount(frame.c_str());
    if (!number)
        return std::nullopt;
    return GGScreenshotRequest{*number, colon + 1};
}

// Keeps whatever was parsed so far and marks it a usage error with the message.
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
    // Turned into frames once the whole line is read: the step may come later.
    std::optional<float> randomSeconds;
    // Argument 0 leads the game's list, so the game sees a conventional argument list.
    if (argc > 0)
        options.gameArguments.push_back(argv[0]);
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // The following argument, or null at the end; options that take a value step i past it
        // once it has been checked.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        // --help, --version and --natives end parsing at once, so later arguments, even bad ones,
        // are never checked and the first of the three wins.
        if (argument == "--help") {
            options.action = GGOptionsAction::Help;
            return options;
        }
        if (argument == "--version") {
            options.action = GGOptionsAction::Version;
            return options;
        }
        if (argument == "--natives") {
            options.action = GGOptionsAction::Natives;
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
        } else if (argument == "--screenshot-at") {
            const std::optional<GGScreenshotRequest> request =
                value ? screenshotRequest(value) : std::nullopt;
            if (!request)
                return usageError(std::move(options),
                                  "--screenshot-at needs FRAME:FILE with a frame of at least 1");
            // Every --screenshot-at adds a request, while a repeated option of any other kind
            // replaces the earlier value.
            options.mode.screenshotsAt.push_back(*request);
            ++i;
        } else if (argument == "--input") {
            if (!value || !value[0])
                return usageError(std::move(options), "--input needs a file name");
            options.mode.inputPath = value;
            ++i;
        } else if (argument == "--random-input") {
            // Only the seconds are kept here; they become frames after the loop.
            randomSeconds = value ? seconds(value) : std::nullopt;
            if (!randomSeconds)
                return usageError(std::move(options), "--random-input needs a number of seconds above 0");
            ++i;
        } else if (argument == "--seed") {
            const std::optional<uint32_t> seed = value ? seedNumber(value) : std::nullopt;
            if (!seed)
                return usageError(std::move(options), "--seed needs a whole number from 0 to 4294967295");
            options.mode.seed = seed;
            ++i;
        } else if (argument == "--load") {
            // Digits only, which shuts out the signs and leading spaces seedNumber would let
            // through: "07" gives slot 7 and "100" fails the limit of 99.
            const bool digits = value && value[0] && std::strspn(value, "0123456789") == std::strlen(value);
            const std::optional<uint32_t> slot = digits ? seedNumber(value) : std::nullopt;
            if (!slot || *slot > 99)
                return usageError(std::move(options), "--load needs a slot from 0 to 99");
            options.mode.loadSlot = static_cast<int32_t>(*slot);
            ++i;
        } else if (argument == "--check-saves") {
            if (!value || !value[0])
                return usageError(std::move(options), "--check-saves needs a folder");
            options.mode.checkSavesFolder = value;
            // Checking saves always makes the run headless.
            options.mode.headless = true;
            ++i;
        } else if (argument == "--print-stdout") {
            options.mode.printStdout = true;
        } else if (argument == "--keep-going") {
            options.mode.keepGoing = true;
        } else if (argument == "--expect-quit") {
            options.mode.expectQuit = true;
        } else if (argument == "--screenshot") {
            if (!value || !value[0])
                return usageError(std::move(options), "--screenshot needs a file name");
            options.mode.screenshotPath = value;
            ++i;
        } else {
            // Everything that is not a runtime option, including -w, --windowed and --rmprefs,
            // goes on to the game in its original order.
            options.gameArguments.push_back(argv[i]);
        }
    }
    // Converted after the loop so a --fixed-dt given after --random-input still sets the step.
    if (randomSeconds)
        options.mode.randomInputFrames = framesLasting(*randomSeconds, options.mode.fixedDt);
    // Checked once both are known, whatever order they came in.
    if (options.mode.randomInputFrames && !options.mode.inputPath.empty())
        return usageError(std::move(options), "--random-input and --input cannot be used together");
    return options;
}
