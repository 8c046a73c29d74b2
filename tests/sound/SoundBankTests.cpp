// The bank format: what the writer puts down the reader gives back, and a
// damaged or hostile bank is refused with a message that says what is wrong.
#include "SoundFixtures.h"

#include "sound/GGSoundBank.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

// Computed once at static initialisation and shared by the bank builders and the checks below.
const uint32_t kEventId = soundPathId("event:/ui/click");

GGSoundBankContents oneEventBank()
{
    GGSoundBankContents bank;
    bank.samples = {{.name = "a.wav", .codec = GGSampleCodec::Wave}};
    GGBankEvent event;
    event.id = kEventId;
    event.busId = soundPathId("bus:/effects");
    event.pick = GGPickRule::Parameter;
    event.looping = true;
    event.is3D = true;
    event.volume = 0.5f;
    event.pitch = 1.25f;
    event.minDistance = 2;
    event.maxDistance = 40;
    event.fadeOut = 0.3f;
    // Both entries point at sample 0, so one stored sample serves two choices.
    event.samples = {0, 0};
    event.parameters = {{"variant", GGParameterTarget::Choice, 0, 1, 0},
                        {"loud", GGParameterTarget::Volume, 0, 2, 1}};
    bank.events = {event};
    return bank;
}

std::vector<uint8_t> bankBytes(const GGSoundBankContents& bank)
{
    const std::vector<std::vector<uint8_t>> data = {waveTone(0.01, 0.5)};
    // Only a Sounds bank carries sample data, so a strings bank gets an empty span.
    return writeSoundBank(bank, bank.kind == GGBankKind::Sounds ? std::span(data) : std::span(data).first(0));
}

// Writes value little-endian, with the least significant byte at at. For example, 4 becomes the
// bytes 04 00 00 00.
void setLittle32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

TEST(SoundBank, WhatIsWrittenReadsBack)
{
    const std::vector<uint8_t> bytes = bankBytes(oneEventBank());
    const GGBankReadResult read = readSoundBank(bytes);
    ASSERT_EQ(read.result, GGSoundResult::Ok) << read.message;
    ASSERT_EQ(read.contents.kind, GGBankKind::Sounds);
    ASSERT_EQ(read.contents.samples.size(), 1u);
    const GGBankSample& sample = read.contents.samples[0];
    EXPECT_EQ(sample.name, "a.wav");
    EXPECT_EQ(sample.codec, GGSampleCodec::Wave);
    // The sample's bytes are where the table says, whole.
    const std::vector<uint8_t> wave = waveTone(0.01, 0.5);
    ASSERT_EQ(sample.size, wave.size());
    // sample.offset counts from the start of the whole file, not from the sample chunk.
    EXPECT_TRUE(std::equal(wave.begin(), wave.end(), bytes.begin() + sample.offset));

    ASSERT_EQ(read.contents.events.size(), 1u);
    const GGBankEvent& event = read.contents.events[0];
    EXPECT_EQ(event.id, kEventId);
    EXPECT_EQ(event.busId, soundPathId("bus:/effects"));
    EXPECT_EQ(event.pick, GGPickRule::Parameter);
    EXPECT_TRUE(event.looping);
    EXPECT_TRUE(event.is3D);
    EXPECT_EQ(event.volume, 0.5f);
    EXPECT_EQ(event.pitch, 1.25f);
    EXPECT_EQ(event.minDistance, 2);
    EXPECT_EQ(event.maxDistance, 40);
    EXPECT_EQ(event.fadeOut, 0.3f);
    EXPECT_EQ(event.samples, (std::vector<uint32_t>{0, 0}));
    ASSERT_EQ(event.parameters.size(), 2u);
    EXPECT_EQ(event.parameters[0].name, "variant");
    EXPECT_EQ(event.parameters[0].target, GGParameterTarget::Choice);
    EXPECT_EQ(event.parameters[1].name, "loud");
    EXPECT_EQ(event.parameters[1].maximum, 2);

    const GGBankReadResult strings = readSoundBank(bankBytes(stringsBank({"event:/ui/click"})));
    ASSERT_EQ(strings.result, GGSoundResult::Ok) << strings.message;
    EXPECT_EQ(strings.contents.kind, GGBankKind::Strings);
    EXPECT_EQ(strings.contents.buses.size(), 3u);
    ASSERT_EQ(strings.contents.vcas.size(), 2u);
    // The second VCA lists the music bus's id.
    EXPECT_EQ(strings.contents.vcas[1].buses, (std::vector<uint32_t>{soundPathId("bus:/music")}));
    ASSERT_EQ(strings.contents.paths.size(), 6u);
    // The event path passed to stringsBank is the sixth and last entry, and it keeps the id
    // computed from it.
    EXPECT_EQ(strings.contents.paths[5].path, "event:/ui/click");
    EXPECT_EQ(strings.contents.paths[5].id, kEventId);
}

