// The base behaviour of the application's operations, the scene switch and
// the process-wide application with the log and shell hooks that reach it.
#include "app/GGBaseApp.h"

#include "app/GGAppAccess.h"
#include "app/GGAppHooks.h"
#include "app/GGAppScene.h"
#include "app/GGAppState.h"
#include "app/GGLetterbox.h"
#include "app/GGTiming.h"
#include "core/GGAutoreleasePool.h"
#include "core/GGDebugConsole.h"
#include "core/GGLog.h"
#include "core/GGRef.h"
#include "core/GGShellHooks.h"
#include "core/GGString.h"
#include "core/GGUserPrefs.h"
#include "render/GGEventManager.h"

namespace {

// Set only through setApplication, which installs the log and shell hooks with a non-null value
// and replaces them with empty hook sets for null.
GGBaseApp* g_application = nullptr;

GGLogHooks applicationLogHooks()
{
    GGLogHooks hooks;
    // The lambdas capture nothing and read g_application each time they run, so every call reaches
    // whichever application is current then.
    hooks.errorRaised = [](const char* text) { return g_application->errorRaised(text); };
    hooks.warningRaised = [](const char* text) { return g_application->warningRaised(text); };
    hooks.fatalRaised = [](const char* text) { g_application->fatalRaised(text); };
    hooks.fatalError = [](const char* text) { g_application->fatalError(text); };
    return hooks;
}

GGShellHooks applicationShellHooks()
{
    GGShellHooks hooks;
    hooks.setFullscreen = [](bool on) { g_application->setFullscreen(on); };
    hooks.haltAt = [](const char* file, int line) { g_application->haltAt(file, line); };
    hooks.clipboardText = [] { return g_application->clipboardText(); };
    return hooks;
}

// Pointer events reach the scene as game-screen points, y up.
void forwardPointer(void (GGAppScene::*operation)(GGPoint, int), GGPoint windowPoint, int buttons)
{
    // The scene is looked up on every event, and one that is not a GGAppScene gets nothing; the
    // window point is flipped so y grows upward.
    if (GGAppScene* scene = currentAppScene())
        (scene->*operation)(windowToScreen(windowPoint, GGFlipY::Yes), buttons);
}

} // namespace

// Null when no scene is current or when the current scene does not derive from GGAppScene.
GGAppScene* currentAppScene() { return dynamic_cast<GGAppScene*>(currentScene()); }

// The frame clock starts at construction; resetFrameClock restarts it from the counter.
GGBaseApp::GGBaseApp() : m_frameClock(performanceCounter()), m_counterFrequency(performanceFrequency()) {}

GGBaseApp::~GGBaseApp() = default;

bool GGBaseApp::initialize()
{
    // The pool is pushed first, so the event manager made next and everything autoreleased later
    // have a pool to go into.
    pushPool();
    setEventManager(GGRef<GGEventManager>::adopt(GGEventManager::make()).get());
    installScriptAssetHooks();
    return true;
}

void GGBaseApp::shutdown()
{
    // Only preferences that changed are written; the console's history is saved after both.
    userPrefs()->save(GGPrefsSave::IfChanged);
    privatePrefs()->save(GGPrefsSave::IfChanged);
    closeDebugConsole();
}

bool GGBaseApp::quitRequested() { return true; }

// A null title sets an empty window title.
void GGBaseApp::setWindowTitleString(const GGString* title) { setWindowTitle(title ? title->text() : ""); }

void GGBaseApp::resetFrameClock() { m_frameClock = performanceCounter(); }

void GGBaseApp::closeDebugConsole()
{
    // Without a debug console nothing is saved.
    if (const GGDebugConsole* console = debugConsole())
        console->saveHistory();
}

void GGBaseApp::windowResized()
{
    // The font raster scale is refreshed before the scene hears of the resize, so its handler sees
    // the new scale.
    refreshFontRasterScale();
    if (GGAppScene* scene = currentAppScene())
        scene->windowResized();
}

void GGBaseApp::mouseDown(GGPoint point, int buttons)
{
    forwardPointer(&GGAppScene::mouseDown, point, buttons);
}

void GGBaseApp::mouseDrag(GGPoint point, int buttons)
{
    forwardPointer(&GGAppScene::mouseDrag, point, buttons);
}

void GGBaseApp::mouseUp(GGPoint point, int buttons) { forwardPointer(&GGAppScene::mouseUp, point, buttons); }

void GGBaseApp::mouseCancel(GGPoint point, int buttons)
{
    forwardPointer(&GGAppScene::mouseCancel, point, buttons);
}

void GGBaseApp::mouseMove(GGPoint point, int buttons)
{
    forwardPointer(&GGAppScene::mouseMove, point, buttons);
}

void GGBaseApp::mouseWheel(GGPoint delta)
{
    if (GGAppScene* scene = currentAppScene())
        scene->mouseWheel(delta);
}

void GGBaseApp::scancodeDown(int scancode, int key, const char* name)
{
    if (GGAppScene* scene = currentAppScene())
        scene->scancodeDown(scancode, key, name);
}

void GGBaseApp::textInput(int key, int modifiers)
{
    if (GGAppScene* scene = currentAppScene())
        scene->textInput(key, modifiers);
}

void GGBaseApp::keyDown(int key, int modifiers)
{
    if (GGAppScene* scene = currentAppScene())
        scene->keyDown(key, modifiers);
}

void GGBaseApp::keyUp(int key, int modifiers)
{
    if (GGAppScene* scene = currentAppScene())
        scene->keyUp(key, modifiers);
}

void GGBaseApp::sticksMoved(GGPoint left, GGPoint right)
{
    if (GGAppScene* scene = currentAppScene())
        scene->sticksMoved(left, right);
}

void GGBaseApp::controllerButton(int button, bool pressed)
{
    if (GGAppScene* scene = currentAppScene())
        scene->controllerButton(button, pressed);
}

// The incoming scene is held across the switch, so a caller may hand over
// its only reference.
void GGBaseApp::setCurrentScene(GGBaseScene* scene)
{
    const GGRef<GGBaseScene> incoming(scene);
    if (GGBaseScene* outgoing = currentScene()) {
        // The outgoing scene is stopped while still current, then unset, and only then is the pool
        // drained, so what it autoreleased goes before the incoming scene is made current and
        // started.
        outgoing->stop();
        ::setCurrentScene(nullptr);
        drainPool();
    }
    ::setCurrentScene(scene);
    // A null scene leaves no current scene and starts nothing.
    if (scene)
        scene->start();
}

GGBaseApp* application() { return g_application; }

void setApplication(GGBaseApp* app)
{
    g_application = app;
    // Both hook sets follow the pointer together.
    setLogHooks(app ? applicationLogHooks() : GGLogHooks{});
    setShellHooks(app ? applicationShellHooks() : GGShellHooks{});
}

void setAppVersion(const GGAppVersion& version) { g_app.version = version; }

GGAppVersion appVersion() { return g_app.version; }

GGString* appVersionText()
{
    // For example, major 2, minor 1 and build 40 give "2.1.40".
    return stringWithFormat("%d.%d.%d", g_app.version.major, g_app.version.minor, g_app.version.build);
}

// Without an application this answers false, as appFullscreen does; appQuit and appSetFullscreen
// then do nothing.
bool appKeyDown(int key) { return g_application && g_application->isKeyDown(key); }

void appQuit()
{
    if (g_application)
        g_application->quit();
}

bool appFullscreen() { return g_application && g_application->isFullscreen(); }

void appSetFullscreen(bool on)
{
    if (g_application)
        g_application->setFullscreen(on);
}
