// WAV through SDL's loader and converter, Ogg Vorbis through libvorbisfile's
// callback interface, so both memory and file-layer streams feed one decoder.
#include "sound/GGSoundDecode.h"

#include "core/GGReadStream.h"

#include <SDL.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

// One decode call asks for at most this many bytes.
constexpr int kVorbisReadBytes = 16384;

// Frees SDL's WAV buffer on every return path of decodeWave.
struct WavBuffer {
    Uint8* bytes = nullptr;
    ~WavBuffer() { SDL_FreeWAV(bytes); }
};

} // namespace

// The Ogg data is either a memory span or a region of a file stream starting at offset; size is
// that region's length and position is counted from its start, so every read stays within size
// bytes.
struct GGVorbisStream::Source {
    std::span<const uint8_t> memory;
    std::unique_ptr<GGReadStream> file;
    int64_t offset = 0;
    int64_t size = 0;
    int64_t position = 0;
};

// open records whether ov_clear is owed in the destructor.
struct GGVorbisStream::File {
    OggVorbis_File vorbis{};
    bool open = false;
};

namespace {

// A fread-style callback: it copies at most the bytes left before size and reports whole items;
// for example, size 1 and count 4096 with 1000 bytes left copies 1000 and returns 1000.
size_t readSource(void* buffer, size_t size, size_t count, void* data)
{
    auto* source = static_cast<GGVorbisStream::Source*>(data);
    if (size == 0 || count == 0)
        return 0;
    const int64_t wanted =
        static_cast<int64_t>(std::min<size_t>(size * count, std::numeric_limits<int32_t>::max()));
    const int64_t length = std::min(wanted, source->size - source->position);
    if (length <= 0)
        return 0;
    if (!source->file) {
        std::memcpy(buffer, source->memory.data() + source->position, static_cast<size_t>(length));
        source->position += length;
        return static_cast<size_t>(length) / size;
    }
    // seekSource only moves position, so a file source is sought to the absolute place before
    // every read.
    if (!seekStream(*source->file, source->offset + source->position))
        return 0;
    const int64_t got =
        readStream(*source->file, std::span(static_cast<uint8_t*>(buffer), static_cast<size_t>(length)));
    if (got <= 0)
        return 0;
    source->position += got;
    return static_cast<size_t>(got) / size;
}

// Moves position only; the target must lie within 0 to size, so SEEK_END with offset -10 on 1000
// bytes gives 990, and seeking past the end fails with -1.
int seekSource(void* data, ogg_int64_t offset, int whence)
{
    auto* source = static_cast<GGVorbisStream::Source*>(data);
    int64_t target = offset;
    if (whence == SEEK_CUR)
        target += source->position;
    else if (whence == SEEK_END)
        target += source->size;
    if (target < 0 || target > source->size)
        return -1;
    source->position = target;
    return 0;
}

long tellSource(void* data)
{
    return static_cast<long>(static_cast<GGVorbisStream::Source*>(data)->position);
}

} // namespace

GGVorbisStream::GGVorbisStream() : m_source(std::make_unique<Source>()), m_file(std::make_unique<File>()) {}

// ov_clear is skipped when opening failed.
GGVorbisStream::~GGVorbisStream()
{
    if (m_file->open)
        ov_clear(&m_file->vorbis);
    if (m_source->file)
        closeStream(std::move(m_source->file));
}

bool GGVorbisStream::open(std::string& message)
{
    // The close callback is null, so libvorbisfile never closes the source; the destructor closes
    // a file source itself.
    const ov_callbacks callbacks = {readSource, seekSource, nullptr, tellSource};
    const int status = ov_open_callbacks(m_source.get(), &m_file->vorbis, nullptr, 0, callbacks);
    if (status != 0) {
        message = "not an Ogg Vorbis file (code " + std::to_string(status) + ")";
        return false;
    }
    m_file->open = true;
    const vorbis_info* info = ov_info(&m_file->vorbis, -1);
    // Once open is true, even a refused stream is cleared by the destructor.
    if (!info || info->channels < 1 || info->channels > 2 || info->rate <= 0) {
        message = "Ogg Vorbis file with " + std::to_string(info ? info->channels : 0) +
                  " channels (only mono and stereo are played)";
        return false;
    }
    m_channels = info->channels;
    m_rate = static_cast<int>(info->rate);
    return true;
}

