// Speed of the script compiler: preprocessing and compiling (source to
// bundle bytes) a generated 50,000-line script shaped like a game's room
// scripts (tables of functions, nested ifs, loops, string literals, a few
// macros), grouped ten rooms to a loader function since a function holds at
// most 511 constants. The summary gives lines per second for each stage, then
// the whole compile beside luac5.4 on a Lua file of the same shape.
#include "BenchTiming.h"

#include "core/GGAutoreleasePool.h"
#include "core/GGPreprocessor.h"
#include "script/MossyCompiler.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

// Rooms are added until the count reaches this, so the script can overshoot it by up to one room.
constexpr int kScriptLines = 50000;
// Groups ten rooms to a loader function, matching the Lua file's grouping so both compilers see
// the same layout.
constexpr int kRoomsPerGroup = 10;
constexpr const char* kLuac = "/usr/bin/luac5.4";

// One copy of the generated script serves every benchmark: source feeds the preprocessing runs and
// preprocessed feeds the compile-only runs.
struct Inputs {
    std::string source;
    std::string preprocessed;
    int lines = 0;
    // The same rooms in Lua, written to a scratch file for luac.
    std::string luaPath;
};

Inputs* g_inputs = nullptr;

// One room: a table of handlers with the nesting and literals real rooms have.
void appendRoom(std::string& out, int room)
{
    // Each room uses WALK_X and SAY, so the preprocessor has macros to expand in every room and
    // not only in the two definitions at the top.
    const std::string n = std::to_string(room);
    out += "// Room " + n +
           ": the handlers the scene calls\n"
           "Room" +
           n +
           " <- {\n"
           "    name = \"Room " +
           n +
           "\"\n"
           "    background = \"Rooms/Room" +
           n +
           "/background.png\"\n"
           "    visits = 0\n"
           "    function enter(actor, fromDoor = \"none\") {\n"
           "        visits += 1\n"
           "        if (actor.visible && fromDoor != \"none\") {\n"
           "            if (fromDoor == \"east\") {\n"
           "                actor.walkTo(WALK_X + " +
           n +
           ", 300)\n"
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

// The same room in Lua, line for line where the languages allow.
void appendLuaRoom(std::string& out, int room)
{
    // WALK_X appears as the literal 120 and SAY as a call to actor:say, since Lua has no
    // preprocessor; handlers take self to reach the room's fields.
    const std::string n = std::to_string(room);
    out += "-- Room " + n +
           ": the handlers the scene calls\n"
           "Room" +
           n +
           " = {\n"
           "    name = \"Room " +
           n +
           "\",\n"
           "    background = \"Rooms/Room" +
           n +
           "/background.png\",\n"
           "    visits = 0,\n"
           "    enter = function(self, actor, fromDoor)\n"
           "        self.visits = self.visits + 1\n"
           "        if actor.visible and fromDoor ~= \"none\" then\n"
           "            if fromDoor == \"east\" then\n"
           "                actor:walkTo(120 + " +
           n +
           ", 300)\n"
           "            elseif self.visits > 1 then\n"
           "                actor:say(\"I have been here \" .. self.visits .. \" times.\")\n"
           "            else\n"
           "                actor:say(\"A new place.\")\n"
           "            end\n"
           "        end\n"
           "        local total = 0\n"
           "        for i = 0, 10 do\n"
           "            total = total + i * 2\n"
           "        end\n"
           "        for key, item in pairs(actor.inventory) do\n"
           "            if item.room == self.name then total = total - 1 end\n"
           "        end\n"
           "        if total > 5 then return \"busy\" else return \"quiet\" end\n"
           "    end,\n"
           "    exit = function(self)\n"
           "        lastRoom = self.name\n"
           "    end,\n"
           "    hotspots = { \"door\", \"window\", \"lamp\" }\n"
           "}\n";
}

// Counts newlines plus one, so text ending in a newline also counts the empty line after it:
// "a\nb\n" gives 3.
int countLines(const std::string& text)
{
    int lines = 1;
    for (const char c : text)
        lines += c == '\n';
    return lines;
}

bool writeLuaScript(Inputs& inputs, int rooms)
{
    std::string lua;
    for (int room = 0; room < rooms; ++room) {
        if (room % kRoomsPerGroup == 0)
            lua += "function roomGroup" + std::to_string(room / kRoomsPerGroup) + "()\n";
        appendLuaRoom(lua, room);
        if (room % kRoomsPerGroup == kRoomsPerGroup - 1 || room == rooms - 1)
            lua += "end\n";
    }
    char path[] = "/tmp/velmora-bench-XXXXXX.lua";
    // The suffix length 4 keeps ".lua" at the end while the six X characters before it are
    // replaced.
    const int fd = mkstemps(path, 4);
    if (fd < 0)
        return false;
    // A single write must take every byte; a short write counts as a failure.
    const bool written = write(fd, lua.data(), lua.size()) == static_cast<ssize_t>(lua.size());
    close(fd);
    inputs.luaPath = path;
    std::printf("lua: %d lines, %zu bytes\n", countLines(lua), lua.size());
    return written;
}

bool prepareInputs(Inputs& inputs)
{
    // The two macros the rooms use; the running line count starts at 1.
    inputs.source = "#define WALK_X 120\n#define SAY(who, text) who.say(text)\n";
    inputs.lines = 1;
    int rooms = 0;
    for (size_t counted = 0; inputs.lines < kScriptLines; ++rooms) {
        if (rooms % kRoomsPerGroup == 0)
            inputs.source += "function roomGroup" + std::to_string(rooms / kRoomsPerGroup) + "() {\n";
        appendRoom(inputs.source, rooms);
        if (rooms % kRoomsPerGroup == kRoomsPerGroup - 1)
            inputs.source += "}\n";
        // Only the new text is counted: the script grows to megabytes.
        inputs.lines += countLines(inputs.source.substr(counted)) - 1;
        // counted marks how much of the source has already been counted, so the next pass sees
        // only the newest room.
        counted = inputs.source.size();
    }
    // Closes the last group when the room count is not a multiple of ten.
    if (rooms % kRoomsPerGroup != 0)
        inputs.source += "}\n";
    // The running total only decided when to stop; the reported figure is a fresh count of the
    // finished source.
    inputs.lines = countLines(inputs.source);
    if (!writeLuaScript(inputs, rooms)) {
        std::fprintf(stderr, "cannot write the Lua script\n");
        return false;
    }
    // The pool scope spans preprocessing and the copy of its output into inputs.preprocessed.
    const GGPoolScope pool;
    const char* output = preprocess(inputs.source.c_str(), nullptr, 0, "bench.mossy");
    if (!output) {
        std::fprintf(stderr, "the generated script does not preprocess\n");
        return false;
    }
    inputs.preprocessed = output;
    Mossy::Compiler compiler(nullptr);
    // The script is compiled once here so a script that fails to compile stops the program before
    // anything is timed.
    if (!compiler.compile(inputs.preprocessed, "bench.mossy", 1)) {
        std::fprintf(stderr, "the generated script does not compile: %s\n", compiler.lastError().c_str());
        return false;
    }
    std::printf("script: %d lines, %zu bytes, %zu functions, bundle %zu bytes\n", inputs.lines,
                inputs.source.size(), compiler.functions().size(), compiler.bundle().size());
    return true;
}

// CPU seconds (user and system) luac takes to compile the Lua file, or a
// negative value when it cannot be run.
double luacSeconds()
{
    // posix_spawn takes char* const arguments, hence the casts.
    char* const arguments[] = {const_cast<char*>(kLuac), const_cast<char*>("-o"),
                               const_cast<char*>("/dev/null"), g_inputs->luaPath.data(), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, kLuac, nullptr, nullptr, arguments, environ) != 0)
        return -1;
    int status = 0;
    rusage usage{};
    // wait4 reports the child's own resource use; a failed spawn, a signal or a non-zero exit all
    // give -1.
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    const auto seconds = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) * 1e-6;
    };
    // User plus system CPU seconds of the child alone, comparable with the thread CPU clock used
    // for the mossy figures.
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void preprocessScript()
{
    // Each timed call has its own pool scope, so each round starts without the previous round's
    // results in the pool.
    const GGPoolScope pool;
    benchmark::DoNotOptimize(preprocess(g_inputs->source.c_str(), nullptr, 0, "bench.mossy"));
}

