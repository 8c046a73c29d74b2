// Texture upload, render targets, read-back, and mesh upload and draw.
#include "render/backend/gl/GGGLResources.h"

#include <cstring>

namespace {

struct FormatEntry {
    GGPixelFormat format;
    GLint internalFormat;
    GLenum layout;
};

// One entry per supported pixel format: OneByte uploads as a single red channel and RGBA8 as four
// bytes.
constexpr std::array kFormats{
    FormatEntry{GGPixelFormat::OneByte, GL_R8, GL_RED},
    FormatEntry{GGPixelFormat::RGBA8, GL_RGBA8, GL_RGBA},
};

// Returns nullptr for any format not listed, and allocate then fails.
const FormatEntry* formatEntry(GGPixelFormat format)
{
    for (const FormatEntry& entry : kFormats) {
        if (entry.format == format)
            return &entry;
    }
    return nullptr;
}

struct PrimitiveMode {
    GGPrimitive primitive;
    GLenum mode;
};

constexpr std::array kPrimitiveModes{
    PrimitiveMode{GGPrimitive::TriangleList, GL_TRIANGLES},
    PrimitiveMode{GGPrimitive::TriangleStrip, GL_TRIANGLE_STRIP},
    PrimitiveMode{GGPrimitive::LineStrip, GL_LINE_STRIP},
    PrimitiveMode{GGPrimitive::LineList, GL_LINES},
};

// A primitive not in the table draws as a triangle list.
GLenum modeFor(GGPrimitive primitive)
{
    for (const PrimitiveMode& entry : kPrimitiveModes) {
        if (entry.primitive == primitive)
            return entry.mode;
    }
    return GL_TRIANGLES;
}

GLint filterFor(bool linear) { return linear ? GL_LINEAR : GL_NEAREST; }

} // namespace

GGGLTexture::~GGGLTexture() { destroy(); }

void GGGLTexture::destroy()
{
    // GL calls are made only while the context is alive, but the names and flags are cleared
    // either way; glDelete* ignores names that are 0.
    if (m_state->alive) {
        // Clears the cached binding, so a later texture given the same name is not taken as
        // already bound.
        if (m_state->boundTexture == m_texture)
            m_state->boundTexture = 0;
        glDeleteTextures(1, &m_texture);
        glDeleteFramebuffers(1, &m_framebuffer);
        glDeleteBuffers(1, &m_readbackBuffer);
    }
    m_texture = 0;
    m_framebuffer = 0;
    m_readbackBuffer = 0;
    m_readbackPending = false;
}

void GGGLTexture::bind()
{
    // Always binds on texture unit 0 and records the binding in the shared cache.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, m_texture);
    m_state->boundTexture = m_texture;
}

bool GGGLTexture::allocate(GGPixelFormat format, int32_t width, int32_t height, const uint8_t* pixels)
{
    const FormatEntry* entry = formatEntry(format);
    if (!m_state->alive || !entry)
        return false;
    if (!m_texture) {
        glGenTextures(1, &m_texture);
        bind();
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // With only level 0 allowed, the texture is complete without a mipmap chain.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    } else {
        bind();
    }
    // Rows are tightly packed, whatever the width.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Drains errors left by earlier calls, so the check after glTexImage2D reflects only this
    // upload.
    while (glGetError() != GL_NO_ERROR) {
    }
    glTexImage2D(GL_TEXTURE_2D, 0, entry->internalFormat, width, height, 0, entry->layout, GL_UNSIGNED_BYTE,
                 pixels);
    if (glGetError() != GL_NO_ERROR)
        return false;
    // Format and size change only when the upload succeeded.
    m_format = format;
    m_width = width;
    m_height = height;
    return true;
}

bool GGGLTexture::create(GGPixelFormat format, int32_t width, int32_t height, const uint8_t* pixels)
{
    destroy();
    // A plain texture is neither a render target nor readable, whatever it was before destroy().
    m_renderTarget = false;
    m_readable = false;
    return allocate(format, width, height, pixels);
}

bool GGGLTexture::createRenderTarget(int32_t width, int32_t height, bool readable)
{
    destroy();
    if (!allocate(GGPixelFormat::RGBA8, width, height, nullptr))
        return false;
    // The framebuffer is bound only long enough to attach and check it, then 0 is rebound;
    // m_renderTarget holds whether it is complete.
    glGenFramebuffers(1, &m_framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    m_renderTarget = complete;
    m_readable = readable;
    return complete;
}

bool GGGLTexture::resizeRenderTarget(int32_t width, int32_t height)
{
    // Any pending read-back was sized for the old dimensions, so it is dropped.
    m_readbackPending = false;
    // The framebuffer keeps the same texture object, so it stays complete.
    return allocate(GGPixelFormat::RGBA8, width, height, nullptr);
}

void GGGLTexture::setFilter(bool minLinear, bool magLinear)
{
    // The choice is kept even when there is no texture yet, but it reaches GL only when a texture
    // exists.
    m_minLinear = minLinear;
    m_magLinear = magLinear;
    if (!m_state->alive || !m_texture)
        return;
    bind();
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filterFor(minLinear));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filterFor(magLinear));
}

