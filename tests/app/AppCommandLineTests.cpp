// The command line: the runtime's options taken out before the game starts
// (values checked, everything else handed on in order), and the game's own
// arguments as startGame reads them: "-w" beats "windowFullscreen", and
// "--rmprefs" saves the preferences and ends the process with status 1.
#include "AppTestApp.h"

#include "app/GameAppOptions.h"
#include "core/GGArray.h"
#include "core/GGDictionary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <utility>

namespace {

// One command line given without the program name: the action and problem text expected (empty
// when none), and the arguments expected after the program name, which are checked only for Run.
struct OptionsCase {
    const char* name;
    std::vector<const char*> arguments;
    GGOptionsAction action;
    const char* problem;
    std::vector<std::string> handedOn;
};

// Runtime options are removed and everything else is handed on in order. "--help" wins even after
// other options and an unknown one. Once "--natives" is seen, "--frames 0" is not rejected. A
// screenshot needs no frame count, and "--load" accepts 0 and 99 but not 100 or -1.
const OptionsCase kOptionsCases[] = {
    {"GameArgumentsPassInOrder",
     {"-w", "--rmprefs", "extra"},
     GGOptionsAction::Run,
     "",
     {"-w", "--rmprefs", "extra"}},
    {"RuntimeOptionsAreTakenOut",
     {"--headless", "-w", "--frames", "5", "--fixed-dt", "0.016", "--game-dir", "content", "--screenshot",
      "a.png"},
     GGOptionsAction::Run,
     "",
     {"-w"}},
    {"HelpWinsWherever", {"--frames", "3", "--help", "--bogus"}, GGOptionsAction::Help, "", {}},
    {"Version", {"--version"}, GGOptionsAction::Version, "", {}},
    {"NativesStopsTheParse", {"--headless", "--natives", "--frames", "0"}, GGOptionsAction::Natives, "", {}},
    {"FramesNeedsACount",
     {"--frames"},
     GGOptionsAction::UsageError,
     "--frames needs a whole number of at least 1",
     {}},
    {"FramesRefusesZero",
     {"--frames", "0"},
     GGOptionsAction::UsageError,
     "--frames needs a whole number of at least 1",
     {}},
    {"FramesRefusesTrailingText",
     {"--frames", "5x"},
     GGOptionsAction::UsageError,
     "--frames needs a whole number of at least 1",
     {}},
    {"FixedDtRefusesZero",
     {"--fixed-dt", "0"},
     GGOptionsAction::UsageError,
     "--fixed-dt needs a number of seconds above 0",
     {}},
    {"FixedDtRefusesText",
     {"--fixed-dt", "fast"},
     GGOptionsAction::UsageError,
     "--fixed-dt needs a number of seconds above 0",
     {}},
    {"GameDirNeedsAFolder", {"--game-dir"}, GGOptionsAction::UsageError, "--game-dir needs a folder", {}},
    {"ScreenshotNeedsAName",
     {"--frames", "1", "--screenshot", ""},
     GGOptionsAction::UsageError,
     "--screenshot needs a file name",
     {}},
    {"RandomInputNeedsSeconds",
     {"--random-input", "0"},
     GGOptionsAction::UsageError,
     "--random-input needs a number of seconds above 0",
     {}},
    {"RandomInputExcludesAReplay",
     {"--input", "a.json", "--random-input", "10"},
     GGOptionsAction::UsageError,
     "--random-input and --input cannot be used together",
     {}},
    {"RandomInputEndsAScreenshotRun",
     {"--random-input", "10", "--screenshot", "a.png", "-w"},
     GGOptionsAction::Run,
     "",
     {"-w"}},
    {"ScreenshotWithoutAFrameCountIsTakenAtTheQuit", {"--screenshot", "a.png"}, GGOptionsAction::Run, "", {}},
    {"LoadTakesTheFirstSlot", {"--load", "0", "-w"}, GGOptionsAction::Run, "", {"-w"}},
    {"LoadTakesTheLastSlot", {"--load", "99"}, GGOptionsAction::Run, "", {}},
    {"LoadRefusesOnePastTheLastSlot",
     {"--load", "100"},
     GGOptionsAction::UsageError,
     "--load needs a slot from 0 to 99",
     {}},
    {"LoadRefusesANegativeSlot",
     {"--load", "-1"},
     GGOptionsAction::UsageError,
     "--load needs a slot from 0 to 99",
     {}},
    {"LoadRefusesText", {"--load", "x"}, GGOptionsAction::UsageError, "--load needs a slot from 0 to 99", {}},
    {"LoadNeedsASlot", {"--load"}, GGOptionsAction::UsageError, "--load needs a slot from 0 to 99", {}},
    {"CheckSavesNeedsAFolder",
     {"--check-saves"},
     GGOptionsAction::UsageError,
     "--check-saves needs a folder",
     {}},
    {"CheckSavesRefusesAnEmptyFolderName",
     {"--check-saves", ""},
     GGOptionsAction::UsageError,
     "--check-saves needs a folder",
     {}},
    {"CheckSavesIsTakenOut", {"--check-saves", "old", "extra"}, GGOptionsAction::Run, "", {"extra"}},
};

class ParseRunOptions : public testing::TestWithParam<OptionsCase> {};

TEST_P(ParseRunOptions, TakesTheRuntimesOptionsAndHandsOnTheRest)
{
    const OptionsCase& c = GetParam();
    // The program name goes first because the parser reads arguments after argv[0]. The casts only
    // meet the parser's char** signature.
    std::vector<char*> argv{const_cast<char*>("velmora")};
    for (const char* argument : c.arguments)
        argv.push_back(const_cast<char*>(argument));
    const GGRunOptions options = parseRunOptions(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(options.action, c.action);
    EXPECT_EQ(options.problem, c.problem);
    if (c.action != GGOptionsAction::Run)
        return;
    // The program name is always handed on as the game's first argument.
    ASSERT_FALSE(options.gameArguments.empty());
    EXPECT_STREQ(options.gameArguments[0], "velmora");
    const std::vector<std::string> handedOn(options.gameArguments.begin() + 1, options.gameArguments.end());
    EXPECT_EQ(handedOn, c.handedOn);
}

// Each row reports under its own name, so names must be unique and valid test identifiers.
INSTANTIATE_TEST_SUITE_P(CommandLines, ParseRunOptions, testing::ValuesIn(kOptionsCases),
                         [](const testing::TestParamInfo<OptionsCase>& info) { return info.param.name; });

TEST(ParseRunOptions, ReadsEveryValueIntoTheRunMode)
{
    const char* argv[] = {"velmora",    "--headless",      "--frames",     "5",      "--fixed-dt", "0.016",
                          "--game-dir", "content/minimal", "--screenshot", "out.png"};
    const GGRunOptions options = parseRunOptions(10, const_cast<char**>(argv));
    EXPECT_TRUE(options.mode.headless);
    EXPECT_EQ(options.mode.frameLimit, 5);
    EXPECT_EQ(options.mode.fixedDt, 0.016f);
    EXPECT_EQ(options.mode.screenshotPath, "out.png");
    EXPECT_EQ(options.gameDirectory, "content/minimal");
    EXPECT_FALSE(options.mode.randomInputFrames);
    const char* soak[] = {"velmora", "--random-input", "3600", "--seed", "9", "--fixed-dt", "0.016"};
    const GGRunOptions soakOptions = parseRunOptions(7, const_cast<char**>(soak));
    // 3600 seconds of 0.016 s frames: 3600 / 0.016 = 225000.
    EXPECT_EQ(soakOptions.mode.randomInputFrames, 225000) << "an hour of 0.016 s frames";
    EXPECT_EQ(soakOptions.mode.seed, 9u);
    // Without a fixed step, frames of a 60 Hz display; never less than one.
    for (const auto& [length, frames] :
         {std::pair{"50", 3000}, std::pair{"9.6", 576}, std::pair{"0.001", 1}}) {
        const char* line[] = {"velmora", "--random-input", length};
        EXPECT_EQ(parseRunOptions(3, const_cast<char**>(line)).mode.randomInputFrames, frames) << length;
    }
}

TEST(ParseRunOptions, ReadsTheSaveOptionsIntoTheRunMode)
{
    // Slots 0, 7 and 99 come back as given. With no "--load" the slot stays empty.
    for (const auto& [text, slot] : {std::pair{"0", 0}, std::pair{"7", 7}, std::pair{"99", 99}}) {
        const char* line[] = {"velmora", "--load", text};
        EXPECT_EQ(parseRunOptions(3, const_cast<char**>(line)).mode.loadSlot, slot) << text;
    }
    const char* plain[] = {"velmora", "-w"};
    const GGRunOptions none = parseRunOptions(2, const_cast<char**>(plain));
    EXPECT_FALSE(none.mode.loadSlot);
    EXPECT_TRUE(none.mode.checkSavesFolder.empty());
    // Checking saves restores each one without a window.
    const char* check[] = {"velmora", "--check-saves", "ci/old-saves"};
    const GGRunOptions checking = parseRunOptions(3, const_cast<char**>(check));
    EXPECT_EQ(checking.mode.checkSavesFolder, "ci/old-saves");
    // "--check-saves" turns on headless even without "--headless".
    EXPECT_TRUE(checking.mode.headless);
}

TEST(ParseRunOptions, ReadsHowARunMayEnd)
{
    const char* plain[] = {"velmora", "--headless"};
    const GGRunOptions none = parseRunOptions(2, const_cast<char**>(plain));
    EXPECT_FALSE(none.mode.keepGoing);
    EXPECT_FALSE(none.mode.expectQuit);
    // "--expect-quit" and "--keep-going" are taken out wherever they stand, so "-w" is the second
    // game argument, after the program name.
    const char* line[] = {"velmora", "--expect-quit", "-w", "--keep-going"};
    const GGRunOptions options = parseRunOptions(4, const_cast<char**>(line));
    EXPECT_TRUE(options.mode.keepGoing);
    EXPECT_TRUE(options.mode.expectQuit);
    ASSERT_EQ(options.gameArguments.size(), 2u);
    EXPECT_STREQ(options.gameArguments[1], "-w");
}

// Builds the dictionary startGame reads: its "args" entry holds the game arguments as strings.
GGDictionary* argumentsOf(std::initializer_list<const char*> arguments)
{
    GGArray* list = array();
    for (const char* argument : arguments)
        list->append(stringWithText(argument));
    GGDictionary* result = dictionary();
    result->setObject("args", list);
    return result;
}

// The preferences text written before the start (lines of "key: value" ended by CRLF), the game
// arguments, and the window flags expected.
struct WindowCase {
    const char* name;
    const char* prefs;
    std::initializer_list<const char*> arguments;
    uint32_t flags;
};

// By default the window is resizable and fullscreen. "-w" or "--windowed" drops fullscreen even
// when the preference asks for it, other arguments change nothing, and "windowResizeable: 0" drops
// resizable.
const WindowCase kWindowCases[] = {
    {"DefaultsFillTheScreenResizable", "", {}, kWindowResizable | kWindowFullscreen},
    {"ShortFlagBeatsFullscreenPreference", "windowFullscreen: 1\r\n", {"-w"}, kWindowResizable},
    {"LongFlagBeatsFullscreenPreference", "windowFullscreen: 1\r\n", {"--windowed"}, kWindowResizable},
    {"OtherArgumentsAreIgnored", "", {"-x", "windowed"}, kWindowResizable | kWindowFullscreen},
    {"PreferenceAloneGivesAWindow", "windowFullscreen: 0\r\n", {}, kWindowResizable},
    {"FixedSizeWindow", "windowResizeable: 0\r\nwindowFullscreen: 0\r\n", {}, 0},
};

class StartGameWindow : public AppTest, public testing::WithParamInterface<WindowCase> {};

TEST_P(StartGameWindow, AsksForTheWindowThePreferencesAndArgumentsChoose)
{
    const WindowCase& c = GetParam();
    writePrefs(c.prefs);
    RecordingApp app;
    // Each case expects startGame to return false with the window still requested, so the flags
    // can be checked.
    EXPECT_FALSE(app.startGame(argumentsOf(c.arguments)));
    ASSERT_TRUE(app.windowRequested);
    EXPECT_EQ(app.windowFlags, c.flags);
}

INSTANTIATE_TEST_SUITE_P(Preferences, StartGameWindow, testing::ValuesIn(kWindowCases),
                         [](const testing::TestParamInfo<WindowCase>& info) { return info.param.name; });

using StartGame = AppTest;

// A headless run asks for a resizable window only, although fullscreen is the default otherwise.
TEST_F(StartGame, HeadlessRunNeverAsksForFullscreen)
{
    RecordingApp app;
    app.setRunMode({.headless = true});
    EXPECT_FALSE(app.startGame(nullptr));
    EXPECT_EQ(app.windowFlags, kWindowResizable);
}

TEST_F(StartGame, WindowIsTheEmulatedScreen)
{
    writePrefs("emulateScreen: ipad\r\n");
    RecordingApp app;
    EXPECT_FALSE(app.startGame(nullptr));
    // "emulateScreen: ipad" gives 1280 x 960 for both the logical screen and the window.
    EXPECT_EQ(app.screenSize, (GGPoint{1280, 960}));
    EXPECT_EQ(app.windowSize, (GGPoint{1280, 960}));
}

TEST_F(StartGame, RecordsTheBootTimeBeforeTheWindow)
{
    RecordingApp app;
    EXPECT_FALSE(app.startGame(nullptr));
    // "booted: " is in Prefs.json even though startGame returned false.
    EXPECT_NE(fileBytes(dataFile("Prefs.json")).find("booted: "), std::string::npos);
}

TEST_F(StartGame, RemovePrefsWritesThePreferencesAndEndsWithStatusOne)
{
    RecordingApp app;
    // EXPECT_EXIT runs startGame in a child process that must end with status 1. The check that
    // follows sees the child's write to Prefs.json, so the preferences reached the file before the
    // exit.
    EXPECT_EXIT(app.startGame(argumentsOf({"-w", "--rmprefs"})), testing::ExitedWithCode(1), "");
    EXPECT_NE(fileBytes(dataFile("Prefs.json")).find("booted: "), std::string::npos);
}

} // namespace