void compileScript()
{
    const GGPoolScope pool;
    Mossy::Compiler compiler(nullptr);
    benchmark::DoNotOptimize(compiler.compile(g_inputs->preprocessed, "bench.mossy", 1));
}

void preprocessThenCompile()
{
    const GGPoolScope pool;
    // Copying the preprocessor's output into a std::string makes the copy part of the timed work.
    const std::string text = preprocess(g_inputs->source.c_str(), nullptr, 0, "bench.mossy");
    Mossy::Compiler compiler(nullptr);
    benchmark::DoNotOptimize(compiler.compile(text, "bench.mossy", 1));
}

void setLinesPerSecond(benchmark::State& state)
{
    // A rate of lines per iteration, so the table shows script lines handled per second.
    state.counters["lines"] = benchmark::Counter(static_cast<double>(g_inputs->lines),
                                                 benchmark::Counter::kIsIterationInvariantRate);
}

void preprocessing(benchmark::State& state)
{
    for (auto _ : state)
        preprocessScript();
    setLinesPerSecond(state);
}
BENCHMARK(preprocessing)->Unit(benchmark::kMillisecond);

void compiling(benchmark::State& state)
{
    for (auto _ : state)
        compileScript();
    setLinesPerSecond(state);
}
BENCHMARK(compiling)->Unit(benchmark::kMillisecond);

