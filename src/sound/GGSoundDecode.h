// Decoding of the sample files a bank carries: WAV through SDL, Ogg Vorbis
// through libvorbisfile, both to interleaved signed 16-bit frames. Short
// samples are decoded whole once; GGVorbisStream decodes a streamed one piece
// by piece from memory or from a read stream of the file layer.
#pragma once

#include "sound/GGSoundBank.h"
#include "sound/GGSoundResult.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct GGReadStream;

struct GGPcm {
    int channels = 0;
    int rate = 0;
    std::vector<int16_t> samples;

    int64_t frames() const { return channels > 0 ? static_cast<int64_t>(samples.size()) / channels : 0; }
};

struct GGDecodeResult {
    GGSoundResult result = GGSoundResult::Ok;
    std::string message;
};

// Mono and stereo files only; anything else is refused with a message.
GGDecodeResult decodeSample(GGSampleCodec codec, std::span<const uint8_t> bytes, GGPcm& out);

// An Ogg Vorbis file read in pieces. The source is either bytes that outlive
// the stream or a read stream (whose entry holds the file at an offset).
class GGVorbisStream {
  public:
    ~GGVorbisStream();
    GGVorbisStream(const GGVorbisStream&) = delete;
    GGVorbisStream& operator=(const GGVorbisStream&) = delete;

    static std::unique_ptr<GGVorbisStream> openMemory(std::span<const uint8_t> bytes, std::string& message);
    static std::unique_ptr<GGVorbisStream> openFile(std::unique_ptr<GGReadStream> file, int64_t offset,
                                                    int64_t size, std::string& message);

    int channels() const { return m_channels; }
    int rate() const { return m_rate; }
    // Frames in the whole file, 0 when the file does not say.
    int64_t totalFrames();
    // Fills out with whole frames; returns the count of samples written, 0 at
    // the end, -1 on a decoding error.
    int64_t read(std::span<int16_t> out);
    bool rewind();

    // Where the decoder's bytes come from; public for its read callbacks.
    struct Source;

  private:
    GGVorbisStream();
    bool open(std::string& message);

    std::unique_ptr<Source> m_source;
    struct File;
    std::unique_ptr<File> m_file;
    int m_channels = 0;
    int m_rate = 0;
};
