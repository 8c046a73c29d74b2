// The sound bank format (docs/sound-banks.md): "NAME.bank" holds the events
// and their samples, "NAME.strings.bank" the bus and VCA tree and the path
// of every id. This file reads and writes the bytes; it checks every count,
// offset and reference before it trusts it, so a damaged bank gives a
// message and never a crash. Loading banks into the engine is GGSoundSystem.
#pragma once

#include "sound/GGSoundResult.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

constexpr uint32_t kSoundBankVersion = 1;
constexpr char kSoundBankMagic[4] = {'V', 'S', 'B', 'K'};

enum class GGBankKind : uint16_t { Sounds = 1, Strings = 2 };
enum class GGSampleCodec : uint8_t { Vorbis = 1, Wave = 2 };
// How an event with several samples picks the one it plays.
enum class GGPickRule : uint8_t { Random = 0, Sequential = 1, Parameter = 2 };
// What a parameter's value drives: a factor on the volume or the pitch, or
// the index of the sample (for the Parameter pick rule).
enum class GGParameterTarget : uint8_t { Volume = 0, Pitch = 1, Choice = 2 };

struct GGBankSample {
    std::string name;
    GGSampleCodec codec = GGSampleCodec::Wave;
    // Streamed samples are decoded piece by piece while they play; the others
    // are decoded once when the bank loads and shared by every instance.
    bool streamed = false;
    // Where the sample's file lies, counted from the start of the bank.
    uint32_t offset = 0;
    uint32_t size = 0;
};

struct GGBankParameter {
    std::string name;
    GGParameterTarget target = GGParameterTarget::Volume;
    float minimum = 0;
    float maximum = 1;
    float initial = 1;
};

struct GGBankEvent {
    uint32_t id = 0;
    uint32_t busId = 0;
    GGPickRule pick = GGPickRule::Random;
    bool looping = false;
    bool is3D = false;
    float volume = 1;
    float pitch = 1;
    float minDistance = 1;
    float maxDistance = 20;
    // Seconds a stop that allows fading takes to reach silence.
    float fadeOut = 0;
    std::vector<uint32_t> samples;
    std::vector<GGBankParameter> parameters;
};

struct GGBankBus {
    uint32_t id = 0;
    // 0 for the root bus "bus:/".
    uint32_t parentId = 0;
    float volume = 1;
};

struct GGBankVCA {
    uint32_t id = 0;
    float volume = 1;
    // The buses whose volume (and that of every bus below them) it scales.
    std::vector<uint32_t> buses;
};

struct GGBankPath {
    uint32_t id = 0;
    std::string path;
};

struct GGSoundBankContents {
    GGBankKind kind = GGBankKind::Sounds;
    std::vector<GGBankSample> samples;
    std::vector<GGBankEvent> events;
    std::vector<GGBankBus> buses;
    std::vector<GGBankVCA> vcas;
    std::vector<GGBankPath> paths;
};

// The id of a path ("event:/...", "bus:/...", "vca:/..."): 32-bit FNV-1a of
// its bytes. The bank tool refuses two paths with the same id.
uint32_t soundPathId(std::string_view path);

struct GGBankReadResult {
    GGSoundResult result = GGSoundResult::Ok;
    // What is wrong, for a bank that is refused.
    std::string message;
    GGSoundBankContents contents;
};
// bytes may be the start of a bank of fileSize bytes (a streamed bank is read
// up to its sample data): chunks that lie past the bytes given are skipped
// when they are not tables, and samples are checked against fileSize.
GGBankReadResult readSoundBank(std::span<const uint8_t> bytes, uint64_t fileSize);
inline GGBankReadResult readSoundBank(std::span<const uint8_t> bytes)
{
    return readSoundBank(bytes, bytes.size());
}

// The bank's bytes; sampleData[i] holds the file of contents.samples[i],
// whose offset and size are set from where it lands.
std::vector<uint8_t> writeSoundBank(const GGSoundBankContents& contents,
                                    std::span<const std::vector<uint8_t>> sampleData);