void preprocessAndCompile(benchmark::State& state)
{
    for (auto _ : state)
        preprocessThenCompile();
    setLinesPerSecond(state);
}
BENCHMARK(preprocessAndCompile)->Unit(benchmark::kMillisecond);

void printSummary()
{
    // Starts at infinity so the first successful run sets it.
    double luac = std::numeric_limits<double>::infinity();
    const auto timeLuac = [&luac] {
        const double seconds = luacSeconds();
        // Once any round fails, luac stays at -1 for good: 0.05 s, then a failure, gives -1, and
        // later successes cannot raise it.
        luac = seconds < 0 || luac < 0 ? -1 : std::min(luac, seconds);
    };
    // The fourth slot times timeLuac on this thread's CPU clock, which mostly leaves out the
    // child's work, so it is discarded and the minimum kept in luac is used instead.
    const auto [pre, compile, both, unused] =
        bestOfInterleavedRounds(preprocessScript, compileScript, preprocessThenCompile, timeLuac);
    static_cast<void>(unused);
    const double lines = static_cast<double>(g_inputs->lines);
    std::printf(
        "summary (best of %d interleaved rounds, %d lines): preprocess %.1f ms %.0f lines/s; compile %.1f ms "
        "%.0f lines/s; preprocess + compile %.1f ms %.0f lines/s\n",
        kSummaryRounds, g_inputs->lines, pre * 1e3, lines / pre, compile * 1e3, lines / compile, both * 1e3,
        lines / both);
    // A negative value means luac could not be run or failed in some round.
    if (luac < 0)
        std::printf("luac comparison skipped: %s cannot compile the Lua file\n", kLuac);
    else
        std::printf("preprocess + compile vs luac5.4 (CPU time, best of %d): mossy %.1f ms, luac %.1f ms, "
                    "ratio %.2f (bar: 2.00)\n",
                    kSummaryRounds, both * 1e3, luac * 1e3, both / luac);
    // The summary is the last use of the Lua file, so it is removed here.
    unlink(g_inputs->luaPath.c_str());
}

} // namespace

int main(int argc, char** argv)
{
    // The benchmarks and the summary run with g_inputs pointing at the prepared inputs.
    return runBenchmarksThenSummary(argc, argv, g_inputs, prepareInputs, printSummary);
}
