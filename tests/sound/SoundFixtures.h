// Small sound files and banks made in the test itself: WAV and Ogg Vorbis
// tones at a known level, and a pair of banks (events and strings) around
// them with a music and an effects bus under their VCAs.
#pragma once

#include "sound/GGSoundBank.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Every fixture writes its tones at this rate, and the decode tests expect it back; 0.1 s of tone
// here is 2205 frames.
constexpr int kToneRate = 22050;

// A sine at amplitude (0..1 of full scale), interleaved when stereo.
inline std::vector<int16_t> toneSamples(double seconds, double amplitude, int channels,
                                        double frequency = 441)
{
    // Truncates toward zero, so 0.1 s gives 2205 frames and 0.01 s gives 220 frames.
    const int frames = static_cast<int>(seconds * kToneRate);
    std::vector<int16_t> samples;
    for (int i = 0; i < frames; ++i) {
        // The amplitude scales 32767, the largest positive 16-bit value. Every channel then gets
        // the same rounded value, so a stereo frame holds two equal samples and the vector holds
        // frames × channels entries.
        const double value = amplitude * 32767 * std::sin(2 * M_PI * frequency * i / kToneRate);
        for (int c = 0; c < channels; ++c)
            samples.push_back(static_cast<int16_t>(std::lround(value)));
    }
    return samples;
}

// Writes the low `bytes` bytes of value, least significant first, as RIFF fields require; every
// call here passes 2 or 4.
inline void putLittle(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Writes the 44-byte PCM WAV header: the RIFF/WAVE tag, a 16-byte "fmt " chunk and an 8-byte
// "data" chunk header, followed by the samples. The data size field sits at bytes 40 to 43, and
// cutting the file to 36 bytes drops the whole "data" chunk.
inline std::vector<uint8_t> waveFile(const std::vector<int16_t>& samples, int channels, int rate = kToneRate)
{
    std::vector<uint8_t> out;
    // Two bytes per interleaved 16-bit sample.
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size counts everything after this field: "WAVE" (4), the fmt chunk (24) and the
    // data chunk header (8), which gives 36, plus the data.
    putLittle(out, 36 + dataBytes, 4);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    putLittle(out, 16, 4);
    // Format tag 1 is integer PCM.
    putLittle(out, 1, 2);
    putLittle(out, static_cast<uint32_t>(channels), 2);
    putLittle(out, static_cast<uint32_t>(rate), 4);
    // Byte rate is rate × channels × 2, so mono at 22050 Hz gives 44100.
    putLittle(out, static_cast<uint32_t>(rate * channels * 2), 4);
    // Block align is the byte size of one frame: 2 for mono, 4 for stereo.
    putLittle(out, static_cast<uint32_t>(channels * 2), 2);
    putLittle(out, 16, 2);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    putLittle(out, dataBytes, 4);
    for (int16_t sample : samples)
        putLittle(out, static_cast<uint16_t>(sample), 2);
    return out;
}

inline std::vector<uint8_t> waveTone(double seconds, double amplitude, int channels = 1)
{
    return waveFile(toneSamples(seconds, amplitude, channels), channels);
}

// An Ogg Vorbis file of a mono sine, encoded with libvorbisenc.
inline std::vector<uint8_t> vorbisTone(double seconds, double amplitude)
{
    std::vector<uint8_t> out;
    vorbis_info info;
    vorbis_info_init(&info);
    // Mono, VBR at quality 0.4, at the same rate as the WAV tones.
    vorbis_encode_init_vbr(&info, 1, kToneRate, 0.4f);
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block block;
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 1);
    ogg_packet header, commentPacket, codePacket;
    // The three header packets must enter the stream before any audio, so a decoder meets them
    // first.
    vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &codePacket);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &commentPacket);
    ogg_stream_packetin(&stream, &codePacket);
    ogg_page page;
    const auto appendPage = [&] {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };
    // Flushing forces the header packets out even though their page is not full, so audio starts
    // on a page of its own.
    while (ogg_stream_flush(&stream, &page))
        appendPage();
    const std::vector<int16_t> samples = toneSamples(seconds, amplitude, 1);
    const int frames = static_cast<int>(samples.size());
    float** buffer = vorbis_analysis_buffer(&dsp, frames);
    for (int i = 0; i < frames; ++i)
        buffer[0][i] = samples[static_cast<size_t>(i)] / 32768.0f;
    vorbis_analysis_wrote(&dsp, frames);
    // Writing zero frames marks the end of input, so the encoder emits its last blocks and ends
    // the stream.
    vorbis_analysis_wrote(&dsp, 0);
    ogg_packet packet;
    bool ended = false;
    // Each ready block is analysed and handed to the bitrate manager. Every packet that comes out
    // goes into the stream, and full pages are appended until the page marked end-of-stream has
    // been written.
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
        vorbis_analysis(&block, nullptr);
        vorbis_bitrate_addblock(&block);
        while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
            ogg_stream_packetin(&stream, &packet);
            while (!ended && ogg_stream_pageout(&stream, &page)) {
                appendPage();
                ended = ogg_page_eos(&page) != 0;
            }
        }
    }
    // Writes out any packets still held in a partly filled page.
    while (ogg_stream_flush(&stream, &page))
        appendPage();
    // Clears in the reverse order of initialisation.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return out;
}

