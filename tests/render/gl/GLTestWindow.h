// What the GPU tests share: an OpenGL graphics context on SDL's offscreen
// driver (EGL, Mesa's software rasteriser; no display needed) attached to a
// hidden window, skipping only where no context can be made, the window's
// pixels, and colour comparison with a tolerance of one step.
#pragma once

#include "LogCapture.h"
#include "core/GGData.h"
#include "render/GGGraphicsContext.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

using Rgba = std::array<int, 4>;

constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kBlack{0, 0, 0, 255};

inline testing::AssertionResult near(const Rgba& actual, const Rgba& expected, int tolerance = 1)
{
    for (size_t i = 0; i < 4; ++i) {
        if (std::abs(actual[i] - expected[i]) > tolerance) {
            return testing::AssertionFailure()
                   << "got (" << actual[0] << ", " << actual[1] << ", " << actual[2] << ", " << actual[3]
                   << "), expected (" << expected[0] << ", " << expected[1] << ", " << expected[2] << ", "
                   << expected[3] << ")";
        }
    }
    return testing::AssertionSuccess();
}

// The window's picture as presenting shows it, rows top-down.
class WindowPixels {
  public:
    explicit WindowPixels(GGIntSize size) : m_size(size)
    {
        if (GGData* data = graphicsContext().renderer().readWindowPixels())
            m_bytes.assign(data->bytes(), data->bytes() + data->length());
    }
    bool complete() const
    {
        return m_bytes.size() == static_cast<size_t>(m_size.width) * static_cast<size_t>(m_size.height) * 4;
    }
    Rgba at(int32_t x, int32_t row) const
    {
        const size_t offset =
            (static_cast<size_t>(row) * static_cast<size_t>(m_size.width) + static_cast<size_t>(x)) * 4;
        return {m_bytes[offset], m_bytes[offset + 1], m_bytes[offset + 2], m_bytes[offset + 3]};
    }

  private:
    GGIntSize m_size;
    std::vector<uint8_t> m_bytes;
};

// How far the OpenGL start-up of a test window got. Only NoContext lets a
// test skip: a machine without OpenGL 3.3 cannot run the GPU tests, but once
// a context exists, shaders that do not build or a window target the driver
// refuses are the engine's fault and fail the test.
enum class GLStart { Ready, NoContext, Broken };

struct GLTestWindow {
    GLStart start;
    // Why the window is not ready, with the errors logged on the way.
    std::string reason;
};

// The context goes before its window.
inline void closeGLTestWindow(SDL_Window*& window)
{
    destroyGraphicsContext();
    if (window)
        SDL_DestroyWindow(window);
    window = nullptr;
}

// openGLTestWindow's steps, leaving whatever it made open.
inline GLTestWindow startGLTestWindow(GGIntSize size, GGPoint fixedRenderSize, SDL_Window*& window)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return {GLStart::NoContext, std::string("SDL video did not start: ") + SDL_GetError()};
    // Mesa's software rasteriser leaves a few blocks behind when its driver
    // is unloaded, which the leak checker would blame on us; one extra load
    // that is never undone keeps the driver, and those blocks reachable,
    // until the process ends.
    SDL_GL_LoadLibrary(nullptr);
    GGGraphicsContext& context = createGraphicsContext(GGBackendKind::OpenGL);
    if (!context.device().initializeDevice(0, {}))
        return {GLStart::NoContext, "no OpenGL library could be loaded"};
    window = SDL_CreateWindow("gl tests", 0, 0, size.width, size.height,
                              SDL_WINDOW_HIDDEN | context.backend().windowFlags());
    if (!window)
        return {GLStart::NoContext, std::string("no OpenGL window: ") + SDL_GetError()};
    context.renderer().setFixedRenderSize(fixedRenderSize);
    // The backend logs the driver's words (a shader compiler's text); they
    // belong in the failure message.
    const LogCapture log;
    const auto broken = [&log](std::string reason) {
        for (const std::string& error : log.errors())
            reason += "\n" + error;
        return GLTestWindow{GLStart::Broken, reason};
    };
    switch (context.renderer().attachWindow(window, false)) {
    case GGGraphicsRenderer::AttachResult::NoCommandContext:
        return {GLStart::NoContext, "no OpenGL 3.3 core context could be made"};
    case GGGraphicsRenderer::AttachResult::NoWindowTarget:
        return broken("the OpenGL context exists but its window target could not be made");
    case GGGraphicsRenderer::AttachResult::Attached: break;
    }
    if (!context.backend().createPipelines())
        return broken("the OpenGL context exists but its shader programs did not build");
    return {GLStart::Ready, {}};
}

// A fresh OpenGL context with a hidden window of the size, attached with the
// fixed render size, pipelines built. Short of Ready the context and window
// are closed again, so a test that skips or fails leaves nothing open.
inline GLTestWindow openGLTestWindow(GGIntSize size, GGPoint fixedRenderSize, SDL_Window*& window)
{
    GLTestWindow opened = startGLTestWindow(size, fixedRenderSize, window);
    if (opened.start != GLStart::Ready)
        closeGLTestWindow(window);
    return opened;
}
