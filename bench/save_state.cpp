// What a saved game costs: for each case, the script world's snapshot, its
// binary form, reading that back, and restoring it into a fresh root table.
// A case is one function that builds its world; the summary gives each
// step's best round and the size of the bytes a save file would carry.
#include "BenchTiming.h"

#include "core/GGAutoreleasePool.h"
#include "core/GGData.h"
#include "core/GGDictionary.h"
#include "core/GGJson.h"
#include "core/GGLog.h"
#include "core/GGRef.h"
#include "script/MossyVM.h"
#include "script/host/ScriptSnapshot.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Mossy;

struct SaveCase {
    std::string name;
    // Values reachable from the root, as the builder counted them.
    int values = 0;
    Held root;
    FunctionCatalogue catalogue;
    SnapshotBindings bindings;
    GGRef<GGDictionary> snapshot;
    GGRef<GGData> bytes;
};

struct Inputs {
    // Counting on, as a game runs: a restore's releases are part of its
    // cost. Declared first so it goes last, after the values the cases hold.
    MossyVM vm{kCountingOn};
    std::vector<std::unique_ptr<SaveCase>> cases;
};

Inputs* g_inputs = nullptr;

// A fixed seed, so every run builds the same world.
class Random {
  public:
    int range(int low, int high)
    {
        m_state = m_state * 1664525u + 1013904223u;
        return low + static_cast<int>((m_state >> 8) % static_cast<uint32_t>(high - low + 1));
    }

  private:
    uint32_t m_state = 20270101;
};

void set(Table* table, const std::string& key, const Value& value, int& values)
{
    table->set(String::intern(key), value);
    ++values;
}

// 100,000 values shaped like a large game's state: rooms with names, flags,
// positions and item lists, items drawn from 200 shared texts and 50 shared
// tables. Tables have no parent, so a restored world has no cycle and goes
// whole when its root does.
void buildScriptWorld(SaveCase& save)
{
    constexpr int kTarget = 100'000;
    constexpr int kSharedTables = 50;
    constexpr int kSharedTexts = 200;
    Random random;
    Table* root = Table::make(nullptr);
    save.root = Held(Value::makeObject(kTable, root));
    int& values = save.values;
    std::vector<Value> texts;
    for (int i = 0; i < kSharedTexts; ++i)
        texts.push_back(stringValue("text number " + std::to_string(i)));
    Table* shared = Table::make(nullptr);
    set(root, "shared", Value::makeObject(kTable, shared), values);
    std::vector<Table*> sharedTables;
    for (int i = 0; i < kSharedTables; ++i) {
        Table* table = Table::make(nullptr);
        set(shared, "item" + std::to_string(i), Value::makeObject(kTable, table), values);
        set(table, "name", texts[static_cast<size_t>(i)], values);
        set(table, "count", Value::makeInt(random.range(0, 9)), values);
        sharedTables.push_back(table);
    }
    for (int room = 0; values < kTarget; ++room) {
        Table* table = Table::make(nullptr);
        set(root, "room" + std::to_string(room), Value::makeObject(kTable, table), values);
        set(table, "name", stringValue("Room " + std::to_string(room)), values);
        set(table, "visited", Value::makeInt(random.range(0, 1)), values);
        set(table, "spot", Value::makePoint(static_cast<float>(random.range(0, 1920)) * 0.5f, 360.25f),
            values);
        set(table, "scale", Value::makeFloat(static_cast<float>(random.range(1, 1000)) / 997.0f), values);
        Table* flags = Table::make(nullptr);
        set(table, "flags", Value::makeObject(kTable, flags), values);
        for (int i = 0; i < 20; ++i)
            set(flags, "flag" + std::to_string(i), Value::makeInt(random.range(-1000, 100000)), values);
        Array* items = Array::make(0);
        set(table, "items", Value::makeObject(kArray, items), values);
        for (int i = 0; i < 20; ++i, ++values) {
            switch (random.range(0, 3)) {
            case 0: items->append(Value::makeInt(random.range(0, 1 << 20))); break;
            case 1: items->append(Value::makeFloat(static_cast<float>(random.range(0, 99999)) / 7.0f)); break;
            case 2: items->append(texts[static_cast<size_t>(random.range(0, kSharedTexts - 1))]); break;
            default:
                items->append(
                    Value::makeObject(kTable, sharedTables[static_cast<size_t>(random.range(0, 49))]));
                break;
            }
        }
    }
}

