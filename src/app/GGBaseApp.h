// The application's table of operations and the behaviour each has before a
// platform implements it: input goes to the current scene, window and
// clipboard requests do nothing. Exactly one application exists; the log's
// hooks reach it through the process-wide pointer.
#pragma once

#include "core/GGGeometry.h"

#include <cstdint>

class GGBaseScene;
class GGDictionary;
class GGString;
struct SDL_Window;

// Window flags of createWindow.
enum GGWindowFlags : uint32_t {
    kWindowResizable = 1,
    kWindowFullscreen = 4,
    kWindowIgnoreQuit = 8,
};

// Levels of showMessageBox.
enum GGMessageLevel : int {
    kMessageInformation = 1,
    kMessageWarning = 2,
    kMessageError = 3,
};

// Button flags of pointer events.
enum GGPointerButtons : int {
    kButtonLeft = 1,
    kButtonRight = 2,
    kButtonMiddle = 4,
    kButtonTouch = 32,
};

// Controller buttons are the platform's button numbers plus this base; the
// triggers report as two buttons after the last real one.
constexpr int kControllerButtonBase = 0x4000;
constexpr int kRightTriggerButton = 0x4010;
constexpr int kLeftTriggerButton = 0x4011;

// The exit statuses of the process.
enum GGExitStatus : int {
    kExitNormal = 0,
    // Start-up failed, "--rmprefs" ran, or a fatal error ended the program.
    kExitFailed = 1,
    // A bad command line or input file, refused before the run.
    kExitUsage = 2,
    // A headless run whose game halted on an error (unless "--keep-going").
    kExitHalted = 3,
    // "--expect-quit" and the run ended before the game quit.
    kExitNoQuit = 4,
};

class GGBaseApp {
  public:
    GGBaseApp();
    virtual ~GGBaseApp();
    GGBaseApp(const GGBaseApp&) = delete;
    GGBaseApp& operator=(const GGBaseApp&) = delete;

    // The whole program; the result is the exit status.
    virtual int run(int argc, char** argv) = 0;
    // Pushes an autorelease pool and creates the event manager.
    virtual bool initialize();
    // Saves the user and private preferences when changed, then closes the
    // debug console.
    virtual void shutdown();
    virtual bool quitRequested();
    // Ends the process with status 0 on a platform; does nothing here.
    virtual void quit() {}
    // Ends the process with a failure status on a platform.
    virtual void fatalError([[maybe_unused]] const char* text) {}
    virtual bool createWindow(GGPoint windowSize, GGPoint insets, GGPoint screenSize, uint32_t flags) = 0;
    virtual void setWindowTitle([[maybe_unused]] const char* title) {}
    virtual void setWindowTitleString(const GGString* title);
    virtual bool setFullscreen([[maybe_unused]] bool on) { return false; }
    virtual bool setWindowPosition([[maybe_unused]] GGPoint position) { return false; }
    virtual bool setWindowSize([[maybe_unused]] GGPoint size) { return false; }
    virtual bool isFullscreen() { return false; }
    virtual GGPoint resizeWindow([[maybe_unused]] GGPoint size) { return {}; }
    virtual SDL_Window* window() { return nullptr; }
    virtual int warningRaised([[maybe_unused]] const char* text) { return 0; }
    // 1 suppresses the rest of the error report.
    virtual int errorRaised([[maybe_unused]] const char* text) { return 0; }
    virtual void fatalRaised([[maybe_unused]] const char* text) {}
    virtual void fileDropped([[maybe_unused]] GGString* path) {}
    virtual GGString* clipboardText() { return nullptr; }
    virtual void setClipboardText([[maybe_unused]] GGString* text) {}
    // 0 hides the cursor, 2 shows the hand, anything else the arrow.
    virtual void setCursorMode([[maybe_unused]] int mode) {}
    virtual void startTextInput() {}
    virtual void stopTextInput() {}
    virtual bool startGame([[maybe_unused]] GGDictionary* arguments) { return true; }
    virtual void resetFrameClock();
    virtual void runFrame() = 0;
    virtual void update(float dt) = 0;
    virtual void draw() = 0;
    virtual void sleep([[maybe_unused]] uint32_t milliseconds) {}
    virtual void closeDebugConsole();
    virtual void willEnterBackground() {}
    virtual void lowMemory() {}
    virtual void fullscreenFailed() {}
    virtual void windowResized();
    virtual void focusChanged([[maybe_unused]] bool focused) {}
    virtual void showMessageBox([[maybe_unused]] int level, [[maybe_unused]] const char* title,
                                [[maybe_unused]] const char* text)
    {
    }
    // Window points are converted to game-screen points (y up) on the way.
    virtual void mouseDown(GGPoint point, int buttons);
    virtual void mouseDrag(GGPoint point, int buttons);
    virtual void mouseUp(GGPoint point, int buttons);
    virtual void mouseCancel(GGPoint point, int buttons);
    virtual void mouseMove(GGPoint point, int buttons);
    virtual void mouseWheel(GGPoint delta);
    virtual void scancodeDown(int scancode, int key, const char* name);
    virtual void textInput(int key, int modifiers);
    virtual void keyDown(int key, int modifiers);
    virtual void keyUp(int key, int modifiers);
    virtual bool isKeyDown([[maybe_unused]] int key) { return false; }
    // 1 left stick, 2 right stick, the trigger buttons their state twice.
    virtual GGPoint controllerAxis([[maybe_unused]] int which) { return {}; }
    virtual void sticksMoved(GGPoint left, GGPoint right);
    virtual void controllerButton(int button, bool pressed);
    virtual void haltAt([[maybe_unused]] const char* file, [[maybe_unused]] int line) {}

    // Stops and releases the current scene (draining the pool, so what it
    // autoreleased goes with it), then makes the scene current and starts it.
    void setCurrentScene(GGBaseScene* scene);

    uint64_t frameClock() const { return m_frameClock; }

  protected:
    uint64_t m_frameClock = 0;
    uint64_t m_counterFrequency = 0;
};

// The one application, or null. Setting it connects the log's hooks to it;
// null disconnects them.
GGBaseApp* application();
void setApplication(GGBaseApp* app);

// The program's version; the build number changes when the archives carry
// one.
struct GGAppVersion {
    int major = 0;
    int minor = 0;
    int build = 0;
};
void setAppVersion(const GGAppVersion& version);
GGAppVersion appVersion();
// "major.minor.build".
GGString* appVersionText();
