// The settings object and the preferences read at the moment of use: the
// defaults, the key each value comes from, the retail switch, the clamps and
// forced values, and the composite reads (screen names, content source,
// window placement, graphics, script and sound keys). Every test works on a
// scratch data directory.
#include "app/GGSettings.h"
#include "app/GGSettingsPrefs.h"
#include "core/GGArray.h"
#include "core/GGBuildSettings.h"
#include "core/GGEnvelope.h"
#include "core/GGPaths.h"
#include "core/GGString.h"
#include "core/GGUserPrefs.h"
#include "core/ScratchDataDirectory.h"
#include "script/MossyOptimizer.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace {

// Each test gets its own data directory and freshly loaded stores.
class ScratchPrefs : public testing::Test {
  protected:
    // An ASSERT in SetUp stops the test before its body when the scratch directory could not be
    // made.
    void SetUp() override { ASSERT_TRUE(m_data.made()); }

    // Replaces "Prefs.json"; the next read loads it.
    void writePrefs(std::string_view text) const
    {
        // Writes the file into this test's own directory.
        m_data.folder().put("Prefs.json", text);
        // Drops the loaded stores so the next read parses the new file instead of returning cached
        // values.
        discardPrefs();
    }

    // Gives each test its own data directory, so one test's file never leaks into another.
    ScratchDataDirectory m_data;
};

using LoadSettings = ScratchPrefs;

// Loads in place and hands back the same object, so a case's field reader can be applied in a
// single expression.
Settings* loaded(Settings& settings)
{
    loadSettings(settings);
    return &settings;
}

// No file is written, so every field below shows what loadSettings leaves when no key is present.
TEST_F(LoadSettings, WithoutPreferencesEveryFieldTakesItsDefault)
{
    Settings settings;
    loadSettings(settings);

    EXPECT_STREQ(settings.className(), "Settings");
    EXPECT_EQ(settings.debugLevel, 0);
    EXPECT_EQ(settings.consoleLevel, 0);
    EXPECT_FALSE(settings.verboseAnimation);
    EXPECT_FALSE(settings.walkboxesDisabled);
    EXPECT_FALSE(settings.holdSayline);
    EXPECT_EQ(settings.hideCursor, 0);
    // A null editor command means no command text was read.
    EXPECT_EQ(settings.editorCommand.get(), nullptr);
    EXPECT_FALSE(settings.systemCursor);
    EXPECT_FALSE(settings.retail);
    EXPECT_FALSE(settings.runNoFocus);
    EXPECT_FALSE(settings.rightClickSkipsDialog);
    EXPECT_TRUE(settings.controllersAllowed);
    EXPECT_EQ(settings.touchMovedSlop, 15);
    EXPECT_FLOAT_EQ(settings.fastWalkSpeed, 2.0f);
    EXPECT_FALSE(settings.soundAtActor);
    EXPECT_FLOAT_EQ(settings.facingDelay, 0.1f);
    EXPECT_FLOAT_EQ(settings.cameraRate, 4.0f);
    EXPECT_FLOAT_EQ(settings.sayLineBaseTime, 1.5f);
    EXPECT_FLOAT_EQ(settings.sayLineCharTime, 0.04f);
    EXPECT_FLOAT_EQ(settings.sayLineMinTime, 0.5f);
    EXPECT_FLOAT_EQ(settings.sayLineSpeed, 1.0f);
    EXPECT_FLOAT_EQ(settings.doubleClickTime, 0.25f);
}

// One field after loading a preferences file.
struct FieldCase {
    const char* name;
    const char* prefs;
    // Each reader widens its field to double, so bool, integer and float fields share one
    // comparison, with true reading as 1.
    std::function<double(const Settings&)> field;
    double expected;
};

std::string caseName(const testing::TestParamInfo<FieldCase>& info) { return info.param.name; }

class LoadSettingsField : public ScratchPrefs, public testing::WithParamInterface<FieldCase> {};

// Writes the case's file, loads fresh settings and compares the one field.
TEST_P(LoadSettingsField, ReadsTheExpectedValue)
{
    writePrefs(GetParam().prefs);
    Settings settings;
    // The file text is streamed so a failure shows which input produced it.
    EXPECT_DOUBLE_EQ(GetParam().field(*loaded(settings)), GetParam().expected) << GetParam().prefs;
}