using CaseBuilder = void (*)(SaveCase&);
const struct {
    const char* name;
    CaseBuilder build;
} kCases[] = {
    {"scriptWorld100k", buildScriptWorld},
};

GGDictionary* takeSnapshot(SaveCase& save)
{
    return snapshotScriptWorld(save.root->table, save.catalogue, save.bindings, nullptr);
}

void snapshotStep(SaveCase& save)
{
    const GGPoolScope pool;
    benchmark::DoNotOptimize(takeSnapshot(save));
}

void encodeStep(SaveCase& save)
{
    const GGPoolScope pool;
    benchmark::DoNotOptimize(binaryForDictionary(save.snapshot.get()));
}

void decodeStep(SaveCase& save)
{
    const GGPoolScope pool;
    benchmark::DoNotOptimize(parseBinaryValue(save.bytes->span(), nullptr));
}

// Into a root of its own each time, freed with everything it took.
bool restoreStep(SaveCase& save)
{
    const GGPoolScope pool;
    const Held root(Value::makeObject(kTable, Table::make(nullptr)));
    std::string reason;
    const bool restored =
        restoreScriptWorld(save.snapshot.get(), root->table, save.catalogue, save.bindings, nullptr, &reason);
    if (!restored)
        std::printf("%s: restore refused: %s\n", save.name.c_str(), reason.c_str());
    return restored;
}

void registerSteps(SaveCase& save)
{
    const std::pair<const char*, std::function<void(SaveCase&)>> steps[] = {
        {"snapshot", snapshotStep},
        {"binaryForDictionary", encodeStep},
        {"parseBinaryValue", decodeStep},
        {"restore", [](SaveCase& s) { restoreStep(s); }},
    };
    for (const auto& [step, work] : steps) {
        benchmark::RegisterBenchmark((save.name + "/" + step).c_str(), [&save, work = work](
                                                                           benchmark::State& state) {
            for (auto _ : state)
                work(save);
        })->Unit(benchmark::kMillisecond);
    }
}

bool prepare(Inputs& inputs)
{
    for (const auto& entry : kCases) {
        auto save = std::make_unique<SaveCase>();
        save->name = entry.name;
        entry.build(*save);
        const GGPoolScope pool;
        save->snapshot = GGRef<GGDictionary>::retain(takeSnapshot(*save));
        save->bytes = GGRef<GGData>::retain(binaryForDictionary(save->snapshot.get()));
        if (!save->bytes || !restoreStep(*save))
            return false;
        std::printf("%s: %d values, %d bytes\n", save->name.c_str(), save->values, save->bytes->length());
        registerSteps(*save);
        inputs.cases.push_back(std::move(save));
    }
    return true;
}

void printSummary()
{
    for (const auto& save : g_inputs->cases) {
        SaveCase& s = *save;
        const auto best = bestOfInterleavedRounds([&s] { snapshotStep(s); }, [&s] { encodeStep(s); },
                                                  [&s] { decodeStep(s); }, [&s] { restoreStep(s); });
        std::printf(
            "summary %s: snapshot %.2f ms, binaryForDictionary %.2f ms, parseBinaryValue %.2f ms, restore "
            "%.2f ms; save (snapshot + binary) %.2f ms, load (parse + restore) %.2f ms, %d bytes\n",
            s.name.c_str(), best[0] * 1e3, best[1] * 1e3, best[2] * 1e3, best[3] * 1e3,
            (best[0] + best[1]) * 1e3, (best[2] + best[3]) * 1e3, s.bytes->length());
    }
}

} // namespace

int main(int argc, char** argv)
{
    installToolLogHooks();
    return runBenchmarksThenSummary(argc, argv, g_inputs, prepare, printSummary);
}
