// libFuzzer target for restoring a script world from a save: the bytes are
// read as the binary value form and restored into a fresh machine that ran a
// small program, with counting off or on (the input's length decides) and
// one engine table bound. A snapshot that is refused must leave the root as
// it was; one that is taken must give a world the writer can walk again.
#include "FuzzRuntime.h"

#include "core/GGAutoreleasePool.h"
#include "core/GGDictionary.h"
#include "core/GGJson.h"
#include "script/MossyCompiler.h"
#include "script/MossyVM.h"
#include "script/host/ScriptSnapshot.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

namespace {

constexpr const char* kProgram = "function greet() { return 1 }\n"
                                 "Quay <- { door = { interact = function() { return 2 } } }\n"
                                 "keep <- { n = 1 }\n";

class OneRoom final : public Mossy::SnapshotBindings {
  public:
    explicit OneRoom(Mossy::Table* room) : m_room(room) {}
    std::string bindingOf(const Mossy::Table* table) const override
    {
        return table == m_room ? "room:A" : "";
    }
    Mossy::Table* tableFor(std::string_view key) const override { return key == "room:A" ? m_room : nullptr; }

  private:
    Mossy::Table* m_room;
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
    const GGDictionary* snapshot = asDictionary(parseBinaryValue(std::span(data, size), nullptr));
    if (!snapshot)
        return 0;
    Mossy::MossyVM vm(size % 2 ? Mossy::kCountingOn : 0);
    Mossy::Compiler compiler(nullptr);
    compiler.setQuiet(Mossy::Quiet::Yes);
    if (!compiler.compile(kProgram, "fuzz.mossy", 1))
        std::abort();
    if (Mossy::Prototype* root = vm.loadBundle(compiler.bundle()))
        vm.run(root, false, false);
    Mossy::Table* root = vm.rootTable();
    // Declared after the machine, so it goes first: it holds closures.
    Mossy::FunctionCatalogue catalogue;
    catalogue.build(root);
    const Mossy::Held room(Mossy::Value::makeObject(Mossy::kTable, Mossy::Table::make(root)));
    const OneRoom bindings(room->table);
    const int32_t count = root->count();
    Mossy::SnapshotProblems problems;
    std::string reason;
    if (!Mossy::restoreScriptWorld(snapshot, root, catalogue, bindings, &problems, &reason)) {
        if (root->count() != count || reason.empty())
            std::abort();
        return 0;
    }
    if (!Mossy::snapshotScriptWorld(root, catalogue, bindings, &problems))
        std::abort();
    return 0;
}