// Each key reaches its own field; values differ from the defaults.
const FieldCase kKeyReads[] = {
    {"Debug", "debug: 3", [](const Settings& s) { return s.debugLevel; }, 3},
    {"DebugConsole", "debug: 1\ndebugConsole: 2", [](const Settings& s) { return s.consoleLevel; }, 2},
    {"VerboseAnimation", "debugVerboseAnimation: true", [](const Settings& s) { return s.verboseAnimation; },
     1},
    {"DisableWalkboxes", "debugDisableWalkboxes: 1", [](const Settings& s) { return s.walkboxesDisabled; },
     1},
    {"HoldSayline", "debugHoldSayline: yes", [](const Settings& s) { return s.holdSayline; }, 1},
    {"HideCursor", "debugHideCursor: 2", [](const Settings& s) { return s.hideCursor; }, 2},
    {"SystemCursor", "systemCursor: 1", [](const Settings& s) { return s.systemCursor; }, 1},
    {"DisableController", "disableController: true", [](const Settings& s) { return s.controllersAllowed; },
     0},
    {"TouchMovedSlop", "touchMovedSlop: 40", [](const Settings& s) { return s.touchMovedSlop; }, 40},
    {"FastWalkSpeed", "fastWalkSpeed: 2.5", [](const Settings& s) { return s.fastWalkSpeed; }, 2.5},
    {"SoundAtActor", "soundAtActor: true", [](const Settings& s) { return s.soundAtActor; }, 1},
    {"RightClickSkipsDialog", "rightClickSkipsDialog: 1",
     [](const Settings& s) { return s.rightClickSkipsDialog; }, 1},
    {"RunNoFocus", "runNoFocus: 1", [](const Settings& s) { return s.runNoFocus; }, 1},
    {"Retail", "retail: true", [](const Settings& s) { return s.retail; }, 1},
    {"DoubleClickTime", "doubleClickTime: 0.5", [](const Settings& s) { return s.doubleClickTime; }, 0.5},
    {"SayLineBaseTime", "sayLineBaseTime: 2", [](const Settings& s) { return s.sayLineBaseTime; }, 2},
    {"SayLineCharTime", "sayLineCharTime: 0.125", [](const Settings& s) { return s.sayLineCharTime; }, 0.125},
    {"SayLineMinTime", "sayLineMinTime: 0.75", [](const Settings& s) { return s.sayLineMinTime; }, 0.75},
    {"SayLineSpeed", "sayLineSpeed: 1.25", [](const Settings& s) { return s.sayLineSpeed; }, 1.25},
};
// In these key reads, "DebugConsole" also sets debug to 1, because the console level stays 0
// without debug. "DisableController: true" reads back as controllersAllowed 0, the opposite sense.
// "yes" counts as true for debugHoldSayline.
INSTANTIATE_TEST_SUITE_P(KeyReads, LoadSettingsField, testing::ValuesIn(kKeyReads), caseName);

// Clamps, forced values, the cursor rules and the retail switch.
const FieldCase kRules[] = {
    {"FastWalkAboveThreeBecomesThree", "fastWalkSpeed: 7", [](const Settings& s) { return s.fastWalkSpeed; },
     3},
    {"FastWalkOfThreeStays", "fastWalkSpeed: 3", [](const Settings& s) { return s.fastWalkSpeed; }, 3},
    {"FastWalkBelowZeroBecomesZero", "fastWalkSpeed: -1", [](const Settings& s) { return s.fastWalkSpeed; },
     0},
    {"FastWalkOfZeroStays", "fastWalkSpeed: 0", [](const Settings& s) { return s.fastWalkSpeed; }, 0},
    {"ConsoleWithoutDebugIsOff", "debug: 0\ndebugConsole: 1",
     [](const Settings& s) { return s.consoleLevel; }, 0},
    {"ConsoleWithDebugIsOn", "debug: 1\ndebugConsole: 1", [](const Settings& s) { return s.consoleLevel; },
     1},
    {"HalfSystemCursorCountsAsOn", "systemCursor: 0.5", [](const Settings& s) { return s.systemCursor; }, 1},
    {"ZeroSystemCursorIsOff", "systemCursor: 0", [](const Settings& s) { return s.systemCursor; }, 0},
    {"HiddenCursorTurnsSystemCursorOn", "debugHideCursor: 2",
     [](const Settings& s) { return s.systemCursor; }, 1},
    {"RetailKeepsTouchSlopAtZero", "retail: 1\ntouchMovedSlop: 40",
     [](const Settings& s) { return s.touchMovedSlop; }, 0},
    {"RetailStillReadsDoubleClickTime", "retail: 1\ndoubleClickTime: 0.5",
     [](const Settings& s) { return s.doubleClickTime; }, 0.5},
    {"RetailStillReadsSayLineSpeed", "retail: 1\nsayLineSpeed: 2",
     [](const Settings& s) { return s.sayLineSpeed; }, 2},
    {"RetailKeepsFacingDelay", "retail: 1", [](const Settings& s) { return s.facingDelay; }, 0.1f},
    {"RetailKeepsCameraRate", "retail: 1", [](const Settings& s) { return s.cameraRate; }, 4},
    {"FacingDelayIgnoresPreferences", "facingDelay: 1", [](const Settings& s) { return s.facingDelay; },
     0.1f},
};
// fastWalkSpeed is clamped to 0..3, with 7 giving 3 and -1 giving 0. Any nonzero systemCursor,
// even 0.5, is on, and debugHideCursor turns it on too. Retail forces touchMovedSlop to 0 but
// still reads doubleClickTime and sayLineSpeed. facingDelay stays 0.1 whatever the file says.
// Those expectations are written 0.1f, so they match the float field after it is widened to
// double.
INSTANTIATE_TEST_SUITE_P(Rules, LoadSettingsField, testing::ValuesIn(kRules), caseName);

