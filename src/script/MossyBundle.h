// The compiled bundle: one record per function with its header, string
// pool, constants, instruction words and line table. The writer appends a
// compiled function's record; the loader reads one record back into a
// prototype, checking every length and offset against the data and the
// code against the function it belongs to (docs/bundle.md).
#pragma once

#include "script/MossyFunctionProto.h"
#include "script/MossyOptimizer.h"
#include "script/MossyTree.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace Mossy {

class Compiler;

constexpr uint32_t kRecordTag = 0x3441789C;

// What loading a record gave.
enum LoadStatus : int {
    kMoreRecords = 1,
    kLastRecord = 2,
    kNoRecord = -1,
    kMalformedRecord = -105,
};

struct LoadedRecord {
    int status = kNoRecord;
    FunctionProto function;
    // Where the next record starts.
    size_t next = 0;
};

// Appends the function's record; a constant that cannot be written ends
// the compile with "Illegal const type %d".
void writeFunctionRecord(Compiler& compiler, const Function& function, const EncodedCode& code,
                         std::vector<uint8_t>& bundle);

// At least the bytes the function's record takes.
size_t recordSizeBound(const Function& function, const EncodedCode& code);

LoadedRecord loadFunctionRecord(std::span<const uint8_t> data, size_t offset);

// True when the data starts with a record tag.
bool isBundle(std::span<const uint8_t> data);

} // namespace Mossy
