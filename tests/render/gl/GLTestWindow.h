// What the GPU tests share: an OpenGL graphics context on SDL's offscreen
// driver (EGL, Mesa's software rasteriser; no display needed) attached to a
// hidden window, the window's pixels, and colour comparison with a
// tolerance of one step.
#pragma once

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

// A fresh OpenGL context with a hidden window of the size, attached with the
// fixed render size, pipelines built. Returns why the tests must skip, or an
// empty text; window is set whenever a window was made.
inline std::string openGLTestWindow(GGIntSize size, GGPoint fixedRenderSize, SDL_Window*& window)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return std::string("SDL video did not start: ") + SDL_GetError();
    // Mesa's software rasteriser leaves a few blocks behind when its driver
    // is unloaded, which the leak checker would blame on us; one extra load
    // that is never undone keeps the driver, and those blocks reachable,
    // until the process ends.
    SDL_GL_LoadLibrary(nullptr);
    GGGraphicsContext& context = createGraphicsContext(GGBackendKind::OpenGL);
    if (!context.device().initializeDevice(0, {}))
        return "no OpenGL library could be loaded";
    window = SDL_CreateWindow("gl tests", 0, 0, size.width, size.height,
                              SDL_WINDOW_HIDDEN | context.backend().windowFlags());
    if (!window)
        return std::string("no OpenGL window: ") + SDL_GetError();
    context.renderer().setFixedRenderSize(fixedRenderSize);
    if (context.renderer().attachWindow(window, false) != GGGraphicsRenderer::AttachResult::Attached)
        return "no OpenGL 3.3 core context could be made";
    if (!context.backend().createPipelines())
        return "the shader programs did not build";
    return {};
}

// The context goes before its window.
inline void closeGLTestWindow(SDL_Window*& window)
{
    destroyGraphicsContext();
    if (window)
        SDL_DestroyWindow(window);
    window = nullptr;
}
