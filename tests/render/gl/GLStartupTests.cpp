// The graphics start-up's fatal ends on the OpenGL backend, each reached for
// real: no video system to load OpenGL from, a window made without OpenGL,
// and a fixed render size past what the driver can allocate. Every one ends
// the process with the message naming the renderer.
#include "GLTestWindow.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

enum class Video { Stopped, Started };

struct StartupCase {
    const char* name;
    Video video;
    uint32_t windowFlags;
    GGPoint fixedRenderSize;
    std::vector<std::string> lines;
};

const StartupCase kStartupCases[] = {
    {"NoVideoSystem",
     Video::Stopped,
     0,
     {},
     {"GGGraphics: Selecting OpenGL 3.3 Renderer Failed",
      "Your graphics card does not support the OpenGL 3.3 features the game requires."}},
    {"WindowWithoutOpenGL",
     Video::Started,
     SDL_WINDOW_HIDDEN,
     {},
     {"Failed to create a OpenGL 3.3 renderer."}},
    {"RenderSizePastTheDriverLimit",
     Video::Started,
     SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL,
     {100000, 100000},
     {"Failed to create a OpenGL 3.3 render target for the main window."}},
};

void PrintTo(const StartupCase& c, std::ostream* out) { *out << c.name; }

void startGraphicsFor(const StartupCase& c)
{
    SDL_Window* window = nullptr;
    if (c.video == Video::Started) {
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        window = SDL_CreateWindow("startup", 0, 0, 16, 16, c.windowFlags);
    } else {
        SDL_Quit();
    }
    createGraphicsContext(GGBackendKind::OpenGL).renderer().setFixedRenderSize(c.fixedRenderSize);
    startGraphics(window, 0);
}

class GraphicsStartupDeathTest : public testing::TestWithParam<StartupCase> {
  protected:
    void SetUp() override
    {
        // The child runs the test again from the start rather than sharing
        // the parent's OpenGL driver threads.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        SDL_Window* window = nullptr;
        const GLTestWindow opened = openGLTestWindow({16, 16}, {}, window);
        closeGLTestWindow(window);
        if (opened.start == GLStart::NoContext)
            GTEST_SKIP() << opened.reason;
        ASSERT_TRUE(opened.start == GLStart::Ready) << opened.reason;
    }
};

} // namespace

TEST_P(GraphicsStartupDeathTest, EndsTheProcessNamingTheRenderer)
{
    const StartupCase& c = GetParam();
    std::vector<testing::Matcher<const std::string&>> lines;
    for (const std::string& line : c.lines)
        lines.push_back(testing::HasSubstr(" " + line + "\r\n"));
    EXPECT_EXIT(startGraphicsFor(c), testing::ExitedWithCode(EXIT_FAILURE), testing::AllOfArray(lines));
}

INSTANTIATE_TEST_SUITE_P(Startup, GraphicsStartupDeathTest, testing::ValuesIn(kStartupCases),
                         [](const testing::TestParamInfo<StartupCase>& info) { return info.param.name; });
