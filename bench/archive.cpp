// Reading speed of packed archives: loadFile of whole-buffer entries (from
// the in-memory copy and from disk) and stream reads of sound banks, each
// against a plain memcpy of the same bytes in the same run. After the runs
// one summary line gives the ratios the loaders are held to.
#include "BenchTiming.h"

#include "core/GGArchive.h"
#include "core/GGArchiveWriter.h"
#include "core/GGAutoreleasePool.h"
#include "core/GGData.h"
#include "core/GGReadStream.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// printSummary marks the loadFile bar "met" when the best loadFile round takes at most this many
// times the best memcpy round over the same entries; for example 40 ms against 10 ms is 4.00x and
// passes.
constexpr double kMaxWholeToMemcpyTime = 8.0;
// The same kind of time ratio for streaming the banks in kStreamChunk pieces against copying the
// same pieces with memcpy.
constexpr double kMaxStreamToMemcpyTime = 3.0;
// Entry indices 0 to 39 become whole entries and 40 to 63 become banks, so prepareInputs and its
// read-back check both split on i >= kWholeEntries.
constexpr size_t kWholeEntries = 40;
constexpr size_t kBankEntries = 24;
// Stream reads come in pieces of this size, as a streaming sound would ask.
constexpr size_t kStreamChunk = 64 * 1024;

// Where one packed entry's bytes sit in Inputs::file, used only by the memcpy baselines to copy
// the same bytes the loaders return.
struct Entry {
    std::string name;
    size_t offset;
    size_t size;
};

// Closes the archive and removes its scratch folder when the run ends,
// however far the preparation got.
struct Inputs {
    Inputs() = default;
    Inputs(const Inputs&) = delete;
    Inputs& operator=(const Inputs&) = delete;
    // The archives are reset before the folder is removed.
    ~Inputs()
    {
        resetArchives();
        // The error_code overload keeps remove_all from throwing out of a destructor.
        std::error_code ignored;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ignored);
    }

    std::filesystem::path folder;
    std::string archive;
    // The archive file's bytes, the source of the memcpy baselines.
    std::vector<uint8_t> file;
    // The two groups each reader works through, in packing order.
    std::vector<Entry> whole;
    std::vector<Entry> banks;
    // Byte totals for SetBytesProcessed and the MiB/s figures in the summary.
    size_t wholeBytes = 0;
    size_t bankBytes = 0;
    // The biggest entry size, so one memcpy target can hold any whole entry.
    size_t largest = 0;
};

// Set by runBenchmarksThenSummary only while the benchmarks and the summary run; null before and
// after.
Inputs* g_inputs = nullptr;

// A fixed seed, so every run packs the same bytes.
std::vector<uint8_t> patterned(size_t length, uint32_t seed)
{
    std::vector<uint8_t> bytes(length);
    for (uint8_t& byte : bytes) {
        // A 32-bit linear congruential step; each byte takes bits 24 to 31 of the state, because
        // the low bits of such a generator repeat with short periods.
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<uint8_t>(seed >> 24);
    }
    return bytes;
}

