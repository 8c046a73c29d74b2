// PNG through libspng (the library the engine decodes with), WAV by hand:
// a RIFF header and 16-bit little-endian samples.
#include "Output.h"

#include <spng.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace gencontent {

namespace {

// These deleters let early returns close the file and free the encoder context.
struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

struct SpngFree {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};

bool writeBytes(const std::filesystem::path& path, std::span<const uint8_t> bytes)
{
    // Binary mode writes the bytes unchanged on every platform.
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file) {
        std::fprintf(stderr, "gencontent: can't write %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    // With zero bytes fwrite is skipped, so an empty file is still created.
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
        std::fprintf(stderr, "gencontent: can't write %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    // Releasing first means the file is closed once, here, where a failed close can still be
    // reported.
    if (std::fclose(file.release()) != 0) {
        std::fprintf(stderr, "gencontent: can't write %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

// Little-endian, low byte first; put32 writes its low half first, so 0x12345678 becomes the bytes
// 78 56 34 12.
void put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Copies exactly four characters, without the terminator.
void putTag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

} // namespace

bool writePng(const std::filesystem::path& path, const Canvas& canvas)
{
    const std::unique_ptr<spng_ctx, SpngFree> context(spng_ctx_new(SPNG_CTX_ENCODER));
    // A zero-sized picture is refused before encoding.
    if (!context || canvas.width() == 0 || canvas.height() == 0) {
        std::fprintf(stderr, "gencontent: can't encode %s\n", path.c_str());
        return false;
    }
    // Encoding to memory leaves the file handling and its error messages to writeBytes.
    spng_set_option(context.get(), SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr header{};
    header.width = static_cast<uint32_t>(canvas.width());
    header.height = static_cast<uint32_t>(canvas.height());
    header.bit_depth = 8;
    // 8-bit RGBA matches the Canvas byte layout, so its bytes are passed as they are.
    header.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    const std::span<const uint8_t> pixels = canvas.bytes();
    if (spng_set_ihdr(context.get(), &header) != 0 ||
        spng_encode_image(context.get(), pixels.data(), pixels.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) !=
            0) {
        std::fprintf(stderr, "gencontent: can't encode %s\n", path.c_str());
        return false;
    }
    size_t length = 0;
    int error = 0;
    // The encoded buffer is owned here and released with std::free on every path.
    const std::unique_ptr<void, decltype(&std::free)> buffer(
        spng_get_png_buffer(context.get(), &length, &error), &std::free);
    if (!buffer || error != 0) {
        std::fprintf(stderr, "gencontent: can't encode %s\n", path.c_str());
        return false;
    }
    return writeBytes(path, {static_cast<const uint8_t*>(buffer.get()), length});
}

bool writeText(const std::filesystem::path& path, std::string_view text)
{
    return writeBytes(path, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

bool writeWav(const std::filesystem::path& path, std::span<const float> samples, int sampleRate)
{
    // Each mono 16-bit sample takes two bytes.
    const uint32_t dataSize = static_cast<uint32_t>(samples.size() * 2);
    std::vector<uint8_t> out;
    out.reserve(44 + dataSize);
    putTag(out, "RIFF");
    // The RIFF size counts everything after these first 8 bytes: the 36 remaining header bytes
    // plus the data.
    put32(out, 36 + dataSize);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 16);
    put16(out, 1); // PCM
    put16(out, 1); // mono
    put32(out, static_cast<uint32_t>(sampleRate));
    // The byte rate is the sample rate times 2 bytes per frame, so 22050 gives 44100. Block align
    // below is 2 and bits per sample 16.
    put32(out, static_cast<uint32_t>(sampleRate) * 2);
    put16(out, 2);
    put16(out, 16);
    putTag(out, "data");
    put32(out, dataSize);
    for (const float s : samples) {
        // Samples are clamped, scaled by 32767 and rounded, so 1 gives 32767, -1 gives -32767 and
        // 0.5 gives 16384. The uint16 cast keeps the two's complement bits.
        const auto v = static_cast<int16_t>(std::lround(std::clamp(s, -1.0f, 1.0f) * 32767.0f));
        put16(out, static_cast<uint16_t>(v));
    }
    return writeBytes(path, out);
}

} // namespace gencontent
