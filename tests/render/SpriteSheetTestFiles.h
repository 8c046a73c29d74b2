// What the image and sheet tests share: PNG files made on the spot (stored,
// uncompressed deflate, so the bytes are plain to build), a scratch folder
// on the content search path, and a null graphics context whose recorded
// draws the tests read back. Everything is torn down after each test.
#pragma once

#include "core/GGArchive.h"
#include "core/GGAutoreleasePool.h"
#include "core/GGPaths.h"
#include "core/ScratchFolder.h"
#include "render/GGBaseScene.h"
#include "render/GGEventManager.h"
#include "render/GGGraphicsContext.h"
#include "render/GGImage.h"
#include "render/GGRenderState.h"
#include "render/GGSpriteSheet.h"
#include "render/GGTextureManager.h"
#include "render/TransformStack.h"
#include "render/backend/null/GGNullBackend.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pngfile {

inline uint32_t crc32(std::string_view bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= static_cast<uint8_t>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline void appendBigEndian(std::string& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

inline void appendChunk(std::string& out, std::string_view type, std::string_view data)
{
    appendBigEndian(out, static_cast<uint32_t>(data.size()));
    std::string body(type);
    body += data;
    out += body;
    appendBigEndian(out, crc32(body));
}

// zlib stream of stored blocks.
inline std::string storedDeflate(std::string_view raw)
{
    std::string out{'\x78', '\x01'};
    size_t at = 0;
    do {
        const size_t length = std::min<size_t>(raw.size() - at, 65535);
        const bool last = at + length == raw.size();
        out.push_back(last ? '\x01' : '\x00');
        out.push_back(static_cast<char>(length & 0xFF));
        out.push_back(static_cast<char>(length >> 8));
        out.push_back(static_cast<char>(~length & 0xFF));
        out.push_back(static_cast<char>((~length >> 8) & 0xFF));
        out.append(raw.substr(at, length));
        at += length;
    } while (at < raw.size());
    uint32_t a = 1;
    uint32_t b = 0;
    for (const char c : raw) {
        a = (a + static_cast<uint8_t>(c)) % 65521;
        b = (b + a) % 65521;
    }
    appendBigEndian(out, (b << 16) | a);
    return out;
}

} // namespace pngfile

// An RGBA8 PNG of the size whose pixel (x, y) has the colour
// (x, y, seed, 255), so a test can tell which pixels it got.
inline std::string makePNG(int32_t width, int32_t height, uint8_t seed = 0)
{
    std::string header;
    pngfile::appendBigEndian(header, static_cast<uint32_t>(width));
    pngfile::appendBigEndian(header, static_cast<uint32_t>(height));
    header += std::string{'\x08', '\x06', '\x00', '\x00', '\x00'};
    std::string raw;
    for (int32_t y = 0; y < height; ++y) {
        raw.push_back('\0');
        for (int32_t x = 0; x < width; ++x)
            raw += std::string{static_cast<char>(x), static_cast<char>(y), static_cast<char>(seed), '\xFF'};
    }
    std::string png("\x89PNG\r\n\x1a\n", 8);
    pngfile::appendChunk(png, "IHDR", header);
    pngfile::appendChunk(png, "IDAT", pngfile::storedDeflate(raw));
    pngfile::appendChunk(png, "IEND", "");
    return png;
}

// A null graphics context, empty caches and a scratch folder that content
// lookups search, for each test.
class RenderWorld : public testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.made());
        createGraphicsContext(GGBackendKind::Null);
        resetArchives();
        resetSearchPaths();
        addSearchPath(m_folder.path().c_str());
        setPixelSnap(true);
        transformStack().reset();
        transformStack().setProjectionMatrix(GGMatrix4::identity());
    }

    void TearDown() override
    {
        // Images made by the test go before the caches and the backend.
        while (poolDepth() > 0)
            popPool();
        drainPool();
        resetRenderState();
        resetArchives();
        resetSearchPaths();
    }

    void putPNG(std::string_view name, int32_t width, int32_t height, uint8_t seed = 0)
    {
        m_folder.put(name, makePNG(width, height, seed));
    }
    void putFile(std::string_view name, std::string_view bytes) { m_folder.put(name, bytes); }

    GGNullBackend& backend() { return static_cast<GGNullBackend&>(graphicsContext().backend()); }
    const std::vector<GGRecordedDraw>& draws() { return backend().draws(); }

    ScratchFolder m_folder;
};