void GGGLTexture::requestReadback()
{
    if (!m_state->alive || !m_framebuffer || !m_readable)
        return;
    if (!m_readbackBuffer)
        glGenBuffers(1, &m_readbackBuffer);
    // The pack buffer is resized on every request; for 256×256 it is 262,144 bytes.
    const auto bytes = static_cast<GLsizeiptr>(m_width) * m_height * 4;
    glBindBuffer(GL_PIXEL_PACK_BUFFER, m_readbackBuffer);
    glBufferData(GL_PIXEL_PACK_BUFFER, bytes, nullptr, GL_STREAM_READ);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_framebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // With a pack buffer bound, the null pointer is an offset of 0 into that buffer, so the pixels
    // are copied into it instead of being returned here.
    glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    m_readbackPending = true;
}

bool GGGLTexture::readPixels(int32_t level, std::span<uint8_t> out)
{
    const size_t bytes = static_cast<size_t>(m_width) * static_cast<size_t>(m_height) * 4;
    // out must match width × height × 4 for every format, because each route below reads RGBA
    // bytes; only level 0 is read.
    if (!m_state->alive || !m_texture || level != 0 || out.size() != bytes)
        return false;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (m_readbackPending) {
        // Cleared before mapping, so a failed map is not tried again on the next call.
        m_readbackPending = false;
        glBindBuffer(GL_PIXEL_PACK_BUFFER, m_readbackBuffer);
        const void* mapped =
            glMapBufferRange(GL_PIXEL_PACK_BUFFER, 0, static_cast<GLsizeiptr>(bytes), GL_MAP_READ_BIT);
        if (mapped)
            std::memcpy(out.data(), mapped, bytes);
        glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        return mapped != nullptr;
    }
    // Without a pending read-back, a render target is read from its framebuffer and a plain
    // texture through glGetTexImage.
    if (m_framebuffer) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_framebuffer);
        glReadPixels(0, 0, m_width, m_height, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
        return true;
    }
    bind();
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    return true;
}

// m_program points into the shared state's program table at the pipeline's program index; the
// primitive argument is not used.
GGGLMesh::GGGLMesh(std::shared_ptr<GGGLState> state, const GGPipelineInfo& pipeline, GGPrimitive)
    : m_state(std::move(state)), m_pipeline(pipeline),
      m_program(&m_state->programs[static_cast<size_t>(pipeline.program)])
{
}

GGGLMesh::~GGGLMesh()
{
    if (!m_state->alive)
        return;
    // Clears the cached binding so a recycled vertex array name is not skipped by draw().
    if (m_state->boundVertexArray == m_vertexArray)
        m_state->boundVertexArray = 0;
    glDeleteVertexArrays(1, &m_vertexArray);
    glDeleteBuffers(static_cast<GLsizei>(m_buffers.size()), m_buffers.data());
    glDeleteBuffers(1, &m_indexBuffer);
}

// Each write replaces whole buffers; a stream the new data lacks is switched
// off so the program reads its constant default instead.
void GGGLMesh::upload(const GGMeshData& data)
{
    if (!m_state->alive)
        return;
    // The vertex array and all its buffers are created on the first upload and reused afterwards.
    if (!m_vertexArray) {
        glGenVertexArrays(1, &m_vertexArray);
        glGenBuffers(static_cast<GLsizei>(m_buffers.size()), m_buffers.data());
        glGenBuffers(1, &m_indexBuffer);
    }
    glBindVertexArray(m_vertexArray);
    m_state->boundVertexArray = m_vertexArray;
    if (!data.interleaved.empty()) {
        uploadInterleaved(data.interleaved);
    } else {
        uploadStreams(data);
    }
    // The index buffer is bound while the vertex array is bound, so the vertex array records it.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size_bytes()),
                 data.indices.empty() ? nullptr : data.indices.data(), GL_DYNAMIC_DRAW);
}

void GGGLMesh::uploadStreams(const GGMeshData& data)
{
    for (size_t i = 0; i < m_buffers.size(); ++i) {
        // Stream i uses attribute location i, with kStreamWidth[i] floats per vertex.
        const auto location = static_cast<GLuint>(i);
        const std::span<const float> stream = data.streams[i];
        if (stream.empty()) {
            glDisableVertexAttribArray(location);
            continue;
        }
        glBindBuffer(GL_ARRAY_BUFFER, m_buffers[i]);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(stream.size_bytes()), stream.data(),
                     GL_DYNAMIC_DRAW);
        glVertexAttribPointer(location, kStreamWidth[i], GL_FLOAT, GL_FALSE, 0, nullptr);
        glEnableVertexAttribArray(location);
    }
}

