// libFuzzer target for opening archives. Each input becomes an archive file
// on disk: as it is, or, when it starts with "DIR:", as entry bytes and a
// plain directory tree that the harness puts behind a correct header and
// scrambles, so mutations reach the directory's offsets and sizes instead of
// dying in the scramble. Every entry an accepted archive registers is then
// loaded whole, from the in-memory copy and from disk, and read through a
// stream with a seek.
#include "FuzzRuntime.h"

#include "core/GGArchive.h"
#include "core/GGArchiveScramble.h"
#include "core/GGAutoreleasePool.h"
#include "core/GGReadStream.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::string g_folder;
std::string g_archivePath;

void putLittle32(std::vector<uint8_t>& out, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

constexpr std::string_view kWrapped = "DIR:";

// "DIR:", the entry bytes' length L in two little-endian bytes, L entry
// bytes, then the directory's bytes in the binary value form.
std::vector<uint8_t> wrappedArchive(std::span<const uint8_t> input)
{
    input = input.subspan(kWrapped.size());
    const size_t length = input.size() < 2 ? 0 : std::min<size_t>(input[0] | input[1] << 8, input.size() - 2);
    input = input.subspan(std::min<size_t>(2, input.size()));
    std::vector<uint8_t> file(8);
    file.insert(file.end(), input.begin(), input.begin() + static_cast<long>(length));
    std::vector<uint8_t> directory(input.begin() + static_cast<long>(length), input.end());
    scrambleWholeBuffer(directory);
    putLittle32(file, 0, static_cast<uint32_t>(file.size()));
    putLittle32(file, 4, static_cast<uint32_t>(directory.size()));
    file.insert(file.end(), directory.begin(), directory.end());
    return file;
}

void readEveryEntry()
{
    const GGArchiveListing listing = listArchive(g_archivePath.c_str());
    std::vector<uint8_t> buffer(64);
    for (const GGArchiveEntryInfo& entry : listing.entries) {
        if (!contentExists(entry.name.c_str()))
            continue;
        loadFile(entry.name.c_str(), GGLanguageLookup::AsNamed);
        GGStreamOpening opening = openStream(entry.name.c_str());
        if (opening.status != kArchiveOk)
            continue;
        readStream(*opening.stream, buffer);
        seekStream(*opening.stream, opening.size / 2);
        while (readStream(*opening.stream, buffer) > 0) {
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startQuietFuzzRuntime();
    g_folder = "/tmp/fuzz-archive-XXXXXX";
    if (!mkdtemp(g_folder.data()))
        std::abort();
    g_archivePath = g_folder + "/fuzz.devira1";
    std::atexit([] {
        std::remove(g_archivePath.c_str());
        std::remove(g_folder.c_str());
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const GGPoolScope pool;
    const std::span<const uint8_t> input(data, size);
    const bool wrapped = size >= kWrapped.size() && std::equal(kWrapped.begin(), kWrapped.end(), data);
    const std::vector<uint8_t> file =
        wrapped ? wrappedArchive(input) : std::vector<uint8_t>(input.begin(), input.end());
    FILE* out = std::fopen(g_archivePath.c_str(), "wb");
    if (!out)
        std::abort();
    if (!file.empty())
        std::fwrite(file.data(), 1, file.size(), out);
    std::fclose(out);

    // Both ways of holding an archive: the in-memory copy, then on disk.
    resetArchives();
    if (openArchive(g_archivePath.c_str(), GGArchiveLogging::Quiet, GGArchiveCaching::InMemory) == kArchiveOk)
        readEveryEntry();
    resetArchives();
    if (openArchive(g_archivePath.c_str(), GGArchiveLogging::Quiet, GGArchiveCaching::OnDisk) == kArchiveOk)
        readEveryEntry();
    resetArchives();
    return 0;
}
