// libFuzzer target for the scrambled-store envelope: each input is unwrapped
// under both keys, and wrapped as a store's text under both keys, which must
// unwrap to the same bytes again (an empty text never unwraps).
#include "core/GGEnvelope.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <vector>

namespace {

[[noreturn]] void roundTripFailed(const char* what, int mode)
{
    std::fprintf(stderr, "envelope round trip, mode %d: %s\n", mode, what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> bytes(data, size);
    for (const int mode : {kScramblePrivate, kScrambleIdentity}) {
        const std::optional<std::vector<uint8_t>> text = unwrapEnvelope(bytes, mode);
        if (text && text->empty())
            roundTripFailed("an unwrapped text is empty", mode);

        const std::vector<uint8_t> wrapped = wrapEnvelope(bytes, mode);
        if (wrapped.size() % 8 != 0 || wrapped.size() < size + 10 || wrapped.size() > size + 17)
            roundTripFailed("the envelope has the wrong size", mode);
        const std::optional<std::vector<uint8_t>> again = unwrapEnvelope(wrapped, mode);
        if (size == 0 && again)
            roundTripFailed("an empty text unwrapped", mode);
        if (size > 0 && (!again || std::vector<uint8_t>(bytes.begin(), bytes.end()) != *again))
            roundTripFailed("a wrapped text did not unwrap to itself", mode);
    }
    return 0;
}
