// The GPU tests skip only where no OpenGL context can be made: a device that
// fails once its context exists fails them. Each case breaks the start-up
// for real. Mesa writes every shader source it is given into
// MESA_SHADER_DUMP_PATH and takes a file of the same name from
// MESA_SHADER_READ_PATH in its place, so a copy of our sources that does not
// compile goes through the backend's own compile; a fixed render size past
// the driver's limit refuses the window target.
#include "GLTestWindow.h"

#include <SDL_opengl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

enum class Sources { AsBuilt, Broken };

struct StartCase {
    const char* name;
    Sources sources;
    GGPoint fixedRenderSize;
    std::vector<std::string> reasonHas;
};

const StartCase kStartCases[] = {
    {"ShadersThatDoNotCompile",
     Sources::Broken,
     {},
     {"the OpenGL context exists but its shader programs did not build",
      "GGGraphics: shader compile failed: 0:1(1): error"}},
    {"WindowTargetTheDriverRefuses",
     Sources::AsBuilt,
     {100000, 100000},
     {"the OpenGL context exists but its window target could not be made"}},
};

void PrintTo(const StartCase& c, std::ostream* out) { *out << c.name; }

// In GLStart order.
constexpr const char* kStartNames[] = {"Ready", "NoContext", "Broken"};

const char* nameOf(GLStart start) { return kStartNames[static_cast<size_t>(start)]; }

// The driver's version text after a start-up that must succeed, or nothing
// when no context can be made here.
std::optional<std::string> driverVersion()
{
    SDL_Window* window = nullptr;
    std::optional<std::string> version;
    if (openGLTestWindow({16, 16}, {}, window).start == GLStart::Ready) {
        using GetString = const GLubyte*(APIENTRY*)(GLenum);
        const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
        version = reinterpret_cast<const char*>(getString(GL_VERSION));
    }
    closeGLTestWindow(window);
    return version;
}

// Mesa reads both folders' names at its first compile in the process and
// never again when they were unset then, so they are set before any context.
class ShaderFolders {
  public:
    ShaderFolders()
    {
        fs::remove_all(m_root);
        fs::create_directories(dumped());
        fs::create_directories(replacing());
        setenv("MESA_SHADER_DUMP_PATH", dumped().c_str(), 1);
        setenv("MESA_SHADER_READ_PATH", replacing().c_str(), 1);
    }
    ~ShaderFolders()
    {
        unsetenv("MESA_SHADER_DUMP_PATH");
        unsetenv("MESA_SHADER_READ_PATH");
        fs::remove_all(m_root);
    }
    ShaderFolders(const ShaderFolders&) = delete;
    ShaderFolders& operator=(const ShaderFolders&) = delete;

    bool anyDumped() const { return !fs::is_empty(dumped()); }

    // Every source the driver saw comes back as text no compiler takes.
    void breakEverySource() const
    {
        for (const fs::directory_entry& entry : fs::directory_iterator(dumped()))
            std::ofstream(replacing() / entry.path().filename()) << "this is not a shader\n";
    }

  private:
    fs::path dumped() const { return m_root / "dumped"; }
    fs::path replacing() const { return m_root / "replacing"; }

    const fs::path m_root = fs::path(testing::TempDir()) / ("gl-shaders-" + std::to_string(getpid()));
};

class GLTestWindowStart : public testing::TestWithParam<StartCase> {};

} // namespace

TEST_P(GLTestWindowStart, FailsOnceAContextExists)
{
    const StartCase& c = GetParam();
    const ShaderFolders shaders;
    const std::optional<std::string> version = driverVersion();
    if (!version)
        GTEST_SKIP() << "no OpenGL context on this machine";
    if (c.sources == Sources::Broken) {
        if (version->find("Mesa") == std::string::npos || !shaders.anyDumped())
            GTEST_SKIP() << "the driver (" << *version
                         << ") dumps no shader sources: not Mesa, or this process compiled shaders before";
        shaders.breakEverySource();
    }
    SDL_Window* window = nullptr;
    const GLTestWindow opened = openGLTestWindow({16, 16}, c.fixedRenderSize, window);
    closeGLTestWindow(window);
    EXPECT_STREQ(nameOf(opened.start), nameOf(GLStart::Broken)) << opened.reason;
    for (const std::string& text : c.reasonHas)
        EXPECT_THAT(opened.reason, testing::HasSubstr(text));
}

INSTANTIATE_TEST_SUITE_P(Start, GLTestWindowStart, testing::ValuesIn(kStartCases),
                         [](const testing::TestParamInfo<StartCase>& info) { return info.param.name; });
