// Decoding sample files: WAV and Ogg Vorbis give 16-bit frames at their own
// rate, and a file that is damaged, lies about its sizes or has more than two
// channels is refused with a message instead of being trusted.
#include "SoundFixtures.h"

#include "sound/GGSoundDecode.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

struct DecodeCase {
    const char* name;
    GGSampleCodec codec;
    std::function<std::vector<uint8_t>()> bytes;
    // Empty when the file decodes.
    const char* message;
    int channels;
    int64_t frames;
};

std::vector<uint8_t> waveClaimingMore()
{
    // The data chunk claims almost 4 GB; a reader that believed it would
    // try to allocate that much.
    std::vector<uint8_t> bytes = waveTone(0.01, 0.5);
    for (int i = 0; i < 4; ++i)
        bytes[40 + static_cast<size_t>(i)] = 0xf0;
    return bytes;
}

const DecodeCase kCases[] = {
    {"MonoWave", GGSampleCodec::Wave, [] { return waveTone(0.1, 0.5); }, "", 1, 2205},
    {"StereoWave", GGSampleCodec::Wave, [] { return waveTone(0.1, 0.5, 2); }, "", 2, 2205},
    {"Vorbis", GGSampleCodec::Vorbis, [] { return vorbisTone(0.1, 0.5); }, "", 1, 2205},
    {"ThreeChannelWave", GGSampleCodec::Wave, [] { return waveFile(toneSamples(0.01, 0.5, 3), 3); },
     "WAV file with 3 channels (only mono and stereo are played)", 0, 0},
    {"WaveClaimingMoreThanItHolds", GGSampleCodec::Wave, waveClaimingMore,
     "WAV chunk \"data\" runs past the end of the file", 0, 0},
    {"WaveWithoutData", GGSampleCodec::Wave,
     [] {
         std::vector<uint8_t> bytes = waveTone(0.01, 0.5);
         bytes.resize(36);
         return bytes;
     },
     "WAV file without a data chunk", 0, 0},
    {"TextAsWave", GGSampleCodec::Wave, [] { return std::vector<uint8_t>(20, 'x'); },
     "not a WAV file (no RIFF WAVE header)", 0, 0},
    {"WaveAsVorbis", GGSampleCodec::Vorbis, [] { return waveTone(0.01, 0.5); },
     "not an Ogg Vorbis file (code -132)", 0, 0},
};

class SoundDecode : public testing::TestWithParam<DecodeCase> {};

TEST_P(SoundDecode, DecodesOrRefusesWithItsMessage)
{
    const DecodeCase& test = GetParam();
    GGPcm pcm;
    const GGDecodeResult result = decodeSample(test.codec, test.bytes(), pcm);
    EXPECT_EQ(result.message, test.message);
    if (std::string_view(test.message).empty()) {
        EXPECT_EQ(result.result, GGSoundResult::Ok);
        EXPECT_EQ(pcm.channels, test.channels);
        EXPECT_EQ(pcm.rate, kToneRate);
        EXPECT_EQ(pcm.frames(), test.frames);
    } else {
        EXPECT_EQ(result.result, GGSoundResult::Format);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SoundDecode, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<DecodeCase>& info) { return info.param.name; });

TEST(SoundDecode, DecodedWaveKeepsItsSamples)
{
    const std::vector<int16_t> samples = toneSamples(0.01, 0.5, 2);
    GGPcm pcm;
    ASSERT_EQ(decodeSample(GGSampleCodec::Wave, waveFile(samples, 2), pcm).result, GGSoundResult::Ok);
    EXPECT_EQ(pcm.samples, samples);
}

} // namespace
