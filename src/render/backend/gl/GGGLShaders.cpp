// Shader sources for the pipeline programs. Matrices arrive as the engine
// stores them (row-vector convention, rows first); OpenGL reads that memory
// as the transposed column-major matrix, so "matrix * vector" in GLSL
// computes the engine's row vector × matrix.
#include "render/backend/gl/GGGLShaders.h"

#include "core/GGLog.h"

#include <algorithm>
#include <string>

namespace {

// With VERTEX_COLOR the per-vertex colour multiplies the "color" tint.
constexpr const char* kTexturedVertex = R"(layout(location = 0) in vec2 position;
layout(location = 1) in vec2 texcoord;
#ifdef VERTEX_COLOR
layout(location = 3) in vec4 vtxcolor;
#endif
uniform mat4 modelViewProj;
uniform mat4 textureMatrix;
uniform vec4 color;
out vec2 vTexcoord;
out vec4 vColor;
void main() {
    gl_Position = modelViewProj * vec4(position, 0.0, 1.0);
    vTexcoord = (textureMatrix * vec4(texcoord, 0.0, 1.0)).xy;
#ifdef VERTEX_COLOR
    vColor = vtxcolor * color;
#else
    vColor = color;
#endif
}
)";

// Multiplies the vertex stage's colour (the tint, times the vertex colour under VERTEX_COLOR) by
// the texel from colorMap, which buildGLPrograms points at texture unit 0.
constexpr const char* kTexturedFragment = R"(in vec2 vTexcoord;
in vec4 vColor;
uniform sampler2D colorMap;
out vec4 fragColor;
void main() {
    fragColor = vColor * texture(colorMap, vTexcoord);
}
)";

// Takes no texcoord, but reads vtxcolor at location 3 as kTexturedVertex does; the tint and the
// vertex colour are multiplied component by component.
constexpr const char* kVertexColoredVertex = R"(layout(location = 0) in vec2 position;
layout(location = 3) in vec4 vtxcolor;
uniform mat4 modelViewProj;
uniform vec4 color;
out vec4 vColor;
void main() {
    gl_Position = modelViewProj * vec4(position, 0.0, 1.0);
    vColor = color * vtxcolor;
}
)";

// Used by both the vertex-coloured and the solid-rect programs; it passes the interpolated colour
// through unchanged.
constexpr const char* kColorFragment = R"(in vec4 vColor;
out vec4 fragColor;
void main() {
    fragColor = vColor;
}
)";

// Position is taken per axis as a fraction between vertex_min and vertex_max. For example, min
// (10,20), max (50,40) and position (1,0.5) give p = (10,20) + (1,0.5)*(40,20) = (50,30).
constexpr const char* kSolidRectVertex = R"(layout(location = 0) in vec2 position;
uniform mat4 modelViewProj;
uniform vec4 color;
uniform vec2 vertex_min;
uniform vec2 vertex_max;
out vec4 vColor;
void main() {
    vec2 p = vertex_min + position * (vertex_max - vertex_min);
    gl_Position = modelViewProj * vec4(p, 0.0, 1.0);
    vColor = color;
}
)";

// The texture's red channel acts as coverage and scales only alpha. For example, vColor
// (1,0,0,0.8) and a red of 0.5 give (1,0,0,0.4).
constexpr const char* kAlphaMaskFragment = R"(in vec2 vTexcoord;
in vec4 vColor;
uniform sampler2D colorMap;
out vec4 fragColor;
void main() {
    fragColor = vColor * vec4(1.0, 1.0, 1.0, texture(colorMap, vTexcoord).r);
}
)";

// compileShader puts this first in every stage, ahead of the defines, because GLSL needs #version
// before anything else.
constexpr const char* kVersion = "#version 330 core\n";
// Goes to both stages of a program. Only kTexturedVertex tests it; the fragment sources ignore it.
constexpr const char* kVertexColorDefine = "#define VERTEX_COLOR\n";

// Defines are placed between the version line and the body of both stages. An empty string adds
// nothing.
struct ProgramSource {
    const char* vertex;
    const char* fragment;
    const char* defines;
};

