// A GameApp for tests: a clock moved by hand, sleeps that move it, operations
// that write what they were called with into one call list, and a scratch
// per-user folder (XDG_DATA_HOME) so start-up's preference paths never touch
// the real one. Graphics run on the recording backend.
#pragma once

#include "app/GGTiming.h"
#include "app/GameApp.h"
#include "core/GGFormat.h"
#include "core/GGPaths.h"
#include "core/GGUserPrefs.h"
#include "core/ScratchFolder.h"
#include "render/GGGraphicsContext.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

// Milliseconds since the test began.
class ManualClock {
  public:
    static constexpr uint64_t kTicksPerSecond = 1000;

    ManualClock()
    {
        setCounterSource({[] { return s_now; }, kTicksPerSecond});
    }
    ~ManualClock() { setCounterSource({}); }
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    static void advance(uint64_t milliseconds) { s_now += milliseconds; }
    static uint64_t now() { return s_now; }

  private:
    static inline uint64_t s_now = 1000;
};

class RecordingApp : public GameApp {
  public:
    std::vector<std::string> calls;
    // createWindow's arguments; it answers false so startGame stops there.
    GGPoint windowSize;
    GGPoint screenSize;
    uint32_t windowFlags = 0;
    bool windowRequested = false;

    bool createWindow(GGPoint size, [[maybe_unused]] GGPoint insets, GGPoint screen, uint32_t flags) override
    {
        windowRequested = true;
        windowSize = size;
        screenSize = screen;
        windowFlags = flags;
        return false;
    }
    void sleep(uint32_t milliseconds) override
    {
        record("sleep %u", milliseconds);
        ManualClock::advance(milliseconds);
    }
    void update(float dt) override
    {
        record("update %g", static_cast<double>(dt));
        GameApp::update(dt);
    }
    void draw() override { record("draw"); }
    void mouseDown(GGPoint p, int buttons) override { record("mouseDown %g,%g %d", p.x, p.y, buttons); }
    void mouseDrag(GGPoint p, int buttons) override { record("mouseDrag %g,%g %d", p.x, p.y, buttons); }
    void mouseUp(GGPoint p, int buttons) override { record("mouseUp %g,%g %d", p.x, p.y, buttons); }
    void mouseMove(GGPoint p, int buttons) override { record("mouseMove %g,%g %d", p.x, p.y, buttons); }
    void mouseWheel(GGPoint delta) override { record("mouseWheel %g,%g", delta.x, delta.y); }
    void scancodeDown(int scancode, int key, const char* name) override
    {
        record("scancodeDown %d %d %s", scancode, key, name);
    }
    void textInput(int key, int modifiers) override { record("textInput %d %#x", key, modifiers); }
    void keyDown(int key, int modifiers) override { record("keyDown %d %#x", key, modifiers); }
    void keyUp(int key, int modifiers) override { record("keyUp %d %#x", key, modifiers); }
    void sticksMoved(GGPoint left, GGPoint right) override
    {
        record("sticksMoved %g,%g %g,%g", left.x, left.y, right.x, right.y);
    }
    void controllerButton(int button, bool pressed) override
    {
        record("controllerButton %#x %d", button, pressed);
    }
    void focusChanged(bool focused) override { record("focusChanged %d", focused); }
    void fileDropped(GGString* path) override { record("fileDropped '%@'", path); }
    void closeDebugConsole() override
    {
        record("closeDebugConsole");
        GameApp::closeDebugConsole();
    }
    void destroyWindow() override
    {
        record("destroyWindow");
        GameApp::destroyWindow();
    }

    template <class... Args> void record(const char* format, Args... args)
    {
        calls.push_back(formatText(format, args...));
    }
};

// A scratch per-user folder for SDL's preference paths and the engine's data
// directory, the stores reloaded from it, and the recording graphics backend.
class AppTest : public testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.made());
        const char* previous = std::getenv("XDG_DATA_HOME");
        m_previousDataHome = previous ? std::optional<std::string>(previous) : std::nullopt;
        setenv("XDG_DATA_HOME", m_folder.path().c_str(), 1);
        setDataDirectory(kOrganisation, kApplicationName);
        discardPrefs();
        createGraphicsContext(GGBackendKind::Null);
    }
    void TearDown() override
    {
        destroyGraphicsContext();
        discardPrefs();
        setDataDirectoryPath(nullptr);
        if (m_previousDataHome)
            setenv("XDG_DATA_HOME", m_previousDataHome->c_str(), 1);
        else
            unsetenv("XDG_DATA_HOME");
    }

    // The game's per-user folder, where "Prefs.json" lives.
    std::string dataFile(const char* name) const
    {
        return (m_folder.path() / kOrganisation / kApplicationName / name).string();
    }
    // Replaces "Prefs.json"; the next read loads it.
    void writePrefs(std::string_view text)
    {
        m_folder.put(std::string(kOrganisation) + "/" + kApplicationName + "/Prefs.json", text);
        discardPrefs();
    }

  private:
    ScratchFolder m_folder;
    std::optional<std::string> m_previousDataHome;
};