// Entries of 0.5 to 1.5 MiB, about 64 MiB in all: 40 read whole, 24 banks.
// Ends with the line saying what is read.
bool prepareInputs(Inputs& inputs)
{
    // mkdtemp rewrites the trailing XXXXXX in place, so the pattern must be a writable array.
    char pattern[] = "/tmp/velmora-bench-archive-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::fprintf(stderr, "archive: cannot make a scratch folder\n");
        return false;
    }
    inputs.folder = pattern;
    inputs.archive = (inputs.folder / "bench.devira1").string();
    std::vector<std::vector<uint8_t>> plain;
    {
        GGArchiveWriter writer(inputs.archive.c_str());
        // Offsets start at 8 and grow by each entry's size, in the order the entries are added.
        size_t offset = 8;
        for (size_t i = 0; i < kWholeEntries + kBankEntries; ++i) {
            const bool bank = i >= kWholeEntries;
            // Sizes run from 512 to 1535 KiB plus i, so they are not all multiples of 1024: i = 0
            // gives 524288 bytes, i = 1 gives 901 KiB + 1 = 922625.
            const size_t size = (512 + (i * 389) % 1024) * 1024 + i;
            const std::string name = "entry" + std::to_string(i) + (bank ? ".bank" : ".dat");
            // Seeding with the index gives each entry different bytes.
            plain.push_back(patterned(size, static_cast<uint32_t>(i)));
            if (!writer.addEntry(name, plain.back())) {
                std::fprintf(stderr, "archive: %s\n", writer.error().c_str());
                return false;
            }
            (bank ? inputs.banks : inputs.whole).push_back({.name = name, .offset = offset, .size = size});
            (bank ? inputs.bankBytes : inputs.wholeBytes) += size;
            inputs.largest = std::max(inputs.largest, size);
            offset += size;
        }
        // The writer goes out of scope right after finish, before the file is read back.
        if (!writer.finish(nullptr)) {
            std::fprintf(stderr, "archive: %s\n", writer.error().c_str());
            return false;
        }
    }
    std::ifstream in(inputs.archive, std::ios::binary);
    // The memcpy baselines copy from this in-memory copy of the archive file.
    inputs.file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());

    // Both readers must give back what was packed before they are timed.
    resetArchives();
    if (openArchive(inputs.archive.c_str(), GGArchiveLogging::Quiet, GGArchiveCaching::InMemory) !=
        kArchiveOk) {
        std::fprintf(stderr, "archive: the archive does not open\n");
        return false;
    }
    // The scope spans the whole check, so what loadFile leaves in the pool stays alive until the
    // check ends.
    GGPoolScope pool;
    std::vector<uint8_t> buffer(kStreamChunk);
    for (size_t i = 0; i < plain.size(); ++i) {
        const bool bank = i >= kWholeEntries;
        const Entry& entry = bank ? inputs.banks[i - kWholeEntries] : inputs.whole[i];
        std::vector<uint8_t> read;
        if (bank) {
            GGStreamOpening opening = openStream(entry.name.c_str());
            // Reading stops at the first result of zero or less; if the stream did not open, read
            // stays empty and the comparison below fails.
            for (int64_t got; opening.stream && (got = readStream(*opening.stream, buffer)) > 0;)
                read.insert(read.end(), buffer.begin(), buffer.begin() + got);
        } else if (const GGData* data = loadFile(entry.name.c_str(), GGLanguageLookup::AsNamed)) {
            read.assign(data->bytes(), data->bytes() + data->length());
        }
        if (read != plain[i]) {
            std::fprintf(stderr, "archive: %s does not read back as packed\n", entry.name.c_str());
            return false;
        }
    }
    std::printf(
        "input: %zu entries read whole (%zu bytes), %zu banks streamed in %zu KiB reads (%zu bytes)\n",
        inputs.whole.size(), inputs.wholeBytes, inputs.banks.size(), kStreamChunk / 1024, inputs.bankBytes);
    return true;
}

// Each benchmark reopens the archive in the caching mode it measures, because the benchmark before
// it may have left the other mode open; with no archive there is nothing to time, so the program
// aborts.
void openAs(GGArchiveCaching caching)
{
    resetArchives();
    if (openArchive(g_inputs->archive.c_str(), GGArchiveLogging::Quiet, caching) != kArchiveOk)
        std::abort();
}

// One pass of each reader over its entries.
void loadWholeEntries()
{
    for (const Entry& entry : g_inputs->whole) {
        // A pool per entry, popped right after the load, so the 40 results do not pile up in one
        // pool over a pass.
        pushPool();
        benchmark::DoNotOptimize(loadFile(entry.name.c_str(), GGLanguageLookup::AsNamed));
        popPool();
    }
}

void copyWholeEntries(std::vector<uint8_t>& target)
{
    for (const Entry& entry : g_inputs->whole) {
        std::memcpy(target.data(), g_inputs->file.data() + entry.offset, entry.size);
        // ClobberMemory makes the copied bytes count as used, so the compiler cannot drop the
        // copy.
        benchmark::ClobberMemory();
    }
}

void streamBanks(std::vector<uint8_t>& chunk)
{
    for (const Entry& entry : g_inputs->banks) {
        GGStreamOpening opening = openStream(entry.name.c_str());
        while (readStream(*opening.stream, chunk) > 0)
            benchmark::ClobberMemory();
        // The stream is moved into closeStream, which takes it over.
        closeStream(std::move(opening.stream));
    }
}

