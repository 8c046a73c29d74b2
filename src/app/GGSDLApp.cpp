// The SDL application's start, window, cursor, clipboard, text input,
// message boxes and the ways the process ends. Events are dispatched in
// GGSDLAppEvents.cpp; frames and shutdown are in GGSDLAppFrame.cpp.
#include "app/GGSDLApp.h"

#include "app/GGAppScene.h"
#include "app/GGAppSound.h"
#include "app/GGLetterbox.h"
#include "app/GGSDLAppOverlay.h"
#include "app/GGSettingsPrefs.h"
#include "core/GGArray.h"
#include "core/GGAutoreleasePool.h"
#include "core/GGDictionary.h"
#include "core/GGFormat.h"
#include "core/GGLog.h"
#include "core/GGPaths.h"
#include "core/GGRandom.h"
#include "render/GGGraphicsContext.h"
#include "render/GGTextureManager.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Everything but audio (the sound engine has its own) and sensors.
constexpr uint32_t kSDLSubsystems = SDL_INIT_TIMER | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK | SDL_INIT_HAPTIC |
                                    SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS;

enum GGCursorMode : int { kCursorHidden = 0, kCursorHand = 2 };

// The arguments after the program's name as {"args": [...]}, or null when
// there are none.
GGDictionary* argumentsDictionary(int argc, char** argv)
{
    if (argc < 2)
        return nullptr;
    GGArray* arguments = array();
    for (int i = 1; i < argc; ++i)
        arguments->append(argv[i] && argv[i][0] ? stringWithText(argv[i]) : emptyString());
    GGDictionary* result = dictionary();
    result->setObject("args", arguments);
    return result;
}

struct MessageBoxKind {
    uint32_t sdlFlags;
    const char* defaultTitle;
};

MessageBoxKind messageBoxKind(int level)
{
    switch (level) {
    case kMessageError: return {SDL_MESSAGEBOX_ERROR, "Critical Error!"};
    case kMessageWarning: return {SDL_MESSAGEBOX_WARNING, "Important Warning!"};
    default: return {SDL_MESSAGEBOX_INFORMATION, "Important Information"};
    }
}

} // namespace

GGSDLApp::GGSDLApp() = default;

GGSDLApp::~GGSDLApp() = default;

int GGSDLApp::run(int argc, char** argv)
{
    ensurePoolStack();
    ensureConstantStrings();
    setLogFileEnabled(true);
    setDataDirectory(kOrganisation, kApplicationName);
    setAppVersion(kEngineVersion);
    addSearchPath(
        formatText("%sResources/", executableDirectory(argc > 0 ? argv[0] : nullptr)->text()).c_str());
    if (!prepareRun())
        return kExitUsage;
    if (!initialize())
        return kExitFailed;
    if (!startGame(argumentsDictionary(argc, argv)))
        return kExitFailed;
    setTextScreenScaling(readPreference(kPrefTextScreenScaling));
    refreshFontRasterScale();
    m_frameDelay = readPreference(kPrefFrameDelay);
    SDL_EventState(SDL_TEXTEDITING, SDL_DISABLE);
    SDL_ResetHint(SDL_HINT_RENDER_SCALE_QUALITY);
    m_hasFocus = true;
    while (!m_quitFlag && !haltEndsRun()) {
        pollEvents();
        injectReplayEvents();
        runFrame();
        restartIfAsked();
    }
    const int status = endStatus();
    writeLastScreenshot();
    shutdown();
    return status;
}

// A malformed replay is refused before anything starts, so a CI run fails
// at once instead of replaying half its input.
bool GGSDLApp::prepareRun()
{
    if (!m_runMode.inputPath.empty()) {
        std::string error;
        std::optional<GGInputReplay> replay = GGInputReplay::load(m_runMode.inputPath.c_str(), &error);
        if (!replay) {
            std::fprintf(stderr, "velmora: %s\n", error.c_str());
            return false;
        }
        if (!m_runMode.frameLimit)
            m_runMode.frameLimit = std::max(replay->lastFrame(), 1);
        m_replay = std::move(replay);
    }
    if (m_runMode.randomInputFrames) {
        if (!m_runMode.frameLimit)
            m_runMode.frameLimit = m_runMode.randomInputFrames;
        m_replay = GGInputReplay();
        m_randomInput = GGRandomInput(m_runMode.seed.value_or(0));
    }
    if (m_runMode.seed) {
        setEngineRandomState(*m_runMode.seed);
        pinClockSeconds(*m_runMode.seed);
    }
    return true;
}

