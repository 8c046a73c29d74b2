// The scene's boot and its end: volumes, the room target, the cursor, the
// script host with its natives, hooks and constants, the boot scripts,
// "_main", the boot events or the development badge; and stop, which undoes
// what start installed.
#include "game/GameScene.h"

#include "app/GGAppAccess.h"
#include "app/GGLetterbox.h"
#include "app/GGSettings.h"
#include "app/GGSettingsPrefs.h"
#include "core/GGArchive.h"
#include "core/GGArray.h"
#include "core/GGClock.h"
#include "core/GGData.h"
#include "core/GGDebugConsole.h"
#include "core/GGLog.h"
#include "core/GGPaths.h"
#include "core/GGRandom.h"
#include "core/GGUserPrefs.h"
#include "game/GameAnalytics.h"
#include "game/GameSceneWorld.h"
#include "game/GameState.h"
#include "game/dialog/ZudoDialogs.h"
#include "game/natives/GameNatives.h"
#include "game/natives/WaitNatives.h"
#include "game/sound/GameSound.h"
#include "game/ui/ImageUI.h"
#include "render/GGAnimatedSprite.h"
#include "render/GGImage.h"
#include "render/GGSpriteSheet.h"
#include "script/MossyHeap.h"
#include "script/host/ScriptHost.h"
#include "world/Entity.h"
#include "world/Room.h"

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

using Mossy::Value;