// The span is not copied, so the bytes must outlive the stream.
std::unique_ptr<GGVorbisStream> GGVorbisStream::openMemory(std::span<const uint8_t> bytes,
                                                           std::string& message)
{
    std::unique_ptr<GGVorbisStream> stream(new GGVorbisStream());
    stream->m_source->memory = bytes;
    stream->m_source->size = static_cast<int64_t>(bytes.size());
    if (!stream->open(message))
        return nullptr;
    return stream;
}

std::unique_ptr<GGVorbisStream> GGVorbisStream::openFile(std::unique_ptr<GGReadStream> file, int64_t offset,
                                                         int64_t size, std::string& message)
{
    std::unique_ptr<GGVorbisStream> stream(new GGVorbisStream());
    stream->m_source->file = std::move(file);
    stream->m_source->offset = offset;
    stream->m_source->size = size;
    if (!stream->open(message))
        return nullptr;
    return stream;
}

// Fills out with interleaved 16-bit samples in whole frames, keeps reading until out is full or
// the data ends, and returns the count of samples, 0 at the end, or -1 on damaged data.
int64_t GGVorbisStream::read(std::span<int16_t> out)
{
    const size_t frameSamples = static_cast<size_t>(m_channels);
    size_t filled = 0;
    while (out.size() - filled >= frameSamples) {
        // Rounded down to whole frames and capped at kVorbisReadBytes; 8192 stereo samples gives
        // 16384 bytes.
        const size_t room = (out.size() - filled) / frameSamples * frameSamples * sizeof(int16_t);
        const int bytes = static_cast<int>(std::min<size_t>(room, kVorbisReadBytes));
        int section = 0;
        const long got =
            ov_read(&m_file->vorbis, reinterpret_cast<char*>(out.data() + filled), bytes, 0, 2, 1, &section);
        // A hole in the data is skipped and reading goes on.
        if (got == OV_HOLE)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        filled += static_cast<size_t>(got) / sizeof(int16_t);
    }
    return static_cast<int64_t>(filled);
}

int64_t GGVorbisStream::totalFrames()
{
    // -1 asks for every logical stream together; a failure shows as 0.
    const ogg_int64_t frames = ov_pcm_total(&m_file->vorbis, -1);
    return frames > 0 ? frames : 0;
}

bool GGVorbisStream::rewind() { return ov_pcm_seek(&m_file->vorbis, 0) == 0; }