TEST_F(LoadSettings, RetailLeavesEveryDebugSwitchAtZero)
{
    // Retail is set together with every debug switch and the other switches it overrides, so each
    // expectation below shows retail winning over the file.
    writePrefs("retail: true\n"
               "debug: 2\ndebugConsole: 2\ndebugVerboseAnimation: 1\ndebugDisableWalkboxes: 1\n"
               "debugEditor: \"edit %s\"\nsystemCursor: 1\ndebugHoldSayline: 1\ndebugHideCursor: 1\n"
               "disableController: false\ntouchMovedSlop: 40\nfastWalkSpeed: 1\nsoundAtActor: 1\n"
               "rightClickSkipsDialog: 1\nrunNoFocus: 1\n");
    Settings settings;
    loadSettings(settings);

    EXPECT_TRUE(settings.retail);
    EXPECT_EQ(settings.debugLevel, 0);
    EXPECT_EQ(settings.consoleLevel, 0);
    EXPECT_FALSE(settings.verboseAnimation);
    EXPECT_FALSE(settings.walkboxesDisabled);
    EXPECT_EQ(settings.editorCommand.get(), nullptr);
    EXPECT_FALSE(settings.systemCursor);
    EXPECT_FALSE(settings.holdSayline);
    EXPECT_EQ(settings.hideCursor, 0);
    // disableController is false in the file, yet controllers end up disallowed.
    EXPECT_FALSE(settings.controllersAllowed) << "retail allows no controllers even when the file does";
    EXPECT_EQ(settings.touchMovedSlop, 0);
    // The file asks for 1, but the fast walk speed reads 0 under retail.
    EXPECT_EQ(settings.fastWalkSpeed, 0);
    EXPECT_FALSE(settings.soundAtActor);
    EXPECT_FALSE(settings.rightClickSkipsDialog);
    EXPECT_FALSE(settings.runNoFocus);
}

TEST_F(LoadSettings, KeepsTheEditorCommandText)
{
    writePrefs("debugEditor: \"edit +%d %s\"\n");
    Settings settings;
    loadSettings(settings);
    // Discards the store the text was read from before the text is checked.
    discardPrefs();

    ASSERT_NE(settings.editorCommand.get(), nullptr);
    // The command survives the discard, so the settings hold their own reference to the string.
    EXPECT_STREQ(settings.editorCommand->text(), "edit +%d %s") << "the text outlives the store it came from";
}

using Preferences = ScratchPrefs;

// A preference read at the moment of use: its default with no file, and the
// stored value once the file names it.
struct ScalarCase {
    const char* name;
    std::function<double()> read;
    double fallback;
    const char* prefs;
    double stored;
};

class ScalarPreference : public ScratchPrefs, public testing::WithParamInterface<ScalarCase> {};

TEST_P(ScalarPreference, ReadsItsDefaultThenTheStoredValue)
{
    // The fresh directory has no file yet, so the read returns its fallback.
    EXPECT_DOUBLE_EQ(GetParam().read(), GetParam().fallback) << "without a file";
    writePrefs(GetParam().prefs);
    EXPECT_DOUBLE_EQ(GetParam().read(), GetParam().stored) << GetParam().prefs;
}

