// Front-end speed of the script compiler: preprocessing and parsing a
// generated 50,000-line script shaped like a game's room scripts (tables of
// functions, nested ifs, loops, string literals, a few macros). The summary
// line gives lines per second for each stage and for both together.
#include "BenchTiming.h"

#include "core/GGAutoreleasePool.h"
#include "core/GGPreprocessor.h"
#include "script/MossyCompiler.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kScriptLines = 50000;

struct Inputs {
    std::string source;
    std::string preprocessed;
    int lines = 0;
};

Inputs* g_inputs = nullptr;

// One room: a table of handlers with the nesting and literals real rooms have.
void appendRoom(std::string& out, int room)
{
    const std::string n = std::to_string(room);
    out += "// Room " + n + ": the handlers the scene calls\n"
           "Room" + n + " <- {\n"
           "    name = \"Room " + n + "\"\n"
           "    background = \"Rooms/Room" + n + "/background.png\"\n"
           "    visits = 0\n"
           "    function enter(actor, fromDoor = null) {\n"
           "        visits += 1\n"
           "        if (actor.visible && fromDoor != null) {\n"
           "            if (fromDoor == \"east\") {\n"
           "                actor.walkTo(WALK_X + " + n + ", 300)\n"
           "            } else if (visits > 1) {\n"
           "                actor.say(\"I have been here \" + visits + \" times.\")\n"
           "            } else {\n"
           "                SAY(actor, \"A new place.\")\n"
           "            }\n"
           "        }\n"
           "        local total = 0\n"
           "        for (local i = 0 .. 10) {\n"
           "            total += i * 2\n"
           "        }\n"
           "        foreach (local key, item in actor.inventory) {\n"
           "            if (item.room == name) { total -= 1 }\n"
           "        }\n"
           "        return total > 5 ? \"busy\" : \"quiet\"\n"
           "    }\n"
           "    function exit() {\n"
           "        ::lastRoom = name\n"
           "    }\n"
           "    hotspots = [ \"door\", \"window\", \"lamp\" ]\n"
           "}\n";
}

bool prepareInputs(Inputs& inputs)
{
    inputs.source = "#define WALK_X 120\n#define SAY(who, text) who.say(text)\n";
    for (int room = 0; inputs.lines < kScriptLines; ++room) {
        appendRoom(inputs.source, room);
        inputs.lines = 2;
        for (const char c : inputs.source)
            inputs.lines += c == '\n';
    }
    const GGPoolScope pool;
    const char* output = preprocess(inputs.source.c_str(), nullptr, 0, "bench.mossy");
    if (!output) {
        std::fprintf(stderr, "the generated script does not preprocess\n");
        return false;
    }
    inputs.preprocessed = output;
    Mossy::Compiler compiler(nullptr, nullptr, nullptr);
    if (!compiler.compile(inputs.preprocessed, "bench.mossy", 1)) {
        std::fprintf(stderr, "the generated script does not parse: %s\n", compiler.lastError().c_str());
        return false;
    }
    std::printf("script: %d lines, %zu bytes, %zu functions\n", inputs.lines, inputs.source.size(),
                compiler.functions().size());
    return true;
}

void preprocessScript()
{
    const GGPoolScope pool;
    benchmark::DoNotOptimize(preprocess(g_inputs->source.c_str(), nullptr, 0, "bench.mossy"));
}

void parseScript()
{
    const GGPoolScope pool;
    Mossy::Compiler compiler(nullptr, nullptr, nullptr);
    benchmark::DoNotOptimize(compiler.compile(g_inputs->preprocessed, "bench.mossy", 1));
}

void preprocessAndParse()
{
    const GGPoolScope pool;
    const std::string text = preprocess(g_inputs->source.c_str(), nullptr, 0, "bench.mossy");
    Mossy::Compiler compiler(nullptr, nullptr, nullptr);
    benchmark::DoNotOptimize(compiler.compile(text, "bench.mossy", 1));
}

void setLinesPerSecond(benchmark::State& state)
{
    state.counters["lines"] =
        benchmark::Counter(static_cast<double>(g_inputs->lines), benchmark::Counter::kIsIterationInvariantRate);
}

void preprocessing(benchmark::State& state)
{
    for (auto _ : state)
        preprocessScript();
    setLinesPerSecond(state);
}
BENCHMARK(preprocessing)->Unit(benchmark::kMillisecond);

void parsing(benchmark::State& state)
{
    for (auto _ : state)
        parseScript();
    setLinesPerSecond(state);
}
BENCHMARK(parsing)->Unit(benchmark::kMillisecond);

void frontEnd(benchmark::State& state)
{
    for (auto _ : state)
        preprocessAndParse();
    setLinesPerSecond(state);
}
BENCHMARK(frontEnd)->Unit(benchmark::kMillisecond);

void printSummary()
{
    const auto [pre, parse, both] = bestOfInterleavedRounds(preprocessScript, parseScript, preprocessAndParse);
    const double lines = static_cast<double>(g_inputs->lines);
    std::printf("summary (best of %d interleaved rounds, %d lines): preprocess %.1f ms %.0f lines/s; parse %.1f ms "
                "%.0f lines/s; preprocess + parse %.1f ms %.0f lines/s\n",
                kSummaryRounds, g_inputs->lines, pre * 1e3, lines / pre, parse * 1e3, lines / parse, both * 1e3,
                lines / both);
}

} // namespace

int main(int argc, char** argv)
{
    return runBenchmarksThenSummary(argc, argv, g_inputs, prepareInputs, printSummary);
}