namespace {

constexpr int32_t kPlatformNumber = 2;
constexpr const char* kBundleName = "Velmora.moss";
// The badge's place: this far from the left and below the top edge.
constexpr float kBadgeInset = 20;
constexpr int32_t kBadgeDecodeError = 612;
constexpr const char* kCursorSheet = "GameSheet";
constexpr const char* kCursorFrame = "cursor";

// The development badge, our own 24 x 8 RGBA picture, shown on runs from
// loose files so a screenshot says which kind of build made it.
constexpr uint8_t kBadgePNG[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44, 0x52, 0x00,
    0x00, 0x00, 0x18, 0x00, 0x00, 0x00, 0x08, 0x08, 0x06, 0x00, 0x00, 0x00, 0xe3, 0xa1, 0x3f, 0x63, 0x00,
    0x00, 0x00, 0x2b, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0x78, 0xb6, 0x40, 0xe3, 0x3f, 0x2d, 0x31,
    0x03, 0x88, 0x90, 0x93, 0x93, 0x3b, 0x41, 0x0b, 0x8c, 0x62, 0x01, 0xba, 0x45, 0xc8, 0xae, 0x20, 0x57,
    0x7c, 0xd4, 0x02, 0xd2, 0x2c, 0xa0, 0x69, 0x24, 0xd3, 0x12, 0x03, 0x00, 0xef, 0x8c, 0x73, 0xdc, 0x34,
    0xe5, 0xa2, 0x4b, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// Script print output: the log always, standard output too when the run
// asks for it (a test compares it there, so nothing else goes to stdout).
void printToLog(const char* text)
{
    std::string line = text ? text : "";
    while (!line.empty() && line.back() == '\n')
        line.pop_back();
    if (!line.empty())
        logMessage("%s", line.c_str());
    consoleWrite(kConsolePlain, "%s", text ? text : "");
    if (appPrintsToStdout()) {
        std::fputs(text ? text : "", stdout);
        std::fflush(stdout);
    }
}

// A script error is logged with its stack and halts the game at its line.
void reportRuntimeError(Mossy::Thread* thread, const char* message, const char* file, int line)
{
    const std::string report = Mossy::runtimeErrorReport(*thread, message, file, line);
    logMessage("%s", report.c_str());
    std::fputs(report.c_str(), stderr);
    if (GameScene* scene = gameScene())
        scene->halt(file, line);
}

void reportCompileError(const char* message, const char* file, int line)
{
    logError("%s(%d) %s", file, line, message);
}

void publishInt(Mossy::Table* root, const char* name, int32_t value)
{
    root->set(Mossy::String::intern(name), Value::makeInt(value));
}

// What a dialog asks of the scene: its speech slots, its clock and run
// state, and the entity hover a dialog start ends. "debug" stays the
// setting's debug level.
class SceneDialogServices final : public DialogServices {
  public:
    explicit SceneDialogServices(GameScene& scene) : m_scene(scene) {}

    bool speechActive() override { return m_scene.isTalking(nullptr); }
    void stopSpeech() override { m_scene.stopLines(nullptr); }
    double gameTime() override { return m_scene.gameTime(); }
    bool halted() override { return m_scene.isHalted(); }
    void halt(const char* file, int32_t line) override { m_scene.halt(file, line); }
    void endHover() override { m_scene.refreshPointer(1); }

  private:
    GameScene& m_scene;
};

// A button made under the pointer gets its hover at once, unless the game
// is halted or stopped in the debugger. The UI is installed only while the
// scene runs, so the running scene is the one that installed it.
void refreshSceneButtonHover()
{
    GameScene* scene = gameScene();
    if (scene && !scene->isHalted() && !scene->isDebuggerStopped())
        gameUI().refreshButtonHover(scene->pointerPosition(), scene->buttonPointer());
}

} // namespace

void GameScene::start()
{
    setGameScenePointer(this);
    // The scripts' volume factors last as long as their scene.
    gameSound().resetVolumes();
    m_cameraZoom = 1;
    createRoomTarget();
    loadCursor();
    m_host = std::make_unique<Mossy::ScriptHost>(readPreference(kPrefMossyRefCounting));
    m_bridge = std::make_unique<GameWorldBridge>(*this, *m_host);
    setWorldScripts(m_bridge.get());
    setWorldServices(m_bridge.get());
    Mossy::MossyVM& vm = m_host->vm();
    vm.handlers().print = printToLog;
    vm.handlers().runtimeError = reportRuntimeError;
    vm.handlers().compileError = reportCompileError;
    registerEveryGameNative(vm);
    installHostHooks();
    installModules();
    m_host->installConsoleHooks();
    publishConstants();
    m_sayLineSpeed = settings().sayLineSpeed;
    const Mossy::BootStatus status = m_host->bootScripts(usingArchives() ? kBundleName : nullptr);
    if (status != Mossy::BootStatus::Ok) {
        // Without a word here a game whose bundle is missing or was made by
        // another build would start to a blank screen.
        if (!usingArchives())
            logError("Can't find Boot.mossy");
        else if (status == Mossy::BootStatus::Missing)
            logError("Can't find %s", kBundleName);
        else
            logError("Can't load %s: it is not a script bundle this build can read.", kBundleName);
        // --check-saves has no game to check against: the run fails at once.
        if (!appCheckSavesFolder().empty()) {
            g_game.saveCheck = {.listed = true, .broken = true};
            m_checkDone = true;
        }
        return;
    }
    setFrameTriggerHandler(raiseFrameTrigger);
    if (GGArray* commands = debuggerStartCommands()) {
        for (GGObject* command : *commands) {
            if (GGString* text = asString(command))
                consoleCommandHandler(text);
        }
    }
    m_backgroundColor = debugBackgroundColor();
    // Named before "_main" runs: only what the boot scripts defined.
    m_functions.build(m_host->vm().rootTable());
    publishInt(m_host->vm().rootTable(), "RESTORING_SAVE", prepareRestore() ? 1 : 0);
    m_host->startScript(callbackName(ScriptCallback::Main), {});
    restorePendingSave();
    if (usingArchives())
        sendBootEvents();
    else
        showBadge();
}

// The hooks reach the scene through gameScene(), which names this scene for
// as long as its host lives (set before the host is made, cleared after it
// goes).
void GameScene::installHostHooks()
{
    Mossy::HostHooks& hooks = m_host->hooks();
    hooks.wait = gameWaitHolds;
    hooks.debuggerStopped = [] { return gameScene()->isDebuggerStopped(); };
    hooks.threadEnded = [](int id) { gameScene()->threadEnded(id); };
    // A script's folder names a place in the game's content, not in the
    // directory the game was started from; only a "/" path stands alone.
    hooks.addFolder = [](const char* folder) {
        if (usingArchives() || !folder)
            return;
        const GGString* root = appContentFolder();
        if (folder[0] == '/' || !root)
            addSearchPath(folder);
        else
            addSearchPath((std::string(root->view()) + "/" + folder).c_str());
    };
    hooks.gameTime = [] { return gameScene()->gameTime(); };
    // With a fixed frame step the library's clocks follow the frame clock,
    // the wall clock starting from the seconds --seed pins (or 1970), so a
    // replay reads the same times on every run.
    if (appFixedFrameStep()) {
        hooks.runningClock = [] { return static_cast<double>(totalGameTime()); };
        hooks.wallClock = [] {
            return static_cast<int64_t>(pinnedClockSeconds()) + static_cast<int64_t>(totalGameTime());
        };
    }
}

// The UI and the dialogs run their script code on the scene's host and ask
// the scene for the pointer, the speech slots and the run state.
void GameScene::installModules()
{
    installGameUI(*m_host, refreshSceneButtonHover);
    installGameDialogs(*m_host, std::make_unique<SceneDialogServices>(*this));
}

void GameScene::publishConstants()
{
    Mossy::Table* root = m_host->vm().rootTable();
    const GGPoint screen = screenSize(GGScaled::No);
    const auto width = static_cast<int32_t>(screen.x);
    const auto height = static_cast<int32_t>(screen.y);
    publishInt(root, "SCREEN_LEFT", 0);
    publishInt(root, "SCREEN_RIGHT", width);
    publishInt(root, "SCREEN_TOP", height);
    publishInt(root, "SCREEN_BOTTOM", 0);
    publishInt(root, "SCREEN_WIDTH", width);
    publishInt(root, "SCREEN_HEIGHT", height);
    publishInt(root, "SCREEN_CENTER_X", width / 2);
    publishInt(root, "SCREEN_CENTER_Y", height / 2);
    publishInt(root, "PLATFORM", kPlatformNumber);
    publishInt(root, "ENGINE_BUILD_NUM", kEngineBuildNumber);
    publishInt(root, "GAME_BUILD_NUM", appGameBuildNumber());
    publishInt(root, "USING_PACKFILES", usingArchives() ? 1 : 0);
}

// Made once: a later start keeps the texture and only draws resizes it.
void GameScene::createRoomTarget()
{
    if (!m_roomTexture) {
        GGRef<GGGraphicsTexture> texture = GGRef<GGGraphicsTexture>::adopt(GGGraphicsTexture::make());
        if (!texture->createRenderTarget(screenSize(GGScaled::No), GGRenderTargetUse::RenderTarget,
                                         GGReadback::NotReadable))
            return;
        m_roomTexture = texture;
    }
    if (!m_composite) {
        m_composite = GGRef<GGGraphicsDrawable>::adopt(
            GGGraphicsDrawable::make(kPipelineOpaqueBlit, kDrawableTriangleStrip));
        m_composite->bindTexture("colorMap", m_roomTexture.get());
    }
}

void GameScene::loadCursor()
{
    // "GameSheet", then its continuation sheets up to the first missing one.
    for (int number = -1; number <= 9; ++number) {
        GGString* name =
            number < 0 ? stringWithText(kCursorSheet) : stringWithFormat("%s%i", kCursorSheet, number);
        GGSpriteSheet* sheet = spriteSheetNamed(name, GGSheetMessages::Quiet);
        if (!sheet) {
            if (number < 0)
                continue;
            return;
        }
        if (!sheetHasFrame(name->text(), kCursorFrame))
            continue;
        m_cursor = GGRef<GGRenderNode>::retain(
            imageForFrame(sheet, stringWithText(kCursorFrame), GGSheetMessages::Quiet));
        return;
    }
}

void GameScene::showBadge()
{
    GGData* data = dataWithBytesNoCopy(kBadgePNG, sizeof kBadgePNG);
    GGImage* badge = GGImage::imageWithData(data, stringWithText("dbp.png"));
    if (!badge) {
        m_internalError = kBadgeDecodeError;
        return;
    }
    const GGPoint screen = screenSize(GGScaled::No);
    const GGPoint size = badge->size();
    badge->setPosition({kBadgeInset + size.x * 0.5f, screen.y - kBadgeInset - size.y * 0.5f});
    addChild(badge);
}

void GameScene::sendBootEvents()
{
    const bool debug = settings().debugLevel != 0;
    const bool firstBoot = !debug && firstBootAt() == 0;
    GGString* identifier = appInstallIdentifier();
    sendBootAnalytics(debug, identifier ? identifier->text() : nullptr, firstBoot);
    if (firstBoot)
        recordFirstBoot(static_cast<int32_t>(std::time(nullptr)));
}

void GameScene::stop()
{
    if (m_host)
        m_host->scheduler().clear();
    setFrameTriggerHandler(nullptr);
    setWorldScripts(nullptr);
    setWorldServices(nullptr);
    removeGameDialogs();
    uninstallGameUI();
    for (SpeechSlot& slot : m_slots)
        slot = SpeechSlot{};
    m_selectedActor = nullptr;
    m_followed = nullptr;
    m_hovered = nullptr;
    m_cursor = nullptr;
    m_composite = nullptr;
    m_roomTexture = nullptr;
    m_cutsceneFunction = {};
    m_overrideFunction = {};
    m_functions.clear();
    m_zoomMotor = nullptr;
    m_overlayMotor = nullptr;
    m_flashMotor = nullptr;
    setCurrentRoom(nullptr);
    resetRooms();
    resetEntities();
    m_bridge.reset();
    m_host.reset();
    setGameScenePointer(nullptr);
    GGAppScene::stop();
}