double volume(GGVolumeCategory category) { return volumePreference(category); }

// Each case gives its default and one stored value. Some keys are spelled differently from their
// constants: kPrefSoundMaxChannels reads "FMODMaxChannels", kPrefSoundLiveUpdate reads
// "fmod_liveupdate" and kPrefMossyRefCounting reads "debugMossyRefCounting". Music volume defaults
// to 0.5 and the other volumes to 1. mossyOptimize defaults to every pass: "*" keeps them all, and
// "0js" yields jump threading and set local.
const ScalarCase kScalars[] = {
    {"CheckOSVersion", [] { return readPreference(kPrefCheckOSVersion); }, 1, "checkOSVersion: false", 0},
    {"DebugErrorsToClipboard", [] { return readPreference(kPrefDebugErrorsToClipboard); }, 0,
     "debugErrorsToClipboard: 1", 1},
    {"Diddle", [] { return readPreference(kPrefDiddle); }, 0, "diddle: 4711", 4711},
    {"DisableAudio", [] { return readPreference(kPrefDisableAudio); }, 0, "disableAudio: true", 1},
    {"FastQuit", [] { return readPreference(kPrefFastQuit); }, 0, "fastQuit: true", 1},
    {"FrameDelay", [] { return readPreference(kPrefFrameDelay); }, 10, "frameDelay: 0", 0},
    {"TextScreenScaling", [] { return readPreference(kPrefTextScreenScaling); }, 1, "textScreenScaling: 1.5",
     1.5},
    {"VideoDevice", [] { return readPreference(kPrefVideoDevice); }, 0, "videoDevice: 2", 2},
    {"WindowFullscreen", [] { return readPreference(kPrefWindowFullscreen); }, 1, "windowFullscreen: false",
     0},
    {"WindowMinimizeOnFocusLoss", [] { return readPreference(kPrefWindowMinimizeOnFocusLoss); }, 0,
     "windowMinimizeOnFocusLoss: true", 1},
    {"WindowResizeable", [] { return readPreference(kPrefWindowResizeable); }, 1, "windowResizeable: no", 0},
    {"DebugFontSize", [] { return readPreference(kPrefDebugFontSize); }, 20, "debugFontSize: 14", 14},
    {"MossyRefCounting", [] { return readPreference(kPrefMossyRefCounting); }, 0, "debugMossyRefCounting: 3",
     3},
    {"SoundMaxChannels", [] { return readPreference(kPrefSoundMaxChannels); }, 64, "FMODMaxChannels: 32", 32},
    {"SoundLiveUpdate", [] { return readPreference(kPrefSoundLiveUpdate); }, 0, "fmod_liveupdate: 1", 1},
    {"SoundLogLevel", [] { return readPreference(kPrefSoundLogLevel); }, 0, "soundLogLevel: 2", 2},
    {"VolumeMaster", [] { return volume(GGVolumeCategory::Master); }, 1, "volume_master: 0.25", 0.25},
    {"VolumeMusic", [] { return volume(GGVolumeCategory::Music); }, 0.5, "volume_music: 0.75", 0.75},
    {"VolumeEffects", [] { return volume(GGVolumeCategory::Effects); }, 1, "volume_effects: 0.125", 0.125},
    {"VolumeVoice", [] { return volume(GGVolumeCategory::Voice); }, 1, "volume_voice: 0", 0},
    {"MossyOptimizeAll", [] { return mossyOptimizationFlags(); }, Mossy::kAllOptimizations,
     "mossyOptimize: \"*\"", Mossy::kAllOptimizations},
    {"MossyOptimizeLetters", [] { return mossyOptimizationFlags(); }, Mossy::kAllOptimizations,
     "mossyOptimize: \"0js\"", Mossy::kJumpThreading | Mossy::kSetLocal},
    {"MossyOptimizeEmptyTurnsEveryPassOff", [] { return mossyOptimizationFlags(); }, Mossy::kAllOptimizations,
     "mossyOptimize: \"\"", 0},
};
INSTANTIATE_TEST_SUITE_P(Keys, ScalarPreference, testing::ValuesIn(kScalars),
                         [](const testing::TestParamInfo<ScalarCase>& info) {
                             return std::string(info.param.name);
                         });

