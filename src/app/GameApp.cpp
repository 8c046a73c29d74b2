// The game's start-up: the install identity during initialize, then
// startGame's order: boot record, settings, command line, window, console,
// content, sound and the first scene.
#include "app/GameApp.h"

#include "app/GGAppAccess.h"
#include "app/GGAppScene.h"
#include "app/GGAppSound.h"
#include "app/GGLetterbox.h"
#include "app/GGSettings.h"
#include "app/GGSettingsPrefs.h"
#include "core/GGArchive.h"
#include "core/GGArray.h"
#include "core/GGDebugConsole.h"
#include "core/GGDictionary.h"
#include "core/GGEnvelope.h"
#include "core/GGFormat.h"
#include "core/GGLog.h"
#include "core/GGPaths.h"
#include "core/GGUserPrefs.h"
#include "render/GGBaseScene.h"
#include "render/GGConsoleText.h"
#include "render/GGGraphicsContext.h"
#include "render/GGImage.h"

#include <SDL.h>

#include <cstdlib>
#include <ctime>
#include <string_view>

namespace {

// The identity store has a folder of its own, under a name no other program
// uses.
constexpr const char* kIdentityFolder = "TAXAESVK-KPGNARQX-BHHWLYYI";
constexpr const char* kIdentityFile = "db.sqlite";
constexpr int kRandomCapitals = 1;
constexpr int32_t kSeedLength = 20;

constexpr int32_t kBuildNumberBase = 122000;
constexpr const char* kPlatformName = "Linux";
constexpr const char* kDefaultPackFiles = "Velmora";
constexpr int kArchiveCount = 9;
constexpr const char* kConsoleFont = "DroidSansMono.ttf";
constexpr const char* kMasterBank = "MasterBank";

// The window area around the game screen; fullscreen always leaves none, and
// a window has none either.
constexpr GGPoint kWindowInsets{0, 0};

// Searched most recently added first, so the sprite sheets' folder wins.
constexpr const char* kContentFolders[] = {"/Scripts/", "/Sounds/", "/Sounds/_Desktop", "/Fonts/",
                                           "/SpriteSheets/"};

// The values handed to setCursorMode; the systemCursor setting picks between them.
enum CursorMode : int { kCursorGameDrawn = 0, kCursorSystem = 1 };

} // namespace

// Only string items of the "args" array are looked at; other items and unknown text are skipped, a
// missing dictionary or array leaves both flags false, and a repeated flag just sets the same
// field again.
GGLaunchArguments parseLaunchArguments(const GGDictionary* arguments)
{
    GGLaunchArguments launch;
    const GGArray* list = arguments ? arguments->getArray("args", nullptr) : nullptr;
    if (!list)
        return launch;
    for (GGObject* item : *list) {
        const GGString* argument = asString(item);
        if (!argument)
            continue;
        const std::string_view text = argument->view();
        if (text == "-w" || text == "--windowed")
            launch.windowed = true;
        else if (text == "--rmprefs")
            launch.removePrefs = true;
    }
    return launch;
}

uint32_t startWindowFlags(bool windowed)
{
    uint32_t flags = 0;
    if (readPreference(kPrefWindowResizeable))
        flags |= kWindowResizable;
    // A request for a window overrides the fullscreen preference, while resizability is kept
    // either way; startGame also passes true here for a headless run.
    if (readPreference(kPrefWindowFullscreen) && !windowed)
        flags |= kWindowFullscreen;
    return flags;
}

bool GameApp::initialize()
{
    // A failed platform start stops here, before the identity store is touched or the base class
    // initializes.
    if (!startPlatform())
        return false;
    readInstallIdentity();
    return GGBaseApp::initialize();
}

void GameApp::readInstallIdentity()
{
    // SDL_GetPrefPath answers a folder path ending in a separator, so the file name is appended
    // directly; a null answer leaves the install identifier unset.
    char* folder = SDL_GetPrefPath(kOrganisation, kIdentityFolder);
    if (!folder)
        return;
    const std::string path = formatText("%s%s", folder, kIdentityFile);
    // SDL allocated the folder string; it is freed once formatText has copied it into path.
    SDL_free(folder);
    const GGRef<GGUserPrefs> store =
        GGRef<GGUserPrefs>::adopt(GGUserPrefs::make(path.c_str(), GGPrefsLocation::FullPath));
    store->setScrambleMode(kScrambleIdentity);
    GGString* seed = store->getStringObject("seed", nullptr);
    // Only a store without a seed makes one and saves it, so later runs read the same seed and the
    // identifier stays fixed for the install.
    if (!seed) {
        seed = randomString(kRandomCapitals, kSeedLength);
        store->setString("seed", seed->text());
        store->save(GGPrefsSave::IfChanged);
    }
    // Retained because the store is released when this method returns, while the identifier must
    // last as long as the application.
    m_installIdentifier = GGRef<GGString>::retain(seed);
    logTrace("guid: %@", seed);
}