struct MalformedCase {
    const char* name;
    // Each case builds its bytes through a function, so every run patches a fresh copy.
    std::function<std::vector<uint8_t>()> bytes;
    GGSoundResult result;
    const char* message;
};

// Offsets in the one-event bank: the header is 12 bytes, the sample chunk's
// size is at 16, its count at 20 and the first sample record at 24.
std::vector<uint8_t> patched(const std::function<void(std::vector<uint8_t>&)>& patch)
{
    // Each patch starts from the complete, valid one-event bank, so each case damages exactly one
    // thing.
    std::vector<uint8_t> bytes = bankBytes(oneEventBank());
    patch(bytes);
    return bytes;
}

std::vector<uint8_t> withEvent(const std::function<void(GGSoundBankContents&)>& change)
{
    GGSoundBankContents bank = oneEventBank();
    change(bank);
    return bankBytes(bank);
}

std::vector<uint8_t> withStrings(const std::function<void(GGSoundBankContents&)>& change)
{
    GGSoundBankContents bank = stringsBank({});
    change(bank);
    return bankBytes(bank);
}

// The chunk count sits at offset 8. Setting it to 4 leaves the reader looking for chunk 3's header
// past the data, which shows that chunks are numbered from zero. The huge count 0x10000000 is
// 268435456 in the message. Byte 4 holds the version and byte 6 the kind.
const MalformedCase kMalformed[] = {
    {"Empty", [] { return std::vector<uint8_t>(); }, GGSoundResult::Format,
     "not a sound bank (no \"VSBK\" header)"},
    {"OtherFile", [] { return waveTone(0.01, 0.5); }, GGSoundResult::Format,
     "not a sound bank (no \"VSBK\" header)"},
    {"NewerVersion", [] { return patched([](auto& b) { b[4] = 2; }); }, GGSoundResult::Version,
     "bank version 2 (this engine reads 1)"},
    {"UnknownKind", [] { return patched([](auto& b) { b[6] = 9; }); }, GGSoundResult::Format,
     "unknown bank kind 9"},
    {"Truncated", [] { return patched([](auto& b) { b.resize(30); }); }, GGSoundResult::Format,
     "chunk SMPL runs past the end of the file"},
    {"ChunkPastEnd", [] { return patched([](auto& b) { setLittle32(b, 16, 0xfffffff0); }); },
     GGSoundResult::Format, "chunk SMPL runs past the end of the file"},
    {"MoreChunksThanBytes", [] { return patched([](auto& b) { setLittle32(b, 8, 4); }); },
     GGSoundResult::Format, "chunk 3 header runs past the end of the file"},
    {"HugeCount", [] { return patched([](auto& b) { setLittle32(b, 20, 0x10000000); }); },
     GGSoundResult::Format, "chunk SMPL: sample count 268435456 is larger than its chunk can hold"},
    {"UnknownCodec", [] { return patched([](auto& b) { b[24] = 7; }); }, GGSoundResult::Format,
     "chunk SMPL: sample 0 has unknown codec 7"},
    {"SampleOutsideFile", [] { return patched([](auto& b) { setLittle32(b, 28, 0xffffff00); }); },
     GGSoundResult::Format, "sample a.wav lies outside the file"},
    {"SampleIndexPastTable", [] { return withEvent([](auto& bank) {
                                      // The bank has one sample, so index 1 is past the end of its
                                      // table.
                                      bank.events[0].samples = {0, 1};
                                  }); },
     GGSoundResult::Format, "event 3052000345 names sample 1 of 1"},
    {"EventWithoutSample", [] { return withEvent([](auto& bank) { bank.events[0].samples.clear(); }); },
     GGSoundResult::Format, "event 3052000345 has no sample"},
    {"EventTwice", [] { return withEvent([](auto& bank) { bank.events.push_back(bank.events[0]); }); },
     GGSoundResult::Format, "event 3052000345 appears twice"},
    {"VolumeNotANumber",
     [] {
         return withEvent(
             [](auto& bank) { bank.events[0].volume = std::numeric_limits<float>::quiet_NaN(); });
     },
     GGSoundResult::Format, "chunk EVNT: event volume is not a finite number"},
    {"ZeroPitch", [] { return withEvent([](auto& bank) { bank.events[0].pitch = 0; }); },
     GGSoundResult::Format,
     "event 3052000345 has a negative volume, fade or distance, a pitch that is not positive, or a minimum "
     "distance above its maximum"},
    {"ParameterRangeUpsideDown",
     [] { return withEvent([](auto& bank) { bank.events[0].parameters[1].minimum = 3; }); },
     GGSoundResult::Format, "chunk EVNT: parameter loud has its minimum above its maximum"},
    {"BusWithoutParent", [] { return withStrings([](auto& bank) { bank.buses[1].parentId = 77; }); },
     GGSoundResult::Format, "bus 1703607633 has a parent that is not in the bank"},
    {"VCAOverMissingBus", [] { return withStrings([](auto& bank) { bank.vcas[0].buses.push_back(5); }); },
     GGSoundResult::Format, "vca 1144313028 names a bus that is not in the bank"},
    {"ChunkInWrongKind",
     [] {
         std::vector<uint8_t> bytes = withStrings([](auto&) {});
         // Relabelling a valid strings bank as Sounds makes its bus chunk illegal for that kind.
         bytes[6] = static_cast<uint8_t>(GGBankKind::Sounds);
         return bytes;
     },
     GGSoundResult::Format, "chunk BUSS does not belong in this kind of bank"},
};