// Storing writes into the loaded user store, which is read back under "volume_music" and
// "volume_voice" without a save. The categories never stored still read 1.
TEST_F(Preferences, VolumesAreStoredUnderTheirOwnKeys)
{
    storeVolumePreference(GGVolumeCategory::Music, 0.8f);
    storeVolumePreference(GGVolumeCategory::Voice, 0.3f);
    EXPECT_FLOAT_EQ(userPrefs()->getFloat("volume_music", 0), 0.8f);
    EXPECT_FLOAT_EQ(userPrefs()->getFloat("volume_voice", 0), 0.3f);
    EXPECT_FLOAT_EQ(volumePreference(GGVolumeCategory::Master), 1.0f);
    EXPECT_FLOAT_EQ(volumePreference(GGVolumeCategory::Effects), 1.0f);
}

struct ScreenCase {
    const char* name;
    const char* prefs;
    GGPoint size;
};

// Screen names match in any letter case, but only as a whole name: "iPads" and "4:3" fall back to
// 1280 x 720, as no setting does. "3:4" and "ipad" give 1280 x 960, and "IPHONEX/11" gives 2010 x
// 720.
TEST_F(Preferences, EmulatedScreenSizeFollowsTheNameInAnyCase)
{
    const ScreenCase cases[] = {
        {"no setting", "", {1280, 720}},
        {"16:9", "emulateScreen: \"16:9\"", {1280, 720}},
        {"3:4", "emulateScreen: \"3:4\"", {1280, 960}},
        {"iPad in lower case", "emulateScreen: \"ipad\"", {1280, 960}},
        {"iPhone6/7/8", "emulateScreen: \"iPhone6/7/8\"", {1280, 720}},
        {"iPhoneX/11 in upper case", "emulateScreen: \"IPHONEX/11\"", {2010, 720}},
        {"a longer name", "emulateScreen: \"iPads\"", {1280, 720}},
        {"an unknown name", "emulateScreen: \"4:3\"", {1280, 720}},
    };
    for (const ScreenCase& row : cases) {
        // Each row replaces the file and drops the cache, so earlier rows do not affect later
        // ones.
        writePrefs(row.prefs);
        EXPECT_EQ(emulatedScreenSize(), row.size) << row.name;
    }
}

struct ContentCase {
    const char* name;
    const char* prefs;
    int32_t debugLevel;
    const char* packFiles;
    const char* gameDevPath;
    int32_t logLevel;
};

// packFiles is never null and falls back to the name shown when unset. gameDevPath is returned
// only at debug level 1 and only when no packFiles key is given. packfileLogLevel reads 2 where
// the file sets it and 0 where it is unset.
TEST_F(Preferences, ContentComesFromArchivesUnlessADebugBuildNamesAFolder)
{
    const ContentCase cases[] = {
        {"player build", "gameDevPath: \"/dev/game\"", 0, "Velmora", nullptr, 0},
        {"debug build with a folder", "gameDevPath: \"/dev/game\"\npackfileLogLevel: 2", 1, "Velmora",
         "/dev/game", 2},
        {"debug build without a folder", "", 1, "Velmora", nullptr, 0},
        {"named archives win over the folder", "packFiles: \"Demo\"\ngameDevPath: \"/dev/game\"", 1, "Demo",
         nullptr, 0},
    };
    for (const ContentCase& row : cases) {
        writePrefs(row.prefs);
        Settings settings;
        // The debug level comes from the settings object, not from the file, so each row sets it
        // directly.
        settings.debugLevel = row.debugLevel;
        const GGContentPreferences content = contentPreferences(settings);

        ASSERT_NE(content.packFiles.get(), nullptr) << row.name;
        EXPECT_STREQ(content.packFiles->text(), row.packFiles) << row.name;
        if (row.gameDevPath) {
            ASSERT_NE(content.gameDevPath.get(), nullptr) << row.name;
            EXPECT_STREQ(content.gameDevPath->text(), row.gameDevPath) << row.name;
        } else {
            EXPECT_EQ(content.gameDevPath.get(), nullptr) << row.name;
        }
        EXPECT_EQ(content.packfileLogLevel, row.logLevel) << row.name;
    }
}

TEST_F(Preferences, WindowPlacementIsUnsetUntilStored)
{
    // No position is stored at first, so it reads as unset, and the size falls back to the default
    // passed in.
    EXPECT_EQ(windowPositionPreference(), std::nullopt);
    EXPECT_EQ(windowSizePreference({1280, 720}), (GGPoint{1280, 720}));

    writePrefs("windowPosition: (-1234567,-1234567)\nwindowSize: (800,450)\n");
    // The position key is present, but the value (-1234567,-1234567) still reads as unset.
    EXPECT_EQ(windowPositionPreference(), std::nullopt) << "the placeholder means not set";
    EXPECT_EQ(windowSizePreference({1280, 720}), (GGPoint{800, 450}));

    // A negative position is stored and saved. The store is then discarded, so the read-back comes
    // from the file written to disk.
    storeWindowPosition({-40, 25});
    userPrefs()->save(GGPrefsSave::IfChanged);
    discardPrefs();
    EXPECT_EQ(windowPositionPreference(), (GGPoint{-40, 25}));
}

