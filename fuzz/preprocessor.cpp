// libFuzzer target for the source preprocessor. Each input (cut at its first
// NUL, as a C string would be) is preprocessed twice from an empty macro
// table, the second time into a small scratch buffer that has to grow, so
// the table's reuse across texts and the buffer growth are both exercised.
// The output never has more lines than the input plus one.
#include "FuzzRuntime.h"

#include "core/GGPreprocessor.h"
#include "core/GGScratchBuffer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

size_t lineFeeds(const char* text)
{
    return static_cast<size_t>(std::count(text, text + std::strlen(text), '\n'));
}

void checkLines(const char* input, const char* output)
{
    if (output && lineFeeds(output) > lineFeeds(input) + 1)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startQuietFuzzRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    clearMacros();
    checkLines(text.c_str(), preprocess(text.c_str(), nullptr, 0, "fuzz"));
    char* buffer = scratchBuffer(16);
    checkLines(text.c_str(), preprocess(text.c_str(), buffer, buffer ? 16 : 0, nullptr));
    return 0;
}