int GameApp::warningRaised(const char*)
{
    if (GGAppScene* scene = currentAppScene())
        scene->warningSound();
    return 0;
}

int GameApp::errorRaised(const char*)
{
    // An error halts the scene with no file or line, unlike haltAt, which passes both through.
    if (GGAppScene* scene = currentAppScene())
        scene->haltAt(nullptr, 0);
    return 0;
}

void GameApp::haltAt(const char* file, int line)
{
    if (GGAppScene* scene = currentAppScene())
        scene->haltAt(file, line);
}

void GameApp::focusChanged(bool focused)
{
    if (GGAppScene* scene = currentAppScene())
        scene->focusChanged(focused);
}

void GameApp::setGameDirectory(const char* path)
{
    // A null path clears the folder, so openContent goes back to the preferences' choice.
    m_gameDirectory = GGRef<GGString>::retain(path ? stringWithText(path) : nullptr);
}

bool GameApp::startGame(GGDictionary* arguments)
{
    logInfo("RELEASE");
    logInfo("RELEASE FINAL");
    setDataDirectory(kOrganisation, kApplicationName);
    setAppVersion(kEngineVersion);
    resetSoundIds();
    // The boot time is recorded as seconds since the epoch, narrowed to 32 bits.
    recordBootTime(static_cast<int32_t>(std::time(nullptr)));
    // A developer's machine keeps the private preferences readable.
    privatePrefs()->setScrambleMode(privatePrefsScrambleMode());
    Settings& current = settings();
    loadSettings(current);

    const GGLaunchArguments launch = parseLaunchArguments(arguments);
    // Runs before any window opens: the user preferences are saved whether or not they changed,
    // and the process ends with kExitFailed.
    if (launch.removePrefs) {
        userPrefs()->save(GGPrefsSave::Always);
        std::exit(kExitFailed);
    }
    const GGPoint screen = emulatedScreenSize();
    // A run without a display has no desktop to fill.
    const uint32_t flags = startWindowFlags(launch.windowed || runMode().headless);
    // A fullscreen window takes no insets; otherwise the window is the emulated screen grown by
    // kWindowInsets, so a 640x360 screen with insets 0,0 gives a 640x360 window.
    const GGPoint insets = (flags & kWindowFullscreen) ? GGPoint{} : kWindowInsets;
    if (!createWindow({screen.x + insets.x, screen.y + insets.y}, insets, screen, flags))
        return false;
    setWindowTitle(kWindowTitle);
    setCursorMode(current.systemCursor ? kCursorSystem : kCursorGameDrawn);
    graphicsContext().setDefaultTextureFilter(false, false);
    setPixelSnap(true);

    // The console gets the game screen's height before it is started.
    setConsoleScreenHeight(static_cast<int>(screen.y));
    if (current.consoleLevel > 0)
        startConsole();
    // Content opens after the console exists, so openContent's "Using packfiles." line can reach
    // it, and before the console font and the sound bank are asked for.
    openContent();
    if (GGDebugConsole* console = debugConsole()) {
        installConsoleFontHooks();
        console->setFont(kConsoleFont, readPreference(kPrefDebugFontSize));
        if (usingArchives())
            consolePrint(kConsoleMessage, "Using packfiles.");
    }
    if (!readPreference(kPrefDisableAudio))
        startSound(kMasterBank);
    if (current.controllersAllowed)
        consolePrint(kConsoleMessage, "Controller: %@", controllerName());
    // adopt takes the factory's fresh reference and the temporary GGRef drops it at the end of the
    // statement, so the scene lives on only through what setCurrentScene keeps.
    if (m_sceneFactory)
        setCurrentScene(GGRef<GGBaseScene>::adopt(m_sceneFactory()).get());
    return true;
}

// A fresh scene replaces the one that quit: the old one stops and lets go of
// its rooms, machine and images as at the end of a run.
void GameApp::restartGame()
{
    // Without a factory a restart leaves the current scene as it is.
    if (m_sceneFactory)
        setCurrentScene(GGRef<GGBaseScene>::adopt(m_sceneFactory()).get());
}

void GameApp::startConsole()
{
    // The console is fully set up (initialised, command handler, history, echo) before it is
    // installed as the application's console.
    const GGRef<GGDebugConsole> console = GGRef<GGDebugConsole>::adopt(GGDebugConsole::make());
    console->initialise();
    console->setCommandHandler(consoleCommandHandler);
    console->loadHistory();
    console->setEcho(true);
    setDebugConsole(console.get());
}

