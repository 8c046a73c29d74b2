// libFuzzer target for the compiler's front half: any bytes as source text
// end in a parse or a reported compile error, never a crash, and a reported
// error is the only way a compile fails. An import of "lib" compiles a
// small second file, any other import finds none.
#include "FuzzRuntime.h"

#include "core/GGAutoreleasePool.h"
#include "script/MossyCompiler.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

class FuzzCompilerHost final : public Mossy::CompilerHost {
  public:
    bool reported = false;

    void compileError(const std::string&, int, const std::string&) override { reported = true; }

    std::optional<std::string> loadFile(const std::string& name) override
    {
        if (name == "lib")
            return std::string("function imported(a = 1) { return a * 2 }\n");
        return std::nullopt;
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startQuietFuzzRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const GGPoolScope pool;
    const std::string text(reinterpret_cast<const char*>(data), size);
    FuzzCompilerHost host;
    Mossy::Compiler compiler(&host);
    const bool compiled = compiler.compile(text, "fuzz.mossy", 1);
    if (compiled == host.reported)
        std::abort();
    if (compiled && !compiler.functions().front()->body)
        std::abort();
    return 0;
}
