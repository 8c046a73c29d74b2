// The application on SDL: the window and its letterbox, the event loop and
// the dispatch of SDL events to the application's operations, frame pacing,
// cursor, clipboard, text input, controllers, message boxes and the timed
// shutdown. What a game adds (identity, content, settings, the first scene)
// is GameApp's.
#pragma once

#include "app/GGBaseApp.h"
#include "app/GGInputReplay.h"
#include "app/GGRandomInput.h"
#include "core/GGRef.h"
#include "core/GGString.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

union SDL_Event;
typedef struct _SDL_Joystick SDL_Joystick;
typedef struct _SDL_GameController SDL_GameController;
struct SDL_Cursor;

// The per-user folder's organisation and application names.
constexpr const char* kOrganisation = "Hollow Lantern";
constexpr const char* kApplicationName = "Velmora";
constexpr const char* kWindowTitle = "Velmora";

// The version a run starts with; packed archives may give another build.
constexpr GGAppVersion kEngineVersion{1, 2, 0};

// The trigger axes count as pressed only at their full value.
constexpr int kTriggerPressedValue = 32767;

// "--screenshot-at FRAME:FILE".
struct GGScreenshotRequest {
    int32_t frame = 0;
    std::string path;
};

// How a run behaves beyond what the player's preferences say.
struct GGRunMode {
    // No visible window and no message box: messages go to standard error.
    bool headless = false;
    // Every frame gets this dt and nothing sleeps.
    std::optional<float> fixedDt;
    // The loop ends normally once this many frames were drawn.
    std::optional<int32_t> frameLimit;
    // Where the last frame's window image goes as a PNG; empty for none.
    std::string screenshotPath;
    // Script print output also goes, bare, to standard output.
    bool printStdout = false;
    // Seeds the engine's random generator and stands in for the clock
    // randomseed() reads.
    std::optional<uint32_t> seed;
    // Recorded input replayed into the event dispatch; empty for none.
    std::string inputPath;
    // Window images written after the given frames are drawn.
    std::vector<GGScreenshotRequest> screenshotsAt;
    // Frames of random input made from the seed and replayed (soak runs).
    std::optional<int32_t> randomInputFrames;
    // The saved-game slot the game restores right after its boot scripts.
    std::optional<int32_t> loadSlot;
    // A folder of save files the game restores one by one and reports on.
    std::string checkSavesFolder;
    // A headless run plays on with the game halted after an error instead
    // of ending with kExitHalted.
    bool keepGoing = false;
    // Only the game's own quit ends the run well: the input running out or
    // the frame limit ends it with kExitNoQuit.
    bool expectQuit = false;
};

class GGSDLApp : public GGBaseApp {
  public:
    GGSDLApp();
    ~GGSDLApp() override;

    int run(int argc, char** argv) override;
    // SDL without audio, then controllers, then the base.
    bool initialize() override;
    // The eight timed steps; each tolerates having run before.
    void shutdown() override;
    bool quitRequested() override;
    void quit() override;
    void fatalError(const char* text) override;
    bool createWindow(GGPoint windowSize, GGPoint insets, GGPoint screenSize, uint32_t flags) override;
    void setWindowTitle(const char* title) override;
    bool setFullscreen(bool on) override;
    bool setWindowPosition(GGPoint position) override;
    bool setWindowSize(GGPoint size) override;
    bool isFullscreen() override { return m_fullscreen; }
    GGPoint resizeWindow(GGPoint size) override;
    SDL_Window* window() override { return m_window; }
    GGString* clipboardText() override;
    void setClipboardText(GGString* text) override;
    void setCursorMode(int mode) override;
    void startTextInput() override;
    void stopTextInput() override;
    void runFrame() override;
    void update(float dt) override;
    void draw() override;
    void sleep(uint32_t milliseconds) override;
    void fullscreenFailed() override;
    void showMessageBox(int level, const char* title, const char* text) override;
    bool isKeyDown(int key) override;
    GGPoint controllerAxis(int which) override;

    // Opens the first game controller, else a plain joystick with more than
    // two axes, and names what it opened.
    virtual void openControllers();
    virtual void destroyWindow();

    // One SDL event through the dispatch table.
    void dispatchEvent(const SDL_Event& event);
    // Set by an accepted quit event or the frame limit; the loop ends after
    // the current frame.
    bool quitFlag() const { return m_quitFlag; }

