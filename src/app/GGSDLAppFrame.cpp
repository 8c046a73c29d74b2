// One pass of the main loop (events, then a paced frame) and the timed
// shutdown. Frames are at least the frame delay apart and their dt is capped,
// so a stall never hands the game one huge step; a fixed dt replaces both for
// deterministic runs.
#include "app/GGSDLApp.h"

#include "app/GGAppScene.h"
#include "app/GGAppSound.h"
#include "app/GGLetterbox.h"
#include "app/GGSDLAppOverlay.h"
#include "app/GGSDLAppScreenshot.h"
#include "app/GGTiming.h"
#include "core/GGAutoreleasePool.h"
#include "core/GGClock.h"
#include "core/GGData.h"
#include "core/GGDebugConsole.h"
#include "core/GGFileIO.h"
#include "core/GGLog.h"
#include "core/GGObjectTracker.h"
#include "render/GGConsoleText.h"
#include "render/GGGraphicsContext.h"
#include "render/GGGraphicsRenderer.h"
#include "render/TransformStack.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMaxFrameSeconds = 0.25;
constexpr double kFrameRateFloorSeconds = 0.001;
constexpr double kFrameRateSmoothing = 0.05;
constexpr double kSlowShutdownSeconds = 0.2;

} // namespace

void GGSDLApp::pollEvents()
{
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        dispatchEvent(event);
        if (event.type == SDL_DROPFILE || event.type == SDL_DROPTEXT)
            SDL_free(event.drop.file);
    }
}

void GGSDLApp::injectReplayEvents()
{
    if (!m_replay)
        return;
    const int32_t frame = m_framesDrawn + 1;
    if (m_randomInput && frame <= *m_runMode.randomInputFrames) {
        int width = 0;
        int height = 0;
        if (m_window)
            SDL_GetWindowSize(m_window, &width, &height);
        const GGRandomInput::TargetSource targets{
            .collect = [](const void* app) { return static_cast<const GGSDLApp*>(app)->soakTargets(); },
            .context = this};
        m_randomInput->addFrame(frame, {static_cast<float>(width), static_cast<float>(height)}, targets,
                                *m_replay);
    }
    while (const std::optional<SDL_Event> event = m_replay->next(m_framesDrawn + 1))
        dispatchEvent(*event);
}

void GGSDLApp::runFrame()
{
    GGGraphicsRenderer& renderer = graphicsContext().renderer();
    m_frameSkipped = !renderer.isWindowDrawable();
    if (m_frameSkipped) {
        // Restarting the clock here gives the first frame after the window
        // comes back a small dt instead of the whole time it was away.
        m_frameClock = performanceCounter();
        if (!m_runMode.fixedDt)
            sleep(static_cast<uint32_t>(std::max(m_frameDelay, 0)));
        return;
    }
    double dt = 0;
    if (m_runMode.fixedDt) {
        dt = *m_runMode.fixedDt;
        m_frameClock = performanceCounter();
    } else {
        const double frequency = static_cast<double>(m_counterFrequency);
        const auto elapsed = static_cast<int32_t>(
            static_cast<double>(performanceCounter() - m_frameClock) / frequency * 1000 + 0.5);
        if (elapsed < m_frameDelay)
            sleep(static_cast<uint32_t>(m_frameDelay - elapsed));
        const uint64_t now = performanceCounter();
        dt = std::min(static_cast<double>(now - m_frameClock) / frequency, kMaxFrameSeconds);
        m_frameClock = now;
    }
    if (dt > kFrameRateFloorSeconds) {
        m_frameRate = 1 / dt;
        m_smoothedFrameRate =
            m_frameRate * kFrameRateSmoothing + m_smoothedFrameRate * (1 - kFrameRateSmoothing);
    }
    advanceTotalGameTime(static_cast<float>(dt));
    update(static_cast<float>(dt));
    drawFrame();
    drainPool();
    ++m_framesDrawn;
    if (m_randomInput &&
        (m_framesDrawn % kSoakReportFrames == 0 || m_framesDrawn == *m_runMode.randomInputFrames))
        reportSoak();
    if (m_runMode.frameLimit && m_framesDrawn >= *m_runMode.frameLimit)
        m_quitFlag = true;
}

// The window image is read before it is presented: after the swap its
// contents are undefined.
void GGSDLApp::drawFrame()
{
    GGGraphicsRenderer& renderer = graphicsContext().renderer();
    if (!renderer.beginFrame())
        return;
    draw();
    if (GGAppScene* scene = currentAppScene())
        scene->frameDrawn();
    const int32_t frame = m_framesDrawn + 1;
    const bool lastFrame = m_runMode.frameLimit && frame >= *m_runMode.frameLimit;
    if (lastFrame && !m_runMode.screenshotPath.empty()) {
        writeScreenshot(m_runMode.screenshotPath.c_str());
        m_lastScreenshotWritten = true;
    }
    for (const GGScreenshotRequest& request : m_runMode.screenshotsAt) {
        if (request.frame == frame)
            writeScreenshot(request.path.c_str());
    }
    renderer.endFrame();
}

