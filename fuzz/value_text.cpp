// libFuzzer target for the text reader: each input is read as value text
// plain and with defines, and an accepted dictionary goes through both
// writers and back.
#include "ValueRoundTrip.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GGPoolScope pool;
    const GGRef<GGString> text =
        GGRef<GGString>::adopt(GGString::make(std::string_view(reinterpret_cast<const char*>(data), size)));
    clearLastParseError();
    roundTripDictionary(GGJson::parse(text.get(), nullptr));
    GGJson::parse(text.get(), g_fuzzDefines);
    return 0;
}