    void setRunMode(const GGRunMode& mode) { m_runMode = mode; }
    // The replay's events for the coming frame go through dispatchEvent.
    void setInputReplay(GGInputReplay replay) { m_replay = std::move(replay); }
    const GGRunMode& runMode() const { return m_runMode; }
    void setFrameDelay(int32_t milliseconds) { m_frameDelay = milliseconds; }
    int32_t frameDelay() const { return m_frameDelay; }
    double frameRate() const { return m_frameRate; }
    double smoothedFrameRate() const { return m_smoothedFrameRate; }
    bool frameSkipped() const { return m_frameSkipped; }
    int32_t framesDrawn() const { return m_framesDrawn; }
    bool hasFocus() const { return m_hasFocus; }
    bool textInputActive() const { return m_textInputActive; }
    bool resizedOnce() const { return m_resizedOnce; }
    GGString* controllerName() const { return m_controllerName.get(); }

  protected:
    // SDL, its version trace and the controllers; false when SDL cannot
    // start.
    bool startPlatform();
    // Shutdown unless "fastQuit", then the process ends with the status.
    [[noreturn]] void quitWithStatus(int status);

  public:
    // The scene asked for a fresh scene once this frame is over (a saved
    // game is restored into a freshly booted one).
    void requestRestart() { m_reloadAsked = true; }
    // Ends the run as a quit does, with this status.
    [[noreturn]] void quitRunWithStatus(int status);
    // The texture cache and the graphics context, renderer before device.
    void releaseGraphics();

  private:
    void dispatchKeyDown(const SDL_Event& event);
    void dispatchTextKey(int key, int modifiers);
    void dispatchMouseButton(const SDL_Event& event, bool down);
    void dispatchControllerAxis(int axis, int value);
    void dispatchTrigger(bool& state, int value, int button);
    void dispatchWindowEvent(const SDL_Event& event);
    void pollEvents();
    void injectReplayEvents();
    // Loads --input and applies --seed; false after printing why.
    bool prepareRun();
    void drawFrame();
    void drawDebugLayers();
    // The window's picture as a PNG; an error names the file when that
    // fails.
    void writeScreenshot(const char* path);
    // "--screenshot" of a run that ends by a quit rather than its frame
    // limit: once, at the end.
    void writeLastScreenshot();
    // Headless and not "--keep-going": an error that halted the game ends
    // the run.
    bool haltEndsRun() const;
    // Logs the quit and remembers that the game, not the input, ended the
    // run.
    void noteGameQuit();
    // The exit status of a run ending now, said on standard error when it
    // is not 0.
    int endStatus() const;

    // Soak runs on random input. A game that quits before the input is over
    // is started again as a new scene, so the run lasts its frames and the
    // game's start and stop are soaked too; the subclass that knows how to
    // make the game's scene does it.
    virtual void restartGame() {}
    // A minute of play at the usual soak step of 0.016 s.
    static constexpr int32_t kSoakReportFrames = 3750;
    bool soakGoesOn() const;
    // The window pixels of what the current scene offers as touchable.
    std::vector<GGPoint> soakTargets() const;
    // One report line on standard error: the frame, resident memory, the
    // restarts so far and the scene's own account.
    void reportSoak() const;
    void restartIfAsked();

    void stopObjectTracking();
    void shutdownScene();
    void shutdownBaseApp();
    void shutdownSound();
    void closeController();
    void quitSDL();

    double m_frameRate = 0;
    double m_smoothedFrameRate = 0;
    SDL_Window* m_window = nullptr;
    bool m_resizedOnce = false;
    bool m_ignoreQuit = false;
    bool m_textInputActive = false;
    bool m_hasFocus = true;
    SDL_Joystick* m_joystick = nullptr;
    SDL_GameController* m_gameController = nullptr;
    GGPoint m_leftStick;
    GGPoint m_rightStick;
    bool m_leftTrigger = false;
    bool m_rightTrigger = false;
    bool m_frameSkipped = false;
    GGRef<GGString> m_controllerName;
    int32_t m_frameDelay = 10;
    bool m_fullscreen = false;
    bool m_sdlStarted = false;
    bool m_quitFlag = false;
    SDL_Cursor* m_cursor = nullptr;
    int32_t m_framesDrawn = 0;
    GGRunMode m_runMode;
    std::optional<GGInputReplay> m_replay;
    std::optional<GGRandomInput> m_randomInput;
    bool m_restartAsked = false;
    bool m_reloadAsked = false;
    bool m_lastScreenshotWritten = false;
    bool m_gameQuit = false;
    int32_t m_restarts = 0;
};
