// libFuzzer target for the binary reader: each input is read as the binary
// form plain and with defines, and through parseData, which picks the reader
// by the marker; an accepted dictionary goes through both writers and back.
#include "ValueRoundTrip.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GGPoolScope pool;
    const std::span<const uint8_t> bytes(data, size);
    roundTripDictionary(parseBinaryValue(bytes, nullptr));
    parseBinaryValue(bytes, g_fuzzDefines);
    const GGRef<GGData> borrowed = GGRef<GGData>::adopt(GGData::make(bytes, GGData::Ownership::Borrow));
    parseData(borrowed.get(), g_fuzzDefines);
    return 0;
}