// Without a file, vsync is on, the other graphics switches are 0 or off, and there is no renderer
// name. Each key is then shown reaching its own field.
TEST_F(Preferences, GraphicsStartUpKeys)
{
    const GGGraphicsSettings defaults = graphicsPreferences();
    EXPECT_EQ(defaults.debugRendering, 0);
    EXPECT_FALSE(defaults.softwareRendering);
    EXPECT_TRUE(defaults.vsync);
    EXPECT_EQ(defaults.debugTextureMinFilter, 0);
    EXPECT_EQ(defaults.debugTextureMagFilter, 0);
    EXPECT_EQ(rendererPreference(), nullptr);

    writePrefs("debugRendering: 2\nsoftwareRendering: 1\nvsync: false\n"
               "debugTextureMinFilter: 1\ndebugTextureMagFilter: 2\nrenderer: \"OpenGL 3.3\"\n");
    const GGGraphicsSettings stored = graphicsPreferences();
    EXPECT_EQ(stored.debugRendering, 2);
    EXPECT_TRUE(stored.softwareRendering);
    EXPECT_FALSE(stored.vsync);
    EXPECT_EQ(stored.debugTextureMinFilter, 1);
    EXPECT_EQ(stored.debugTextureMagFilter, 2);
    ASSERT_NE(rendererPreference(), nullptr);
    EXPECT_STREQ(rendererPreference()->text(), "OpenGL 3.3");
}

TEST_F(Preferences, DebugSceneKeys)
{
    EXPECT_EQ(debugBackgroundColor(), (GGColor{0, 0, 0, 1}));
    EXPECT_EQ(debuggerStartCommands(), nullptr);

    writePrefs("debugBackgroundColor: \"#336699\"\ndebuggerStartCommands: [\"one\", \"two\"]\n");
    // "#336699" becomes one channel per byte pair divided by 255, with alpha 1; the default is
    // opaque black.
    EXPECT_EQ(debugBackgroundColor(), (GGColor{0x33 / 255.0f, 0x66 / 255.0f, 0x99 / 255.0f, 1}));
    GGArray* commands = debuggerStartCommands();
    ASSERT_NE(commands, nullptr);
    ASSERT_EQ(commands->count(), 2);
    EXPECT_STREQ(asString(commands->objectAt(1))->text(), "two");

    writePrefs("debuggerStartCommands: \"one\"\n");
    // The start commands must be an array; a single string reads as null.
    EXPECT_EQ(debuggerStartCommands(), nullptr) << "a single string is not a list of commands";
}

// Neither call is followed by a save, yet after the discard both values are read from disk. The
// boot time lands in the user store under "booted", the first boot lands only in the private
// store, and firstBootAt reads 0 until it is recorded.
TEST_F(Preferences, BootTimesAreSavedAtOnce)
{
    recordBootTime(1700000000);
    EXPECT_EQ(firstBootAt(), 0);
    recordFirstBoot(1700000123);
    discardPrefs();

    EXPECT_EQ(userPrefs()->getInt("booted", 0), 1700000000);
    EXPECT_EQ(firstBootAt(), 1700000123);
    EXPECT_EQ(userPrefs()->getInt("firstBootAt", 0), 0) << "the first boot lives in the private store";
}

// The private store is scrambled by default and when "diddle" is one more than kDeveloperCode;
// only that exact code makes it plain.
TEST_F(Preferences, PrivateStoreIsPlainOnlyWithTheDeveloperCode)
{
    EXPECT_EQ(privatePrefsScrambleMode(), kScramblePrivate);
    writePrefs("{ \"diddle\": " + std::to_string(GGBuildSettings::kDeveloperCode + 1) + " }");
    EXPECT_EQ(privatePrefsScrambleMode(), kScramblePrivate);
    writePrefs("{ \"diddle\": " + std::to_string(GGBuildSettings::kDeveloperCode) + " }");
    EXPECT_EQ(privatePrefsScrambleMode(), kScrambleNone);
}

} // namespace