class SoundBankMalformed : public testing::TestWithParam<MalformedCase> {};

TEST_P(SoundBankMalformed, IsRefusedWithItsMessage)
{
    const MalformedCase& test = GetParam();
    const GGBankReadResult read = readSoundBank(test.bytes());
    EXPECT_EQ(read.result, test.result);
    EXPECT_EQ(read.message, test.message);
    // A refused bank also returns no events or samples, so nothing partly read reaches the caller.
    EXPECT_TRUE(read.contents.events.empty());
    EXPECT_TRUE(read.contents.samples.empty());
}

// Each case's name becomes the test name, so names must be unique and valid gtest identifiers.
INSTANTIATE_TEST_SUITE_P(Cases, SoundBankMalformed, testing::ValuesIn(kMalformed),
                         [](const testing::TestParamInfo<MalformedCase>& info) { return info.param.name; });

TEST(SoundBank, EveryShorterPrefixIsRefused)
{
    const std::vector<uint8_t> bytes = bankBytes(oneEventBank());
    // Every length from 0 bytes up to one short of the full bank must be refused with a message.
    // No cut point may be mistaken for a complete bank.
    for (size_t size = 0; size < bytes.size(); ++size) {
        const GGBankReadResult read = readSoundBank(std::span(bytes).first(size));
        EXPECT_NE(read.result, GGSoundResult::Ok) << "prefix of " << size << " bytes";
        EXPECT_FALSE(read.message.empty()) << "prefix of " << size << " bytes";
    }
}

TEST(SoundBank, PathIdsAreStable)
{
    // Banks made earlier keep working only while ids stay what they were.
    EXPECT_EQ(soundPathId("bus:/"), 2942221282u);
    EXPECT_EQ(soundPathId("event:/ui/click"), 3052000345u);
    // Paths that differ in a single letter must get different ids.
    EXPECT_NE(soundPathId("bus:/music"), soundPathId("bus:/musid"));
}

} // namespace