bool GGSDLApp::initialize() { return startPlatform() && GGBaseApp::initialize(); }

bool GGSDLApp::startPlatform()
{
    if (SDL_Init(kSDLSubsystems) != 0) {
        logError("Unable to init SDL: %s", SDL_GetError());
        return false;
    }
    m_sdlStarted = true;
    SDL_version linked;
    SDL_GetVersion(&linked);
    logTrace("SDL version %d.%d.%d", linked.major, linked.minor, linked.patch);
    m_controllerName = nullptr;
    openControllers();
    return true;
}

bool GGSDLApp::quitRequested()
{
    GGAppScene* scene = currentAppScene();
    return !scene || scene->quitRequested();
}

void GGSDLApp::quit()
{
    if (soakGoesOn()) {
        m_restartAsked = true;
        return;
    }
    noteGameQuit();
    quitRunWithStatus(endStatus());
}

void GGSDLApp::quitRunWithStatus(int status)
{
    writeLastScreenshot();
    quitWithStatus(status);
}

// A save check gives its own verdict on each file, halted or not.
bool GGSDLApp::haltEndsRun() const
{
    if (!m_runMode.headless || m_runMode.keepGoing || !m_runMode.checkSavesFolder.empty())
        return false;
    const GGAppScene* scene = currentAppScene();
    return scene && scene->isHalted();
}

// The frame being played: a quit comes from its events or its update,
// before it is counted as drawn.
void GGSDLApp::noteGameQuit()
{
    m_gameQuit = true;
    logMessage("The game quit at frame %d.", m_framesDrawn + 1);
}

// A halt outranks the quit or frame limit that may end the same frame: the
// run is a failure either way.
int GGSDLApp::endStatus() const
{
    if (haltEndsRun()) {
        std::fprintf(stderr, "velmora: the game halted on an error at frame %d\n", m_framesDrawn);
        return kExitHalted;
    }
    if (m_runMode.expectQuit && !m_gameQuit) {
        if (m_replay)
            std::fprintf(stderr, "velmora: the input ended at frame %d before the game quit\n",
                         m_framesDrawn);
        else
            std::fprintf(stderr, "velmora: --frames ended the run at frame %d before the game quit\n",
                         m_framesDrawn);
        return kExitNoQuit;
    }
    return kExitNormal;
}

void GGSDLApp::quitWithStatus(int status)
{
    if (!readPreference(kPrefFastQuit))
        shutdown();
    std::exit(status);
}

// The message box comes after the graphics and the window are gone, so a
// broken display cannot hide it; the process then ends with a failure status.
void GGSDLApp::fatalError(const char* text)
{
    ::stopSound();
    if (readPreference(kPrefDebugErrorsToClipboard))
        SDL_SetClipboardText(text ? text : "");
    releaseGraphics();
    destroyWindow();
    showMessageBox(kMessageError, nullptr, text);
    quitWithStatus(kExitFailed);
}

bool GGSDLApp::createWindow(GGPoint windowSize, GGPoint insets, GGPoint screenSize, uint32_t flags)
{
    if (flags & kWindowIgnoreQuit)
        m_ignoreQuit = true;
    if (!readPreference(kPrefWindowMinimizeOnFocusLoss))
        SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    std::optional<GGPoint> position;
    GGPoint size = windowSize;
    if (!(flags & kWindowFullscreen)) {
        position = windowPositionPreference();
        size = windowSizePreference(windowSize);
    }
    // Mesa's software rasteriser leaves a few blocks behind when its driver
    // is unloaded with the window, which the leak checker would report at
    // exit; one load that is never undone keeps the driver until the end.
    SDL_GL_LoadLibrary(nullptr);
    GGGraphicsContext& graphics = graphicsContext();
    uint32_t sdlFlags = graphics.backend().windowFlags();
    if (flags & kWindowResizable)
        sdlFlags |= SDL_WINDOW_RESIZABLE;
    if (m_runMode.headless)
        sdlFlags |= SDL_WINDOW_HIDDEN;
    const int x = position ? static_cast<int>(position->x) : SDL_WINDOWPOS_CENTERED;
    const int y = position ? static_cast<int>(position->y) : SDL_WINDOWPOS_CENTERED;
    m_window =
        SDL_CreateWindow(kWindowTitle, x, y, static_cast<int>(size.x), static_cast<int>(size.y), sdlFlags);
    if (!m_window)
        logFatal("Unable to create SDL main window: %s", SDL_GetError());
    graphics.setSettings(graphicsPreferences());
    startGraphics(m_window, readPreference(kPrefVideoDevice));
    createOverlay(m_window);
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(m_window, &width, &height);
    setScreenGeometry({static_cast<float>(width), static_cast<float>(height)}, {insets.x, 0, 0, insets.y},
                      screenSize);
    setFullscreen((flags & kWindowFullscreen) != 0);
    return true;
}