void copyBankChunks(std::vector<uint8_t>& chunk)
{
    for (const Entry& entry : g_inputs->banks) {
        // The last piece of an entry is shorter: 922625 bytes are 14 full 64 KiB pieces (917504
        // bytes) and then 5121 bytes.
        for (size_t done = 0; done < entry.size; done += chunk.size()) {
            std::memcpy(chunk.data(), g_inputs->file.data() + entry.offset + done,
                        std::min(chunk.size(), entry.size - done));
            benchmark::ClobberMemory();
        }
    }
}

void loadFileInMemory(benchmark::State& state)
{
    openAs(GGArchiveCaching::InMemory);
    for (auto _ : state)
        loadWholeEntries();
    // The byte count turns the library's table into a bytes-per-second column comparable with
    // memcpyWholeEntries.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_inputs->wholeBytes));
}

void loadFileFromDisk(benchmark::State& state)
{
    openAs(GGArchiveCaching::OnDisk);
    for (auto _ : state)
        loadWholeEntries();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_inputs->wholeBytes));
}

void memcpyWholeEntries(benchmark::State& state)
{
    std::vector<uint8_t> target(g_inputs->largest);
    for (auto _ : state)
        copyWholeEntries(target);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_inputs->wholeBytes));
}

void streamReadBanks(benchmark::State& state)
{
    openAs(GGArchiveCaching::OnDisk);
    std::vector<uint8_t> chunk(kStreamChunk);
    for (auto _ : state)
        streamBanks(chunk);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_inputs->bankBytes));
}

void memcpyBankChunks(benchmark::State& state)
{
    std::vector<uint8_t> chunk(kStreamChunk);
    for (auto _ : state)
        copyBankChunks(chunk);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_inputs->bankBytes));
}

// Each benchmark runs for at least one second of measured time.
BENCHMARK(loadFileInMemory)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(loadFileFromDisk)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(memcpyWholeEntries)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(streamReadBanks)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(memcpyBankChunks)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The bars are judged on the best of interleaved rounds of each reader and
// its memcpy baseline.
void printSummary()
{
    // The summary times all four readers with the archive opened InMemory, each reader once per
    // round in this order.
    openAs(GGArchiveCaching::InMemory);
    std::vector<uint8_t> target(g_inputs->largest);
    std::vector<uint8_t> chunk(kStreamChunk);
    const auto [whole, wholeCopy, stream, streamCopy] = bestOfInterleavedRounds(
        loadWholeEntries, [&] { copyWholeEntries(target); }, [&] { streamBanks(chunk); },
        [&] { copyBankChunks(chunk); });
    // Both ratios are time over time, so larger means slower than memcpy.
    const double wholeRatio = whole / wholeCopy;
    const double streamRatio = stream / streamCopy;
    std::printf(
        "summary (best of %d interleaved rounds): loadFile %.1f ms %.0f MiB/s vs memcpy %.1f ms %.0f MiB/s, "
        "%.2fx (at most %.0fx: %s); stream %.1f ms %.0f MiB/s vs memcpy %.1f ms %.0f MiB/s, %.2fx (at most "
        "%.0fx: %s)\n",
        kSummaryRounds, whole * 1e3, mebibytesPerSecond(g_inputs->wholeBytes, whole), wholeCopy * 1e3,
        mebibytesPerSecond(g_inputs->wholeBytes, wholeCopy), wholeRatio, kMaxWholeToMemcpyTime,
        wholeRatio <= kMaxWholeToMemcpyTime ? "met" : "NOT met", stream * 1e3,
        mebibytesPerSecond(g_inputs->bankBytes, stream), streamCopy * 1e3,
        mebibytesPerSecond(g_inputs->bankBytes, streamCopy), streamRatio, kMaxStreamToMemcpyTime,
        streamRatio <= kMaxStreamToMemcpyTime ? "met" : "NOT met");
}

} // namespace

int main(int argc, char** argv)
{
    // The summary runs after the table, with g_inputs still set.
    return runBenchmarksThenSummary(argc, argv, g_inputs, prepareInputs, printSummary);
}