// The buses "bus:/", "bus:/music", "bus:/effects" with VCAs "vca:/master"
// (over the root) and "vca:/music" (over the music bus), and the paths of
// the events given.
inline GGSoundBankContents stringsBank(const std::vector<std::string>& eventPaths)
{
    // A strings bank holds buses, VCAs and path names but no samples or events. The root bus has
    // parent 0, and both other buses name the root as parent.
    GGSoundBankContents bank;
    bank.kind = GGBankKind::Strings;
    const uint32_t root = soundPathId("bus:/");
    bank.buses = {{root, 0, 1}, {soundPathId("bus:/music"), root, 1}, {soundPathId("bus:/effects"), root, 1}};
    bank.vcas = {{soundPathId("vca:/master"), 1, {root}},
                 {soundPathId("vca:/music"), 1, {soundPathId("bus:/music")}}};
    // Each bus and VCA name is listed with its id so lookups by path can resolve it; the event
    // paths follow.
    for (const char* path : {"bus:/", "bus:/music", "bus:/effects", "vca:/master", "vca:/music"})
        bank.paths.push_back({soundPathId(path), path});
    for (const std::string& path : eventPaths)
        bank.paths.push_back({soundPathId(path), path});
    return bank;
}

// By default an event is a non-looping, non-streamed, non-3D event with no fade.
struct TestEvent {
    std::string path;
    std::string bus;
    bool looping = false;
    bool streamed = false;
    bool is3D = false;
    float fadeOut = 0;
    std::vector<GGBankParameter> parameters;
};

// A bank with one sample per event: a WAV tone, or an Ogg Vorbis tone when
// streamed. Level and length are the same for every event.
inline std::vector<uint8_t> soundsBank(const std::vector<TestEvent>& events, double seconds, double amplitude)
{
    GGSoundBankContents bank;
    std::vector<std::vector<uint8_t>> data;
    for (const TestEvent& test : events) {
        GGBankSample sample;
        // Takes the last path segment and adds the codec's extension: "event:/sfx/beep" becomes
        // "beep.wav" and the streamed "event:/music/sting" becomes "sting.ogg".
        sample.name = test.path.substr(test.path.rfind('/') + 1) + (test.streamed ? ".ogg" : ".wav");
        sample.codec = test.streamed ? GGSampleCodec::Vorbis : GGSampleCodec::Wave;
        sample.streamed = test.streamed;
        // data runs parallel to bank.samples: entry i holds the file bytes of sample i.
        data.push_back(test.streamed ? vorbisTone(seconds, amplitude) : waveTone(seconds, amplitude));
        GGBankEvent event;
        event.id = soundPathId(test.path);
        event.busId = soundPathId(test.bus);
        event.looping = test.looping;
        event.is3D = test.is3D;
        event.fadeOut = test.fadeOut;
        // The size is read before the push_back below, so it is the index this event's sample is
        // about to take.
        event.samples = {static_cast<uint32_t>(bank.samples.size())};
        event.parameters = test.parameters;
        bank.samples.push_back(sample);
        bank.events.push_back(event);
    }
    // This bank carries no buses, VCAs or path names; those come from the strings bank, which is
    // built from the same events.
    return writeSoundBank(bank, data);
}

inline std::vector<uint8_t> stringsBankBytes(const std::vector<TestEvent>& events)
{
    std::vector<std::string> paths;
    for (const TestEvent& event : events)
        paths.push_back(event.path);
    // Only the event paths are needed, and there is no sample data.
    return writeSoundBank(stringsBank(paths), {});
}

inline std::string_view asText(const std::vector<uint8_t>& bytes)
{
    // A view over the bytes without a copy, valid only while bytes lives; the tests pass it
    // straight to folder.put.
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}