void GGSDLApp::setWindowTitle(const char* title)
{
    if (title && m_window)
        SDL_SetWindowTitle(m_window, title);
}

// The desktop's own mode: switching never changes the display's resolution.
bool GGSDLApp::setFullscreen(bool on)
{
    if (on == m_fullscreen || !m_window)
        return true;
    if (SDL_SetWindowFullscreen(m_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        if (on)
            fullscreenFailed();
        return true;
    }
    m_fullscreen = on;
    return true;
}

bool GGSDLApp::setWindowPosition(GGPoint position)
{
    if (m_window)
        SDL_SetWindowPosition(m_window, static_cast<int>(position.x), static_cast<int>(position.y));
    return true;
}

bool GGSDLApp::setWindowSize(GGPoint size)
{
    if (m_window)
        SDL_SetWindowSize(m_window, static_cast<int>(size.x), static_cast<int>(size.y));
    return true;
}

GGPoint GGSDLApp::resizeWindow(GGPoint size)
{
    setWindowSize(size);
    updateWindowSize(size);
    windowResized();
    return size;
}

GGString* GGSDLApp::clipboardText()
{
    char* text = SDL_GetClipboardText();
    GGString* result = text && text[0] ? stringWithText(text) : emptyString();
    SDL_free(text);
    return result;
}

void GGSDLApp::setClipboardText(GGString* text) { SDL_SetClipboardText(text ? text->text() : ""); }

void GGSDLApp::setCursorMode(int mode)
{
    if (mode == kCursorHidden) {
        SDL_ShowCursor(SDL_DISABLE);
        return;
    }
    SDL_Cursor* cursor =
        SDL_CreateSystemCursor(mode == kCursorHand ? SDL_SYSTEM_CURSOR_HAND : SDL_SYSTEM_CURSOR_ARROW);
    if (cursor) {
        SDL_SetCursor(cursor);
        if (m_cursor)
            SDL_FreeCursor(m_cursor);
        m_cursor = cursor;
    }
    SDL_ShowCursor(SDL_ENABLE);
}

void GGSDLApp::startTextInput()
{
    m_textInputActive = true;
    SDL_EventState(SDL_TEXTINPUT, SDL_ENABLE);
    SDL_EventState(SDL_TEXTEDITING, SDL_ENABLE);
    SDL_StartTextInput();
}

void GGSDLApp::stopTextInput()
{
    m_textInputActive = false;
    SDL_StopTextInput();
    SDL_EventState(SDL_TEXTINPUT, SDL_DISABLE);
    SDL_EventState(SDL_TEXTEDITING, SDL_DISABLE);
}

void GGSDLApp::fullscreenFailed()
{
    setCursorMode(1);
    logFatal("There is an possible issue with your OS displaying the game fullscreen. Restart the game and "
             "it should "
             "revert to a window.");
}

// A run without a display (or one where SDL cannot show the box) must never
// wait for a click, so the message goes to standard error instead.
void GGSDLApp::showMessageBox(int level, const char* title, const char* text)
{
    const MessageBoxKind kind = messageBoxKind(level);
    const char* boxTitle = title ? title : kind.defaultTitle;
    const char* boxText = text ? text : "";
    if (!m_runMode.headless && SDL_ShowSimpleMessageBox(kind.sdlFlags, boxTitle, boxText, nullptr) == 0)
        return;
    std::fprintf(stderr, "%s: %s\n", boxTitle, boxText);
}

void GGSDLApp::releaseGraphics()
{
    destroyTextureManager();
    destroyGraphicsContext();
}

void GGSDLApp::destroyWindow()
{
    destroyOverlay();
    if (m_window) {
        SDL_DestroyWindow(m_window);
        m_window = nullptr;
    }
}
