// libFuzzer target for the script library's table and line loaders: each
// input is written as a content file and read by loadtsv, loadtsvarray and
// loadarray from a script, which then walks every row and cell it got. Any
// bytes make a table, an array or null; the fixed script must end without a
// runtime error, so a loader that hands back something else is caught too.
#include "FuzzRuntime.h"

#include "core/GGAutoreleasePool.h"
#include "script/MossyCompiler.h"
#include "script/MossyVM.h"
#include "script/host/ScriptHost.h"
#include "script/lib/MossyStandardLibrary.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

std::string g_path;
std::string g_script;

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

// The fixed script must always compile.
class TrappingCompilerHost final : public Mossy::CompilerHost {
  public:
    void compileError(const std::string&, int, const std::string&) override { check(false); }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startQuietFuzzRuntime();
    char pattern[] = "/tmp/fuzz_data_tables_XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made)
        std::abort();
    g_path = std::string(made) + "/Fuzz.tsv";
    g_script =
        "local name = \"" + g_path +
        "\"\n"
        "local cells = 0\n"
        "foreach (local key, row in loadtsv(name)) { foreach (local c, v in row) { cells = cells + 1 } }\n"
        "foreach (local row in loadtsvarray(name)) { foreach (local c, v in row) { cells = cells + 1 } }\n"
        "foreach (local line in loadarray(name)) { cells = cells + 1 }\n"
        "::total <- cells\n";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::FILE* file = std::fopen(g_path.c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    const GGPoolScope pool;
    TrappingCompilerHost compilerHost;
    Mossy::Compiler compiler(&compilerHost);
    check(compiler.compile(g_script, "tables.mossy", 1));
    Mossy::ScriptHost host(size % 2 ? Mossy::kCountingOn : 0);
    Mossy::MossyVM& vm = host.vm();
    Mossy::registerStandardLibrary(vm);
    Mossy::Prototype* root = vm.loadBundle(compiler.bundle());
    check(root && vm.errorCode() == 0);
    std::unique_ptr<Mossy::Thread> thread = vm.run(root, false, false);
    check(vm.errorCode() == 0);
    return 0;
}