namespace {

uint32_t littleEndian32(std::span<const uint8_t> bytes, size_t at)
{
    return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
           static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// SDL allocates whatever a WAV's chunk sizes claim, so a file whose chunks
// claim more than it holds is refused before SDL sees it. Empty when the
// chunks fit.
std::string checkWaveChunks(std::span<const uint8_t> bytes)
{
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return "not a WAV file (no RIFF WAVE header)";
    bool hasData = false;
    size_t at = 12;
    // Walks chunk headers while eight bytes remain; trailing bytes shorter than that are ignored.
    while (bytes.size() - at >= 8) {
        const std::string tag(reinterpret_cast<const char*>(bytes.data() + at), 4);
        const size_t size = littleEndian32(bytes, at + 4);
        at += 8;
        if (size > bytes.size() - at)
            return "WAV chunk \"" + tag + "\" runs past the end of the file";
        hasData = hasData || tag == "data";
        // Odd sizes are followed by a pad byte, so a size of 5 advances 6; the minimum lets a last
        // odd chunk without its pad end the walk.
        at += std::min(size + (size & 1), bytes.size() - at);
    }
    return hasData ? std::string() : "WAV file without a data chunk";
}

GGDecodeResult decodeWave(std::span<const uint8_t> bytes, GGPcm& out)
{
    if (std::string problem = checkWaveChunks(bytes); !problem.empty())
        return {GGSoundResult::Format, std::move(problem)};
    // decodeSample's two-gigabyte limit keeps the length within int.
    SDL_RWops* ops = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_AudioSpec spec{};
    WavBuffer buffer;
    Uint32 length = 0;
    // freesrc 1 makes SDL close ops whether loading succeeds or fails.
    if (!ops || !SDL_LoadWAV_RW(ops, 1, &spec, &buffer.bytes, &length))
        return {GGSoundResult::Format, std::string("not a WAV file SDL can read (") + SDL_GetError() + ")"};
    if (spec.channels < 1 || spec.channels > 2)
        return {GGSoundResult::Format, "WAV file with " + std::to_string(spec.channels) +
                                           " channels (only mono and stereo are played)"};
    SDL_AudioCVT convert;
    // Only the sample format changes, to signed 16-bit in native byte order; channels and rate
    // stay.
    if (SDL_BuildAudioCVT(&convert, spec.format, spec.channels, spec.freq, AUDIO_S16SYS, spec.channels,
                          spec.freq) < 0)
        return {GGSoundResult::Format,
                std::string("WAV sample format SDL cannot convert (") + SDL_GetError() + ")"};
    // SDL converts in place and needs len times len_mult bytes of room.
    std::vector<uint8_t> work(static_cast<size_t>(length) *
                              static_cast<size_t>(std::max(convert.len_mult, 1)));
    std::memcpy(work.data(), buffer.bytes, length);
    convert.buf = work.data();
    convert.len = static_cast<int>(length);
    if (convert.needed && SDL_ConvertAudio(&convert) < 0)
        return {GGSoundResult::Format, std::string("WAV conversion failed (") + SDL_GetError() + ")"};
    const size_t converted = convert.needed ? static_cast<size_t>(convert.len_cvt) : length;
    const size_t frameBytes = sizeof(int16_t) * spec.channels;
    out.channels = spec.channels;
    out.rate = spec.freq;
    // Rounds down to whole frames; ten stereo bytes give two frames, four samples, and the last
    // two bytes are dropped.
    out.samples.resize(converted / frameBytes * spec.channels);
    std::memcpy(out.samples.data(), work.data(), out.samples.size() * sizeof(int16_t));
    if (out.samples.empty())
        return {GGSoundResult::Format, "WAV file without samples"};
    return {};
}

GGDecodeResult decodeVorbis(std::span<const uint8_t> bytes, GGPcm& out)
{
    std::string message;
    std::unique_ptr<GGVorbisStream> stream = GGVorbisStream::openMemory(bytes, message);
    if (!stream)
        return {GGSoundResult::Format, message};
    out.channels = stream->channels();
    out.rate = stream->rate();
    // The whole stream is decoded into memory, 8192 samples at a time.
    std::vector<int16_t> piece(8192);
    for (;;) {
        const int64_t got = stream->read(piece);
        if (got < 0)
            return {GGSoundResult::Format, "damaged Ogg Vorbis data"};
        if (got == 0)
            break;
        out.samples.insert(out.samples.end(), piece.begin(), piece.begin() + got);
    }
    if (out.samples.empty())
        return {GGSoundResult::Format, "Ogg Vorbis file without samples"};
    return {};
}

} // namespace

GGDecodeResult decodeSample(GGSampleCodec codec, std::span<const uint8_t> bytes, GGPcm& out)
{
    // out is reset first, so a refused sample leaves no partial data.
    out = {};
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return {GGSoundResult::Format, "sample file larger than 2 GB"};
    // Every codec other than Vorbis is decoded as WAV.
    return codec == GGSampleCodec::Vorbis ? decodeVorbis(bytes, out) : decodeWave(bytes, out);
}
