// libFuzzer target for the virtual machine: any bytes that compile as a
// script are loaded and run on a script host with the thread library, with
// counting off or on (the input's length decides), under a short
// endless-loop watchdog; threads that wait get a few scheduler frames. Whatever the script does,
// the machine must report errors rather than crash or touch freed memory.
#include "FuzzRuntime.h"

#include "core/GGAutoreleasePool.h"
#include "script/MossyCompiler.h"
#include "script/MossyVM.h"
#include "script/host/ScriptHost.h"
#include "script/lib/MossyThreadLibrary.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

// sysexit would end the fuzzer itself.
int keepRunning(Mossy::Thread&, int) { return 0; }

constexpr Mossy::NativeEntry kFuzzNatives[] = {{"sysexit", 1, 1, keepRunning}};
constexpr int kFrames = 8;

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
    // Only what compiles matters here, so errors are not reported.
    Mossy::Compiler compiler(nullptr);
    compiler.setQuiet(Mossy::Quiet::Yes);
    if (!compiler.compile(text, "fuzz.mossy", 1))
        return 0;
    Mossy::ScriptHost host(size % 2 ? Mossy::kCountingOn : 0);
    Mossy::MossyVM& vm = host.vm();
    vm.setWatchdogSeconds(0.05);
    Mossy::registerThreadLibrary(vm);
    vm.registerNatives(kFuzzNatives);
    if (Mossy::Prototype* root = vm.loadBundle(compiler.bundle()); root && vm.errorCode() == 0) {
        if (std::unique_ptr<Mossy::Thread> thread = vm.run(root, false, false))
            host.scheduler().add(std::move(thread), {.global = true, .pauseable = true});
    }
    for (int frame = 0; frame < kFrames && vm.errorCode() == 0 && !host.scheduler().records().empty();
         ++frame)
        host.updateThreads(1 / 60.0f);
    return 0;
}
