// libFuzzer target for the saved-game reader: each input is decoded; a file
// it accepts must encode back to the very same bytes (the layout has one
// way to write each save), and its state goes through the binary value
// reader as a restore would read it.
#include "FuzzRuntime.h"

#include "core/GGJson.h"
#include "core/GGSaveFile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startQuietFuzzRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> bytes(data, size);
    std::string reason;
    const std::optional<GGSaveFile> save = decodeSaveFile(bytes, &reason);
    if (!save) {
        if (reason.empty()) {
            std::fprintf(stderr, "save file: refused without a reason\n");
            std::abort();
        }
        return 0;
    }
    if (!std::ranges::equal(encodeSaveFile(*save), bytes)) {
        std::fprintf(stderr, "save file: an accepted file does not encode back to itself\n");
        std::abort();
    }
    GGPoolScope pool;
    parseBinaryValue(save->body, nullptr);
    return 0;
}