// Archives unless a folder of loose files was chosen; the folder comes from
// the command line or, in debug builds without "packFiles", from
// "gameDevPath".
void GameApp::openContent()
{
    const GGContentPreferences content = contentPreferences(settings());
    // The command-line folder wins over the preferences' gameDevPath; with neither, the archives
    // are opened instead.
    m_gameDevPath = m_gameDirectory ? m_gameDirectory : content.gameDevPath;
    if (!m_gameDevPath) {
        const GGString* packFiles =
            content.packFiles ? content.packFiles.get() : stringWithText(kDefaultPackFiles);
        const GGArchiveLogging logging =
            content.packfileLogLevel != 0 ? GGArchiveLogging::Trace : GGArchiveLogging::Quiet;
        // Only the first archive must exist: a game ships as many of the
        // others as it needs, so the ones it lacks are skipped unreported.
        for (int number = 1; number <= kArchiveCount; ++number) {
            // With the default name this tries Velmora.devira1 through Velmora.devira9.
            const std::string name = formatText("%s.devira%d", packFiles->text(), number);
            if (number == 1 || findFile(name.c_str(), nullptr))
                openArchive(name.c_str(), logging, GGArchiveCaching::OnDisk);
        }
    }
    // Any archive that opened switches content to archives; openArchive's status is not checked,
    // so this is the test of whether one did.
    if (usingArchives()) {
        consolePrint(kConsoleMessage, "Using packfiles.");
        if (contentExists("UserInfo.json")) {
            const GGDictionary* info = asDictionary(dictionaryFromArchive("UserInfo.json", nullptr));
            // The build number is the archive's "build" value plus kBuildNumberBase, so build 57
            // gives 122057; a missing dictionary or key adds 0.
            const int32_t build = (info ? info->getInt("build", 0) : 0) + kBuildNumberBase;
            setAppVersion({kEngineVersion.major, kEngineVersion.minor, build});
            setWindowTitle(kWindowTitle);
            logMessage("Version %d.%d build %d (%s)", kEngineVersion.major, kEngineVersion.minor, build,
                       kPlatformName);
        }
        return;
    }
    // Reached only when no archive opened; without a folder there is no content at all.
    if (!m_gameDevPath)
        logFatal("packFiles not found.");
    // Each search path is the base folder's text followed by a suffix, so "/game" gives
    // "/game/Scripts/", "/game/Sounds/" and so on.
    for (const char* folder : kContentFolders)
        addSearchPath(formatText("%s%s", m_gameDevPath->text(), folder).c_str());
}

bool appPrintsToStdout()
{
    // These free functions reach the running application through a dynamic_cast, so with no
    // matching application they answer false, 0, empty or null instead.
    const auto* app = dynamic_cast<const GGSDLApp*>(application());
    return app && app->runMode().printStdout;
}

bool appFixedFrameStep()
{
    const auto* app = dynamic_cast<const GGSDLApp*>(application());
    return app && app->runMode().fixedDt.has_value();
}

int32_t appGameBuildNumber() { return appVersion().build; }

std::optional<int32_t> takeAppLoadSlot()
{
    auto* app = dynamic_cast<GGSDLApp*>(application());
    if (!app || !app->runMode().loadSlot)
        return std::nullopt;
    // The slot can be taken once: the run mode is copied, cleared of its slot and stored back, so
    // a second call answers nothing.
    GGRunMode mode = app->runMode();
    const std::optional<int32_t> slot = mode.loadSlot;
    mode.loadSlot.reset();
    app->setRunMode(mode);
    return slot;
}

std::string appCheckSavesFolder()
{
    const auto* app = dynamic_cast<const GGSDLApp*>(application());
    return app ? app->runMode().checkSavesFolder : std::string();
}

int32_t appFramesDrawn()
{
    const auto* app = dynamic_cast<const GGSDLApp*>(application());
    return app ? app->framesDrawn() : 0;
}

void appRequestRestart()
{
    if (auto* app = dynamic_cast<GGSDLApp*>(application()))
        app->requestRestart();
}

void appQuitWithStatus(int status)
{
    if (auto* app = dynamic_cast<GGSDLApp*>(application()))
        app->quitRunWithStatus(status);
    // The process exits with the status whether or not an application was found to be told it
    // first.
    std::exit(status);
}

GGString* appInstallIdentifier()
{
    const auto* app = dynamic_cast<const GameApp*>(application());
    return app ? app->installIdentifier() : nullptr;
}

GGString* appContentFolder()
{
    const auto* app = dynamic_cast<const GameApp*>(application());
    // Null whenever archives are in use, even when a folder was stored.
    return app && !usingArchives() ? app->contentFolder() : nullptr;
}