// In GGProgram order.
constexpr std::array<ProgramSource, kProgramCount> kSources{{
    {kTexturedVertex, kTexturedFragment, ""},
    {kVertexColoredVertex, kColorFragment, ""},
    {kSolidRectVertex, kColorFragment, ""},
    {kTexturedVertex, kTexturedFragment, kVertexColorDefine},
    {kTexturedVertex, kAlphaMaskFragment, kVertexColorDefine},
}};

// Reads the info log of a shader or a linked program. The buffer gets at least one byte, so data()
// is writable even when the driver reports a length of 0.
std::string shaderLog(GLuint object, bool isProgram)
{
    GLint length = 0;
    if (isProgram)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    std::string text(static_cast<size_t>(std::max(length, 1)), '\0');
    if (isProgram)
        glGetProgramInfoLog(object, length, nullptr, text.data());
    else
        glGetShaderInfoLog(object, length, nullptr, text.data());
    return text;
}

// The three pieces are concatenated in order; a null length array means each piece is read up to
// its terminating NUL. On failure the log is written, the shader deleted, and 0 returned.
GLuint compileShader(GLenum stage, const char* defines, const char* source)
{
    const GLuint shader = glCreateShader(stage);
    const std::array<const char*, 3> pieces{kVersion, defines, source};
    glShaderSource(shader, static_cast<GLsizei>(pieces.size()), pieces.data(), nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        logError("GGGraphics: shader compile failed: %s", shaderLog(shader, false).c_str());
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Links only when both stages compiled, and returns 0 on any compile or link failure.
GLuint linkProgram(const ProgramSource& source)
{
    const GLuint vertex = compileShader(GL_VERTEX_SHADER, source.defines, source.vertex);
    const GLuint fragment = compileShader(GL_FRAGMENT_SHADER, source.defines, source.fragment);
    GLuint program = 0;
    if (vertex && fragment) {
        program = glCreateProgram();
        glAttachShader(program, vertex);
        glAttachShader(program, fragment);
        glLinkProgram(program);
        GLint ok = GL_FALSE;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (ok != GL_TRUE) {
            logError("GGGraphics: shader link failed: %s", shaderLog(program, true).c_str());
            glDeleteProgram(program);
            program = 0;
        }
    }
    // Runs on every path. OpenGL ignores a delete of 0, and an attached shader is only flagged,
    // living on until its program is deleted.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    return program;
}

} // namespace

// Entries fill state.programs in kSources order, which is GGProgram order. The loop stops at the
// first failure and leaves the programs built before it in place; deleteGLPrograms frees those.
bool buildGLPrograms(GGGLState& state)
{
    for (size_t i = 0; i < kSources.size(); ++i) {
        GGGLProgram& entry = state.programs[i];
        entry.program = linkProgram(kSources[i]);
        if (!entry.program)
            return false;
        // Every parameter slot is looked up by its kParameterInfo name. A program without that
        // uniform gets -1, which glUniform calls ignore.
        for (size_t slot = 0; slot < entry.locations.size(); ++slot) {
            const std::string name(kParameterInfo[slot].name);
            entry.locations[slot] = glGetUniformLocation(entry.program, name.c_str());
        }
        // The one sampler always reads texture unit 0.
        const GLint sampler = entry.locations[static_cast<size_t>(GGParameterSlot::ColorMap)];
        // The vertex-coloured and solid-rect programs declare no colorMap, so they have -1 here
        // and are skipped.
        if (sampler >= 0) {
            glUseProgram(entry.program);
            glUniform1i(sampler, 0);
        }
    }
    // Unbinds the program and sets the cache to 0, its "unknown" value, so the next draw binds its
    // own program.
    glUseProgram(0);
    state.boundProgram = 0;
    return true;
}

// Also resets every location, so the entry is back to its default. A partly built state can be
// passed.
void deleteGLPrograms(GGGLState& state)
{
    for (GGGLProgram& entry : state.programs) {
        if (entry.program)
            glDeleteProgram(entry.program);
        entry = {};
    }
}