// A run without a frame limit ends by a quit: "--screenshot" then shows the
// game as it quit, drawn once more without an update, since the window
// image of the frame already presented cannot be read back.
void GGSDLApp::writeLastScreenshot()
{
    if (m_runMode.screenshotPath.empty() || m_lastScreenshotWritten)
        return;
    m_lastScreenshotWritten = true;
    GGGraphicsRenderer& renderer = graphicsContext().renderer();
    if (!renderer.beginFrame())
        return;
    draw();
    writeScreenshot(m_runMode.screenshotPath.c_str());
    renderer.endFrame();
}

void GGSDLApp::writeScreenshot(const char* path)
{
    int width = 0;
    int height = 0;
    if (m_window)
        SDL_GetWindowSizeInPixels(m_window, &width, &height);
    const GGData* pixels = graphicsContext().renderer().readWindowPixels();
    const std::optional<std::vector<uint8_t>> png =
        pixels ? encodePNG(pixels->span(), width, height) : std::nullopt;
    if (!png || !writeFile(path, *png, 0))
        logError("Cannot write the screenshot %s", path);
}

// The scene's request goes out once its whole update is over, so the scene
// never switches away in the middle of its own update.
void GGSDLApp::update(float dt)
{
    updateSound(dt);
    if (GGBaseScene* scene = currentScene()) {
        scene->update(dt);
        scene->dispatchPendingRequest();
    }
}

void GGSDLApp::draw()
{
    transformStack().reset();
    if (GGBaseScene* scene = currentScene())
        scene->draw();
    drawDebugLayers();
}

// Over the composited game: the console, in game-screen units inside the
// letterbox, then the overlay in window pixels.
void GGSDLApp::drawDebugLayers()
{
    const GGDebugConsole* console = debugConsole();
    if (console && console->displayState() != 0) {
        GGGraphicsRenderer& renderer = graphicsContext().renderer();
        if (renderer.beginPass(nullptr)) {
            renderer.setViewportToWindowRect(letterboxRect(GGScaled::No));
            const GGPoint screen = screenSize(GGScaled::No);
            transformStack().reset();
            transformStack().setProjection(0, 0, screen.x, screen.y);
            drawConsole(*console, screen.x, screen.y);
            renderer.endPass();
        }
    }
    drawOverlay();
}

void GGSDLApp::sleep(uint32_t milliseconds) { SDL_Delay(milliseconds); }

void GGSDLApp::shutdown()
{
    struct Step {
        const char* name;
        void (GGSDLApp::*action)();
    };
    static constexpr Step kSteps[] = {
        {"Disable Live Object Tracking", &GGSDLApp::stopObjectTracking},
        {"Shutdown Current Scene", &GGSDLApp::shutdownScene},
        {"Shutdown Base App", &GGSDLApp::shutdownBaseApp},
        {"Shutdown Sound", &GGSDLApp::shutdownSound},
        {"Shutdown Graphics", &GGSDLApp::releaseGraphics},
        {"Shutdown Window", &GGSDLApp::destroyWindow},
        {"Shutdown Game Controller", &GGSDLApp::closeController},
        {"Shutdown SDL", &GGSDLApp::quitSDL},
    };
    for (const Step& step : kSteps) {
        const uint64_t start = performanceCounter();
        (this->*step.action)();
        const double seconds = secondsBetween(start, performanceCounter());
        if (seconds > kSlowShutdownSeconds)
            logMessage("'%s' took %lgs to complete (expected < %lg).", step.name, seconds,
                       kSlowShutdownSeconds);
    }
}

void GGSDLApp::stopObjectTracking() { setObjectTracking(false, false); }

// The scene hears of the shutdown, then stops and goes, so what it holds
// (rooms and their entities, script state, textures) is released while the
// graphics and sound it uses still exist.
void GGSDLApp::shutdownScene()
{
    if (GGAppScene* scene = currentAppScene())
        scene->shutdown();
    setCurrentScene(nullptr);
}

void GGSDLApp::shutdownBaseApp() { GGBaseApp::shutdown(); }

void GGSDLApp::shutdownSound() { stopSound(); }

void GGSDLApp::closeController()
{
    if (m_gameController) {
        SDL_GameControllerClose(m_gameController);
        m_gameController = nullptr;
    }
    if (m_joystick) {
        SDL_JoystickClose(m_joystick);
        m_joystick = nullptr;
    }
}

void GGSDLApp::quitSDL()
{
    if (m_cursor) {
        SDL_FreeCursor(m_cursor);
        m_cursor = nullptr;
    }
    if (m_sdlStarted) {
        SDL_Quit();
        m_sdlStarted = false;
    }
}
