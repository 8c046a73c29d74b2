// libFuzzer target for sound banks: each input is read as a bank. An
// accepted bank must keep its promises (samples inside the input, sample
// indices inside the table), write back to a bank that reads the same, list
// without a crash, and have every sample decoded (or refused) safely.
#include "sound/GGBankBuilder.h"
#include "sound/GGSoundBank.h"
#include "sound/GGSoundDecode.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

namespace {

[[noreturn]] void broken(const char* what)
{
    std::fprintf(stderr, "accepted bank breaks its promise: %s\n", what);
    std::abort();
}

void checkBank(std::span<const uint8_t> bytes, const GGSoundBankContents& bank)
{
    std::vector<std::vector<uint8_t>> data;
    for (const GGBankSample& sample : bank.samples) {
        if (static_cast<uint64_t>(sample.offset) + sample.size > bytes.size())
            broken("sample outside the input");
        data.emplace_back(bytes.begin() + sample.offset, bytes.begin() + sample.offset + sample.size);
    }
    for (const GGBankEvent& event : bank.events) {
        for (uint32_t index : event.samples) {
            if (index >= bank.samples.size())
                broken("sample index past the table");
        }
    }
    const GGBankReadResult again = readSoundBank(writeSoundBank(bank, data));
    if (again.result != GGSoundResult::Ok || again.contents.events.size() != bank.events.size() ||
        again.contents.samples.size() != bank.samples.size() ||
        again.contents.buses.size() != bank.buses.size() || again.contents.paths.size() != bank.paths.size())
        broken("written back, it reads differently");
    for (size_t i = 0; i < bank.samples.size(); ++i) {
        GGPcm pcm;
        const GGDecodeResult decoded = decodeSample(bank.samples[i].codec, data[i], pcm);
        if (decoded.result == GGSoundResult::Ok &&
            (pcm.channels < 1 || pcm.channels > 2 ||
             pcm.samples.size() % static_cast<size_t>(pcm.channels) != 0))
            broken("decoded sample with a bad shape");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> bytes(data, size);
    const GGBankReadResult read = readSoundBank(bytes);
    if (read.result != GGSoundResult::Ok) {
        if (read.message.empty())
            broken("refused without a message");
        return 0;
    }
    checkBank(bytes, read.contents);
    std::string error;
    listSoundBank(bytes, {}, error);
    return 0;
}