// All three attributes read the first buffer at their offsets; the colour
// bytes are normalised by the attribute, not converted here.
void GGGLMesh::uploadInterleaved(std::span<const uint8_t> vertices)
{
    struct InterleavedAttribute {
        GGVertexStream stream;
        GLint size;
        GLenum type;
        GLboolean normalised;
        size_t offset;
    };
    static constexpr std::array kAttributes{
        InterleavedAttribute{GGVertexStream::Position, 2, GL_FLOAT, GL_FALSE, 0},
        InterleavedAttribute{GGVertexStream::Texcoord, 2, GL_FLOAT, GL_FALSE, kInterleavedTexcoordOffset},
        InterleavedAttribute{GGVertexStream::VertexColor, 4, GL_UNSIGNED_BYTE, GL_TRUE,
                             kInterleavedColorOffset},
    };
    // The separate Color stream is switched off so the program does not read it in interleaved
    // mode.
    glDisableVertexAttribArray(static_cast<GLuint>(GGVertexStream::Color));
    glBindBuffer(GL_ARRAY_BUFFER, m_buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size()), vertices.data(), GL_DYNAMIC_DRAW);
    for (const InterleavedAttribute& attribute : kAttributes) {
        const auto location = static_cast<GLuint>(attribute.stream);
        glVertexAttribPointer(location, attribute.size, attribute.type, attribute.normalised,
                              static_cast<GLsizei>(kInterleavedVertexBytes),
                              reinterpret_cast<const void*>(attribute.offset));
        glEnableVertexAttribArray(location);
    }
}

void GGGLMesh::draw(const GGDrawParameters& parameters, const GGDrawRange& range)
{
    GGGLState& gl = *m_state;
    if (!gl.alive || !m_vertexArray || range.count <= 0)
        return;
    // The program, blend mode, texture and vertex array are compared with the shared cache and set
    // only when they differ.
    if (gl.boundProgram != m_program->program) {
        gl.call(glUseProgram, m_program->program);
        gl.boundProgram = m_program->program;
    }
    const auto blend = static_cast<int32_t>(m_pipeline.blend);
    if (gl.blend != blend) {
        if (m_pipeline.blend == GGBlendMode::Alpha) {
            gl.call(glEnable, GL_BLEND);
            gl.call(glBlendFunc, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        } else {
            gl.call(glDisable, GL_BLEND);
        }
        gl.blend = blend;
    }
    // Slots with a negative location are absent from the program; Texture and Symbolic slots set
    // no uniform.
    for (size_t slot = 0; slot < m_program->locations.size(); ++slot) {
        const GLint location = m_program->locations[slot];
        if (location < 0)
            continue;
        const float* value = parameters.values[slot];
        switch (kParameterInfo[slot].type) {
        case GGParameterType::Float4x4: gl.call(glUniformMatrix4fv, location, 1, GL_FALSE, value); break;
        case GGParameterType::Float4: gl.call(glUniform4fv, location, 1, value); break;
        case GGParameterType::Float2: gl.call(glUniform2fv, location, 1, value); break;
        case GGParameterType::Float: gl.call(glUniform1fv, location, 1, value); break;
        case GGParameterType::Texture:
        case GGParameterType::Symbolic: break;
        }
    }
    const auto* texture = static_cast<const GGGLTexture*>(parameters.colorMap);
    const GLuint textureName = texture ? texture->texture() : 0;
    // The texture is rebound only for pipelines that use the colour-map slot; a null colorMap
    // binds 0.
    if ((m_pipeline.parameters & slotBit(GGParameterSlot::ColorMap)) != 0 && gl.boundTexture != textureName) {
        gl.call(glBindTexture, GL_TEXTURE_2D, textureName);
        gl.boundTexture = textureName;
    }
    if (gl.boundVertexArray != m_vertexArray) {
        gl.call(glBindVertexArray, m_vertexArray);
        gl.boundVertexArray = m_vertexArray;
    }
    const GLenum mode = modeFor(range.primitive);
    if (range.indexed) {
        // range.first counts 16-bit indices, so first = 6 starts at byte offset 12 in the index
        // buffer.
        const auto offset = static_cast<uintptr_t>(range.first) * sizeof(uint16_t);
        gl.call(glDrawElements, mode, range.count, GL_UNSIGNED_SHORT, reinterpret_cast<const void*>(offset));
    } else {
        gl.call(glDrawArrays, mode, range.first, range.count);
    }
}
