// libFuzzer target for the virtual machine: any bytes that compile as a
// script are loaded and run, with counting off or on (the input's length
// decides), under a short endless-loop watchdog. Whatever the script does,
// the machine must report errors rather than crash or touch freed memory.
#include "FuzzRuntime.h"

#include "core/GGAutoreleasePool.h"
#include "script/MossyCompiler.h"
#include "script/MossyVM.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace {

// sysexit would end the fuzzer itself.
int keepRunning(Mossy::Thread*, int) { return 0; }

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
    Mossy::Compiler compiler([](const std::string&, int, const std::string&) {},
                             [](const std::string&) { return std::optional<std::string>(); }, nullptr);
    if (!compiler.compile(text, "fuzz.mossy", 1))
        return 0;
    Mossy::MossyVM vm(size % 2 ? Mossy::kCountingOn : 0);
    vm.setWatchdogSeconds(0.05);
    vm.registerNative("sysexit", 1, keepRunning);
    if (Mossy::Prototype* root = vm.loadBundle(compiler.bundle()); root && vm.errorCode() == 0)
        vm.run(root, false, false);
    return 0;
}
