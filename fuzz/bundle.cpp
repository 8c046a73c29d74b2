// libFuzzer target for the bundle loader: any bytes are read record by
// record to the end; every result is one of the four the loader defines,
// a loaded record always moves forward, and what it loaded can be listed.
#include "FuzzRuntime.h"

#include "core/GGAutoreleasePool.h"
#include "script/MossyBundle.h"
#include "script/MossyListing.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startQuietFuzzRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const GGPoolScope pool;
    const std::span<const uint8_t> bytes(data, size);
    for (size_t offset = 0;;) {
        const Mossy::LoadedRecord record = Mossy::loadFunctionRecord(bytes, offset);
        switch (record.status) {
        case Mossy::kMoreRecords:
        case Mossy::kLastRecord:
            if (record.next <= offset || record.next > size ||
                (record.status == Mossy::kLastRecord) != (record.next == size))
                std::abort();
            Mossy::listingLines(record.function);
            break;
        case Mossy::kNoRecord:
        case Mossy::kMalformedRecord: return 0;
        default: std::abort();
        }
        if (record.status == Mossy::kLastRecord)
            return 0;
        offset = record.next;
    }
}
